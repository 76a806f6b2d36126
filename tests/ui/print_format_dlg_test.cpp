// The print-format dialog and its font button, driven as a user would, offscreen.
#include <cmath>
#include <functional>

#include <QApplication>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/support/requirements.h"
#include "tests/ui/pdf_probe.h"
#include "ui/command_dispatch.h"
#include "ui/command_registry.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/print_commands.h"
#include "ui/print_format_dlg.h"

namespace quillory {
namespace {

using testing::WhenModal;

// Controls carry their numeric id as object name. In this dialog 166 is Left, 167 Right, 168 Top,
// 169 Bottom and 116 LineMax. An unknown id gives nullptr, which the tests would dereference.
QLineEdit* Edit(QWidget* dlg, int id) {
    return dlg->findChild<QLineEdit*>(QString::number(id));
}
// Button 1 is OK, 2 is Cancel and 165 opens the font dialog.
QPushButton* Button(QWidget* dlg, int id) {
    return dlg->findChild<QPushButton*>(QString::number(id));
}

// Picks `font` in the font dialog that the next step opens.
void ChooseInFontDialog(const QFont& font, bool accept = true) {
    // This only arms the handler and returns, so it must come before the click that opens the
    // dialog. `font` and `accept` are captured by value because the handler runs after this
    // function has ended.
    WhenModal([font, accept](QWidget* w) {
        auto* fd = qobject_cast<QFontDialog*>(w);
        ASSERT_NE(fd, nullptr);
        fd->setCurrentFont(font);
        if (accept)
            fd->accept();
        else
            fd->reject();
    });
}

// Each test starts with an empty profile, a view font made from it and a hook that collects
// message texts in place of showing them. Handlers are armed first, then the blocking dialog call
// is made, and what was stored is checked after it returns.
class PrintFormatDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsureApp();
        ui::SetMessageHook([this](QWidget*, const QString& text, ui::MessageKind) {
            messages << text;
            return ui::kIdOk;
        });
        // A view's print font falls back to this face until one is chosen.
        QUILLORY_REQUIRE(testing::MissingFont(kFallbackPrintFace, "fonts-ipafont-gothic"));
        view.CreateFromProfile(profile);
    }
    // The installed hook holds `this`, so it has to go before the fixture is destroyed.
    void TearDown() override { ui::SetMessageHook({}); }

    MemorySettings profile;
    PrintFontChoice view;
    QStringList messages;
};

// Only Top is stored beforehand, so the 30 and the 50 shown are defaults. Right is typed with
// blanks around it and Left is negative; both must be accepted.
TEST_F(PrintFormatDlgTest, ShowsStoredValuesAndOkWritesAllFive) {
    profile.WriteInt("Print", "Top", 12);
    WhenModal([](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("印刷形式"));
        EXPECT_EQ(Edit(dlg, 166)->text(), "30");
        EXPECT_EQ(Edit(dlg, 168)->text(), "12");
        EXPECT_EQ(Edit(dlg, 116)->text(), "50");
        EXPECT_EQ(Button(dlg, 2)->text(), QString::fromUtf8("ｷｬﾝｾﾙ"));
        Edit(dlg, 166)->setText("-4");
        Edit(dlg, 167)->setText(" 40 ");
        Edit(dlg, 169)->setText("0");
        Edit(dlg, 116)->setText("66");
        Button(dlg, 1)->click();
    });
    OnFilePrintFormat(nullptr, profile, &view);
    EXPECT_EQ(profile.ReadInt("Print", "Left", 0), -4);
    EXPECT_EQ(profile.ReadInt("Print", "Top", 0), 12);
    EXPECT_EQ(profile.ReadInt("Print", "Right", 0), 40);
    // The default of 99 tells a stored 0 from a value that was never written.
    EXPECT_EQ(profile.ReadInt("Print", "Bottom", 99), 0);
    EXPECT_EQ(profile.ReadInt("Print", "LineMax", 0), 66);
    EXPECT_TRUE(messages.isEmpty());
}

