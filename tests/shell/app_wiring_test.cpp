// Printing and the external editor inside the running program: the commands reach the active
// view and the main window through the menus' routing.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <QApplication>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "tests/support/requirements.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/pdf_probe.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"
#include "ui/print_commands.h"
#include "ui/view.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

using testing::WhenModal;

// Starts a whole Application on a settings file in a temporary directory, sends it commands
// through its main frame, and checks the profile, the print fonts or what a stub program recorded.
// SetUp installs the message hook before Start, so texts shown from then on land in messages and
// are answered with OK. Tests open documents with Open, which writes the file first, and ask for a
// command's state with Enabled. TearDown shuts the application down and destroys it before it
// removes the hook, because the hook writes into this fixture.
class AppWiringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsureApp();
        ui::SetMessageHook([this](QWidget*, const QString& text, ui::MessageKind) {
            messages << text;
            return ui::kIdOk;
        });
        app =
            std::make_unique<Application>(std::make_unique<IniSettings>(dir.File("Quillory.conf")));
        ASSERT_TRUE(app->Start({}));
    }
    void TearDown() override {
        app->Shutdown();
        app.reset();
        ui::SetMessageHook({});
    }
    DocumentWindow* Open(const std::string& name, const std::string& bytes) {
        testing::WriteFile(dir.File(name), bytes);
        return app->OpenDocumentFile(QString::fromStdString(dir.File(name)));
    }
    // An id for which OnUpdateCommand returns false counts as disabled, the same as one whose
    // state comes back disabled.
    bool Enabled(std::uint16_t id) {
        CommandUi state;
        return app->MainFrame()->OnUpdateCommand(id, state) && state.enabled;
    }

    // Declared before app so that it is destroyed after it: the settings file that app uses lives
    // in this directory.
    testing::TempDir dir;
    std::unique_ptr<Application> app;
    QStringList messages;
};

TEST_F(AppWiringTest, PrintCommandsNeedADocumentEditorCommandsDoNot) {
    EXPECT_FALSE(Enabled(ui::ID_FILE_PRINT));
    EXPECT_FALSE(Enabled(ui::ID_FILE_PRINT_PREVIEW));
    EXPECT_FALSE(Enabled(ui::ID_FILE_PRINT_FORMAT));
    EXPECT_TRUE(Enabled(ui::ID_FILE_PRINT_SETUP));
    EXPECT_TRUE(Enabled(ui::ID_OPTIONS_EDITOR));
    EXPECT_TRUE(Enabled(ui::ID_OPTIONS_RUN_EDITOR));
    ASSERT_NE(Open("a.txt", "line\r\n"), nullptr);
    EXPECT_TRUE(Enabled(ui::ID_FILE_PRINT));
    EXPECT_TRUE(Enabled(ui::ID_FILE_PRINT_PREVIEW));
    EXPECT_TRUE(Enabled(ui::ID_FILE_PRINT_FORMAT));
}

TEST_F(AppWiringTest, ViewReadsItsPrintFontWhenItOpens) {
    QUILLORY_REQUIRE(testing::MissingFont("IPAMincho", "fonts-ipafont-mincho"));
    QUILLORY_REQUIRE(testing::MissingFont("DejaVu Sans", "fonts-dejavu-core"));
    app->Profile().WriteString("PFont", "FaceName", std::string("IPAMincho"));
    DocumentWindow* first = Open("a.txt", "line\r\n");
    ASSERT_NE(first, nullptr);
    // Changed while the first view is open: that view has to keep IPAMincho, and only the view
    // opened after this line gets DejaVu Sans.
    app->Profile().WriteString("PFont", "FaceName", std::string("DejaVu Sans"));
    DocumentWindow* second = Open("b.txt", "line\r\n");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(PrintFontFor(first->View(), app->Profile()).font->family(), "IPAMincho");
    EXPECT_EQ(PrintFontFor(second->View(), app->Profile()).font->family(), "DejaVu Sans");
}

TEST_F(AppWiringTest, PrintFormatFromTheMenuChangesTheActiveView) {
    QUILLORY_REQUIRE(testing::MissingFont("IPAMincho", "fonts-ipafont-mincho"));
    DocumentWindow* frame = Open("a.txt", "line\r\n");
    ASSERT_NE(frame, nullptr);
    QFont chosen("IPAMincho");
    chosen.setPixelSize(12);
    // Armed before OnCommand, because the dialog is edited and closed from inside that call. The
    // inner handler is armed before button 165 is clicked for the same reason.
    WhenModal([chosen](QWidget* dlg) {
        dlg->findChild<QLineEdit*>("168")->setText("44");
        WhenModal([chosen](QWidget* w) {
            auto* fd = qobject_cast<QFontDialog*>(w);
            ASSERT_NE(fd, nullptr);
            fd->setCurrentFont(chosen);
            fd->accept();
        });
        dlg->findChild<QPushButton*>("165")->click();
        dlg->findChild<QPushButton*>("1")->click();
    });
    EXPECT_TRUE(app->MainFrame()->OnCommand(ui::ID_FILE_PRINT_FORMAT));
    EXPECT_EQ(app->Profile().ReadInt("Print", "Top", 0), 44);
    EXPECT_EQ(app->Profile().ReadInt("PFont", "Size", 0), -12);
    EXPECT_EQ(PrintFontFor(frame->View(), app->Profile()).font->family(), "IPAMincho");
}

TEST_F(AppWiringTest, RunEditorFromTheMenuGetsTheActiveDocument) {
    const std::string record = dir.File("argv.rec");
    const std::string stub = dir.File("ed.sh");
    // The shell's printf repeats its format for each argument, so no argument gives "0|" and one
    // path gives "1|path|". The text goes to a .part file that mv then renames, so the waiting
    // loop cannot read a half-written record.
    testing::WriteFile(stub, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + record +
                                 ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n");
    fs::permissions(stub, fs::perms::owner_all);
    app->Profile().WriteString("System", "Editor", stub);
    // Waits up to 1000 times 10 ms, about ten seconds, for the editor process to leave its record.
    // The record is removed after reading, so that the second call waits for the second run and
    // does not read the first result again.
    auto ranWith = [&] {
        for (int i = 0; i < 1000 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string got = testing::ReadFile(record);
        fs::remove(record);
        return got;
    };
    EXPECT_TRUE(app->MainFrame()->OnCommand(ui::ID_OPTIONS_RUN_EDITOR));
    EXPECT_EQ(ranWith(), "0|");
    ASSERT_NE(Open("メモ 1.txt", "line\r\n"), nullptr);
    EXPECT_TRUE(app->MainFrame()->OnCommand(ui::ID_OPTIONS_RUN_EDITOR));
    EXPECT_EQ(ranWith(), "1|" + dir.File("メモ 1.txt") + "|");
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
}  // namespace quillory