// Left gets a good value and Right a bad one. Left must stay unwritten too, so the fields have to
// be checked before the first of them is stored.
TEST_F(PrintFormatDlgTest, NonNumberIsRefusedAndNothingWritten) {
    WhenModal([this](QWidget* dlg) {
        Edit(dlg, 166)->setText("55");
        Edit(dlg, 167)->setText("abc");
        Button(dlg, 1)->click();
        EXPECT_TRUE(dlg->isVisible());  // still open
        EXPECT_EQ(messages, QStringList{QString::fromUtf8("整数を入力してください。")});
        // The refused OK leaves the dialog running, and OnFilePrintFormat returns only once it is
        // closed, hence the Cancel.
        Button(dlg, 2)->click();
    });
    OnFilePrintFormat(nullptr, profile, &view);
    EXPECT_FALSE(profile.HasInt("Print", "Left"));
    EXPECT_FALSE(profile.HasInt("Print", "Right"));
}

TEST_F(PrintFormatDlgTest, LinesPerPageBelowOneIsRefusedWithItsRange) {
    // Zero lines a page would print blank pages without end.
    for (const char* bad : {"0", "-3"}) {
        messages.clear();
        // Noted while the dialog is open and checked after it closes. Capturing them by reference
        // works because OnFilePrintFormat blocks until the handler is done.
        bool focused = false, open = false;
        WhenModal([&](QWidget* dlg) {
            Edit(dlg, 116)->setText(bad);
            Button(dlg, 1)->click();
            open = dlg->isVisible();
            // The refused field must have the focus with its text selected, so that typing
            // replaces the bad value.
            focused = dlg->focusWidget() == Edit(dlg, 116) && Edit(dlg, 116)->hasSelectedText();
            // The lowest value in the range has to pass; it also closes the dialog, and the 1 is
            // looked for in the profile below.
            Edit(dlg, 116)->setText("1");
            Button(dlg, 1)->click();
        });
        OnFilePrintFormat(nullptr, profile, &view);
        EXPECT_TRUE(open) << bad;
        EXPECT_TRUE(focused) << bad;
        EXPECT_EQ(messages,
                  QStringList{QString::fromUtf8("1 から 32767 迄の整数を入力してください。")});
        EXPECT_EQ(profile.ReadInt("Print", "LineMax", 0), 1);
    }
}

// Stored sizes are negative pixel heights while the font dialog works in whole points. At 96 dpi,
// -16 shows as 12 points and -13 as 9.75, rounded to 10; going back, 10 points are 13.33 pixels,
// stored as -13. Such rounding is why the last check allows a difference of 1.
TEST_F(PrintFormatDlgTest, FontDialogOpensOnThePrintFontAndItsSize) {
    QUILLORY_REQUIRE(testing::MissingFont("IPAMincho", "fonts-ipafont-mincho"));
    struct Case {
        const char* stored;  // "PFont"/"FaceName"
        int size;            // "PFont"/"Size"
        const char* shown;
    } cases[] = {
        {"ＭＳ ゴシック", -16, kFallbackPrintFace},  // not installed: the face pages print with
        {"IPAMincho", -13, "IPAMincho"},
        {"IPAMincho", -32, "IPAMincho"},
    };
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    for (const Case& c : cases) {
        profile.WriteString("PFont", "FaceName", std::string(c.stored));
        profile.WriteInt("PFont", "Size", c.size);
        // The view does not follow later writes to the profile, so it is initialised again for
        // each case.
        view.CreateFromProfile(profile);
        QFont shown;
        WhenModal([&shown](QWidget* dlg) {
            // Armed inside the outer handler because the font dialog opens only from button 165,
            // whose click does not return until that dialog is closed.
            WhenModal([&shown](QWidget* w) {
                auto* fd = qobject_cast<QFontDialog*>(w);
                ASSERT_NE(fd, nullptr);
                shown = fd->currentFont();
                fd->accept();  // unchanged
            });
            Button(dlg, 165)->click();
            // Cancel is enough here: the font was already stored when the font dialog was
            // accepted.
            Button(dlg, 2)->click();
        });
        OnFilePrintFormat(nullptr, profile, &view);
        EXPECT_EQ(shown.family(), QString::fromUtf8(c.shown)) << c.stored;
        EXPECT_EQ(shown.pointSize(), static_cast<int>(std::lround(-c.size * 72.0 / dpi)))
            << c.stored;
        // OK on what it showed stores that face and, whole points apart, the same size.
        EXPECT_EQ(profile.ReadString("PFont", "FaceName", ""), std::string(c.shown));
        EXPECT_NEAR(profile.ReadInt("PFont", "Size", 0), c.size, 1) << c.stored;
    }
}

// The font button takes effect at once, apart from the OK or Cancel of the dialog around it. The
// 77 typed into Left is dropped, while face, size, weight and style stay stored and reach the
// view.
TEST_F(PrintFormatDlgTest, CancelAfterFontChangeKeepsAndStoresTheFont) {
    QUILLORY_REQUIRE(testing::MissingFont("DejaVu Sans", "fonts-dejavu-core"));
    // The dialog offers only the styles a face has: DejaVu Sans has bold oblique.
    QFont chosen("DejaVu Sans");
    // A pixel size is stored with its sign turned, so 13 becomes -13, the form that means
    // character height.
    chosen.setPixelSize(13);
    chosen.setWeight(QFont::Bold);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    WhenModal([chosen](QWidget* dlg) {
        Edit(dlg, 166)->setText("77");
        ChooseInFontDialog(chosen);
        Button(dlg, 165)->click();
        Button(dlg, 2)->click();
    });
    OnFilePrintFormat(nullptr, profile, &view);
    EXPECT_FALSE(profile.HasInt("Print", "Left"));
    EXPECT_FALSE(profile.HasInt("Print", "LineMax"));
    EXPECT_EQ(profile.ReadString("PFont", "FaceName", ""), "DejaVu Sans");
    EXPECT_EQ(profile.ReadInt("PFont", "Size", 0), -13);
    EXPECT_EQ(profile.ReadInt("PFont", "Weight", 0), 700);
    EXPECT_EQ(profile.ReadInt("PFont", "Italic", 0), 1);
    EXPECT_EQ(profile.ReadInt("PFont", "Underline", 0), 1);
    // The view prints with it at once: 13 hundredths of an inch is 9.36 points.
    ASSERT_TRUE(view.font.has_value());
    EXPECT_EQ(view.font->family(), "DejaVu Sans");
    EXPECT_NEAR(view.font->pointSizeF(), 9.36, 0.01);
    EXPECT_TRUE(view.font->bold());
    EXPECT_TRUE(view.font->italic());
    EXPECT_TRUE(view.font->underline());
}

// A font chosen in points has no pixel size of its own, so the stored height comes from the
// screen's resolution: at 96 dpi, 24 points give 24 x 96 / 72 = 32, stored as -32.
TEST_F(PrintFormatDlgTest, PointSizeChoiceIsStoredAsScreenCharacterHeight) {
    QFont chosen("IPAGothic");
    chosen.setPointSize(24);
    WhenModal([chosen](QWidget* dlg) {
        ChooseInFontDialog(chosen);
        Button(dlg, 165)->click();
        Button(dlg, 1)->click();
    });
    OnFilePrintFormat(nullptr, profile, &view);
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    EXPECT_EQ(profile.ReadInt("PFont", "Size", 0), -static_cast<int>(std::lround(24 * dpi / 72)));
    EXPECT_EQ(profile.ReadInt("Print", "Left", 0), 30);  // OK wrote the unchanged values
}

TEST_F(PrintFormatDlgTest, CancelledFontDialogChangesNothing) {
    // A copy, since a reference would follow any change and the comparison at the end would prove
    // nothing.
    const QFont before = *view.font;
    WhenModal([](QWidget* dlg) {
        ChooseInFontDialog(QFont("IPAMincho"), false);
        Button(dlg, 165)->click();
        Button(dlg, 2)->click();
    });
    OnFilePrintFormat(nullptr, profile, &view);
    // The keys must be absent altogether; writing the current font back would also count as a
    // change.
    EXPECT_FALSE(profile.HasString("PFont", "FaceName"));
    EXPECT_FALSE(profile.HasInt("PFont", "Size"));
    EXPECT_EQ(*view.font, before);
}

// Each widget has its own font choice, and all of them start from the same profile. A choice made
// through view A is stored for later views but must leave view B's font alone until B is attached
// again.
TEST_F(PrintFormatDlgTest, FontButtonChangesOnlyTheViewItCameFrom) {
    QUILLORY_REQUIRE(testing::MissingFont("IPAMincho", "fonts-ipafont-mincho"));
    QWidget viewA, viewB;
    PrintFontChoice& a = AttachPrintFont(&viewA, profile);
    PrintFontChoice& b = AttachPrintFont(&viewB, profile);
    QFont chosen("IPAMincho");
    chosen.setPixelSize(20);
    WhenModal([chosen](QWidget* dlg) {
        ChooseInFontDialog(chosen);
        Button(dlg, 165)->click();
        Button(dlg, 2)->click();
    });
    OnFilePrintFormat(nullptr, profile, &PrintFontFor(&viewA, profile));
    EXPECT_EQ(a.font->family(), "IPAMincho");
    // Looking the view up again must give the object that was attached, not a new one made from
    // the profile.
    EXPECT_EQ(&PrintFontFor(&viewA, profile), &a);
    EXPECT_EQ(b.font->family(), kFallbackPrintFace);  // until it is initialised again
    EXPECT_EQ(AttachPrintFont(&viewB, profile).font->family(), "IPAMincho");
    // `b` was taken before the second attach and already shows the new size, so attaching again
    // renews the existing object and keeps references to it good.
    EXPECT_EQ(b.desc.size, -20);
}

// Print and print format need a document and view in the context, while printer setup is enabled
// without them. Dispatching the format command must change the font attached to the context's
// view, which `font` refers to.
TEST_F(PrintFormatDlgTest, CommandsReachTheViewThroughTheDispatch) {
    QUILLORY_REQUIRE(testing::MissingFont("IPAMincho", "fonts-ipafont-mincho"));
    ui::CommandRegistry commands;
    RegisterPrintCommands(commands);
    QWidget viewWidget;
    PrintFontChoice& font = AttachPrintFont(&viewWidget, profile);
    Document doc(profile);
    EXPECT_FALSE(commands.State(ui::ID_FILE_PRINT, ui::CommandContext{})->enabled);
    EXPECT_FALSE(commands.State(ui::ID_FILE_PRINT_FORMAT, ui::CommandContext{})->enabled);
    EXPECT_TRUE(commands.State(ui::ID_FILE_PRINT_SETUP, ui::CommandContext{})->enabled);
    const ui::CommandContext withDoc{&doc, &viewWidget, &viewWidget};
    EXPECT_TRUE(commands.State(ui::ID_FILE_PRINT, withDoc)->enabled);
    EXPECT_TRUE(commands.State(ui::ID_FILE_PRINT_PREVIEW, withDoc)->enabled);

    QFont chosen("IPAMincho");
    chosen.setPixelSize(16);
    WhenModal([chosen](QWidget* dlg) {
        Edit(dlg, 116)->setText("20");
        ChooseInFontDialog(chosen);
        Button(dlg, 165)->click();
        // OK this time, so the 20 lines per page are written along with the font.
        Button(dlg, 1)->click();
    });
    EXPECT_TRUE(commands.Dispatch(ui::ID_FILE_PRINT_FORMAT, withDoc));
    EXPECT_EQ(profile.ReadInt("Print", "LineMax", 0), 20);
    EXPECT_EQ(font.font->family(), "IPAMincho");  // the view's own font changed

    bool setupShown = false;
    WhenModal([&setupShown](QWidget* dlg) {
        setupShown = true;
        // `reject` is invoked by name, so the handler need not know the class of the setup dialog.
        // The flag proves that a dialog did open.
        QMetaObject::invokeMethod(dlg, "reject");
    });
    EXPECT_TRUE(commands.Dispatch(ui::ID_FILE_PRINT_SETUP, ui::CommandContext{}));
    EXPECT_TRUE(setupShown);
}

}  // namespace
}  // namespace quillory
