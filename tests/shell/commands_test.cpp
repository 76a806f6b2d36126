// The command set: table, menus, toolbar, accelerators, every document command's path from
// identifier to operation and repaint, the dialogs' exchange and checks, the settings dialog.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "core/doc.h"
#include "core/operations.h"
#include "shell/settings_dlg.h"
#include "tests/support/test_doc.h"
#include "ui/command_dispatch.h"
#include "ui/command_registry.h"
#include "ui/command_table.h"
#include "ui/dialogs.h"
#include "ui/menus.h"

using namespace quillory;
using namespace quillory::ui;

namespace {

// Runs the commands without the application's main frame, mostly by calling HandleViewCommand on a
// Document, and compares the text, the message boxes and the repaint count with what each command
// should give. MessageRecorder and DialogDriver replace the shared message and dialog hooks for as
// long as they live, so commands that ask something finish without a user. Fill and Prepare build
// the same starting document each time, and Take turns its state into a comparable Snapshot.
// Further tests check the command table, the menus, toolbar and accelerators, the registry of
// hooked commands and the settings dialog.
struct CountingView : DocumentObserver {
    int updates = 0;
    void OnDocumentUpdate(DocumentObserver*) override { ++updates; }
};

struct Message {
    QString text;
    MessageKind kind;
};

// Records every message box and answers with `answer`.
struct MessageRecorder {
    std::vector<Message> seen;
    // Read at the time of each message, so a test can change it after construction; kIdCancel here
    // makes a confirmed command stop at its question.
    int answer = kIdOk;
    MessageHook previous;
    // The hook captures this, so the recorder must stay at one address while it is installed. It
    // keeps the hook it replaced and the destructor puts that one back, which means that nested
    // recorders have to end in the reverse order of their creation, as local variables do.
    MessageRecorder() {
        previous = SetMessageHook([this](QWidget*, const QString& text, MessageKind kind) {
            seen.push_back({text, kind});
            return answer;
        });
    }
    ~MessageRecorder() { SetMessageHook(previous); }
};

// Drives a dialog without a nested event loop: shows it (which fills the controls and places
// it), lets `act` inspect and edit it, and presses OK unless `act` closed it. A dialog that
// refuses OK is cancelled so that nothing hangs, and that is recorded.
struct DialogDriver {
    // May be empty, and then the dialog is accepted with the values it opened with. It may also
    // close the dialog itself, with reject or by pressing OK, when a test has to look at the state
    // right after that.
    std::function<void(QDialog&)> act;
    bool stayedOpen = false;
    // Lets a test prove that a command opened exactly one dialog, or none.
    int runs = 0;
    DialogRunner previous;
    DialogDriver() {
        previous = SetDialogRunner([this](QDialog& dlg) {
            ++runs;
            dlg.show();
            if (act) act(dlg);
            // Control "1" is the OK button. The click runs the dialog's checks before it returns,
            // so the visibility test that follows tells whether the input was accepted.
            if (dlg.isVisible()) dlg.findChild<QPushButton*>("1")->click();
            if (dlg.isVisible()) {
                stayedOpen = true;
                dlg.reject();
            }
            // The command receives what a modal run would have returned: accepted after OK,
            // rejected after a cancel or a refused OK.
            return dlg.result();
        });
    }
    ~DialogDriver() { SetDialogRunner(previous); }
};

// QVERIFY2 returns from this helper only. A wrong id marks the test as failed and names the id,
// but the calling lambda carries on with its next field.
void SetField(QDialog& dlg, const char* id, const QString& text) {
    auto* e = dlg.findChild<QLineEdit*>(id);
    QVERIFY2(e, id);
    e->setText(text);
}

// A wrong id gives a marker text with that id in it, so the comparison in the test fails and shows
// which field was not found.
QString Field(QDialog& dlg, const char* id) {
    auto* e = dlg.findChild<QLineEdit*>(id);
    return e ? e->text() : QStringLiteral("<missing %1>").arg(id);
}

// Lines on which every operation has something to do.
std::vector<std::string> FixtureLines() {
    return {
        "  abc ABC 123 \xe6\x97\xa5\xe6\x9c\xac  ",  // 日本 in UTF-8
        "",
        "\x82\x60\x82\x61\x82\x81\x82\x82\x82\x4f\x82\x50 \x83\x41\x83\x43 \x82\xa0\x82\xa2",  // ＡＢａｂ０１
                                                                                               // アイ
                                                                                               // あい
        "   ",
        "\xb1\xb2\xb3 kana",                                   // ｱｲｳ
        "%41%42=43=44 41 42 3042 =?UTF-8?B?5p2x?= %E6%97%A5",  // URL forms and hex text
        "\x1b$B$\"$$\x1b(B jis \xa4\xa2\xa4\xa4 euc",          // JIS and EUC bytes
        "cr\rin\rline and lf\nin line",
        "",
        "",
        "\x81\x40\x81\x40wide blank  aaa [x] end",
        "tail line with aaa",
    };
}

void Fill(Document& doc) {
    LineList lines;
    for (const std::string& s : FixtureLines()) lines.push_back(s);
    doc.SetLines(std::move(lines));
    // Ranges count lines from 1 and include both ends. The end is read from the line count, so
    // this has to follow SetLines: the 12 fixture lines give the range 1 to 12.
    doc.SetTarget(doc.Target().WithRange(1, static_cast<int>(doc.GetLineCount())));
}

// Copies each line, so a list taken before a command still shows the old text after the document
// has changed.
std::vector<std::string> Lines(const Document& doc) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < doc.GetLineCount(); ++i) out.emplace_back(doc.GetLine(i));
    return out;
}

// The same for the copy of the lines that undo would bring back, so that a test can see which
// state a command saved.
std::vector<std::string> UndoLines(const Document& doc) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < doc.UndoLines().size(); ++i) out.emplace_back(doc.UndoLines()[i]);
    return out;
}

// The expected operation of every document command, written from the command list on its own
// (not from the table), with the values the driver types into its dialog.
struct Expected {
    // Does straight to a document what the command should do, with no question, dialog or repaint
    // in between.
    std::function<void(Document&)> run;
    // Empty means that the command must open no dialog; everyCommandReachesItsOperation compares
    // the number of dialogs run with this.
    std::function<void(QDialog&)> fill;  // dialog input, for the parameter commands
};

// Each entry is written out by hand, so a row of the table that points to the wrong operation
// disagrees with it. A new command that the view runs needs an entry here, and an entry whose
// command is gone has to be taken out, or everyCommandReachesItsOperation fails.
std::map<std::uint16_t, Expected> ExpectedOperations() {
    // Makes the input for dialogs with a single number in field 109. Its four users type 5, 6, 4
    // and 3, and as that number ends up in columns, their outcomes differ even where the resulting
    // text might not.
    auto num = [](const char* v) { return [v](QDialog& d) { SetField(d, "109", v); }; };
    std::map<std::uint16_t, Expected> m{
        {32829, {[](Document& d) { ops::ToHalfWidth(d, WidthMode::All); }, {}}},
        {32817, {[](Document& d) { ops::ToHalfWidth(d, WidthMode::Alphabet); }, {}}},
        {32820, {[](Document& d) { ops::ToHalfWidth(d, WidthMode::Digits); }, {}}},
        {32821, {[](Document& d) { ops::ToHalfWidth(d, WidthMode::Kana); }, {}}},
        {32830, {[](Document& d) { ops::ToFullWidth(d, WidthMode::All); }, {}}},
        {32818, {[](Document& d) { ops::ToFullWidth(d, WidthMode::Alphabet); }, {}}},
        {32819, {[](Document& d) { ops::ToFullWidth(d, WidthMode::Digits); }, {}}},
        {32816, {[](Document& d) { ops::ToFullWidth(d, WidthMode::Kana); }, {}}},
        {32777, {[](Document& d) { ops::UpperAscii(d); }, {}}},
        {32778, {[](Document& d) { ops::LowerAscii(d); }, {}}},
        {32779, {[](Document& d) { ops::UpperWide(d); }, {}}},
        {32780, {[](Document& d) { ops::LowerWide(d); }, {}}},
        {32781, {[](Document& d) { ops::HiraganaToKatakana(d); }, {}}},
        {32782, {[](Document& d) { ops::KatakanaToHiragana(d); }, {}}},
        {32785, {[](Document& d) { ops::JisToSjis(d); }, {}}},
        {32786, {[](Document& d) { ops::SjisToJis(d); }, {}}},
        {32794, {[](Document& d) { ops::EucToSjis(d); }, {}}},
        {32795, {[](Document& d) { ops::SjisToEuc(d); }, {}}},
        {32833, {[](Document& d) { ops::Utf8ToSjis(d); }, {}}},
        {32834, {[](Document& d) { ops::SjisToUtf8(d); }, {}}},
        {32835, {[](Document& d) { ops::AutoToSjis(d); }, {}}},
        {32787, {[](Document& d) { ops::UrlPercentToSjis(d); }, {}}},
        {32796, {[](Document& d) { ops::UrlEqualsToSjis(d); }, {}}},
        {32840, {[](Document& d) { d.UrlPercentUtf8ToSjis(); }, {}}},
        {32836, {[](Document& d) { ops::MimeDecode(d); }, {}}},
        {32837, {[](Document& d) { d.MimeEncode(codes::MimeCharset::Auto); }, {}}},
        {32838, {[](Document& d) { ops::QpDecode(d); }, {}}},
        {32839, {[](Document& d) { ops::Base64Decode(d); }, {}}},
        {32808, {[](Document& d) { ops::CrToLineBreak(d); }, {}}},
        {32823, {[](Document& d) { ops::LfToLineBreak(d); }, {}}},
        {32789, {[](Document& d) { ops::CharsToHex(d); }, {}}},
        {32790, {[](Document& d) { ops::CharsToJisHex(d); }, {}}},
        {32804, {[](Document& d) { ops::HexToChars(d); }, {}}},
        {32805, {[](Document& d) { ops::JisHexToChars(d); }, {}}},
        {32791, {[](Document& d) { ops::JoinLines(d); }, {}}},
        {32799, {[](Document& d) { ops::DeleteBlankLines(d); }, {}}},
        {32800, {[](Document& d) { ops::CollapseBlankLines(d); }, {}}},
        {32822, {[](Document& d) { ops::ClearBlankOnlyLines(d); }, {}}},
        {32797, {[](Document& d) { ops::TrimLeadingBlanks(d); }, {}}},
        {32798, {[](Document& d) { ops::TrimTrailingBlanks(d); }, {}}},
        {32824, {[](Document& d) { ops::DeleteTargetLines(d); }, {}}},
        {32784,
         {[](Document& d) {
              // Snapshot includes Last().columns, and on the command's side the dialog stores 5
              // there. The direct document must be given the same value by hand or the two would
              // not compare equal. The values that the embed and insert dialogs remember are not
              // part of Snapshot, so those entries need no such line.
              d.Last().columns = 5;  // the number dialog remembers its value
              ops::Wrap(d, 5);
          },
          num("5")}},
        {32801,
         {[](Document& d) {
              d.Last().columns = 6;  // the number dialog remembers its value
              ops::IndentWrap(d, 6);
          },
          num("6")}},
        {32772,
         {[](Document& d) {
              d.Last().columns = 4;  // the number dialog remembers its value
              ops::Cut(d, 4);
          },
          num("4")}},
        {32773,
         {[](Document& d) {
              d.Last().columns = 3;  // the number dialog remembers its value
              ops::Indent(d, 3);
          },
          num("3")}},
        {32770,
         {[](Document& d) { ops::EmbedString(d, 3, "XY"); },
          [](QDialog& dlg) {
              SetField(dlg, "111", "3");
              SetField(dlg, "112", "XY");
          }}},
        {32771,
         {[](Document& d) {
              // Position 2 and 3 digits are typed into fields 111 and 105. Fields 114 and 115 are
              // left alone, so the two 1s are the initial number and the increment the dialog
              // opens with, and the last 0 is the box that is unticked below.
              ops::EmbedSerialNumbers(d, format::SerialFormat{2, 3, 1, 1, 0});
          },
          [](QDialog& dlg) {
              SetField(dlg, "111", "2");
              SetField(dlg, "105", "3");
              dlg.findChild<QCheckBox*>("116")->setChecked(false);
          }}},
        {32775,
         {[](Document& d) { ops::InsertString(d, 4, "ins"); },
          [](QDialog& dlg) {
              SetField(dlg, "111", "4");
              SetField(dlg, "101", "ins");
          }}},
        {32776,
         {[](Document& d) { ops::DeleteColumns(d, 2, 4); },
          [](QDialog& dlg) {
              SetField(dlg, "114", "2");
              SetField(dlg, "102", "4");
          }}},
        {32825,
         {[](Document& d) { ops::AppendString(d, "!!"); },
          [](QDialog& dlg) { SetField(dlg, "109", "!!"); }}},
        {32783,
         {[](Document& d) { ops::ReplaceString(d, "aaa", "b"); },
          [](QDialog& dlg) {
              SetField(dlg, "108", "aaa");
              SetField(dlg, "104", "b");
          }}},
        {32827,
         {[](Document& d) { ops::ReplaceRange(d, "[", "]", "()"); },
          [](QDialog& dlg) {
              SetField(dlg, "114", "[");
              SetField(dlg, "102", "]");
              SetField(dlg, "116", "()");
          }}},
        {32802, {[](Document& d) { ops::SelectAllLines(d); }, {}}},
        {32826, {[](Document& d) { ops::ToggleExclusive(d); }, {}}},
        {57643, {[](Document& d) { d.RestoreUndo(); }, {}}},
    };
    return m;
}

// Everything a command may change in a document, for comparison.
struct Snapshot {
    // The lines are kept as bytes, so two texts in different encodings that look alike still
    // compare as different.
    std::vector<std::string> lines, undo;
    int undoAvailable, start, end, interval, exclusive, columns;
    std::string search;
    // Compares member by member, so a difference in the range or the undo copy counts as much as
    // one in the text.
    bool operator==(const Snapshot&) const = default;
    // Gives the ordering that std::map needs, as Snapshot is the key of the outcomes map.
    auto operator<=>(const Snapshot&) const = default;
};

// Fills Snapshot by position, so the order here has to follow the order of its members; six of
// them are int, and two that changed places would still compile. Texts are copied, so a snapshot
// taken before a command does not change with the document.
Snapshot Take(const Document& d) {
    return {Lines(d),           UndoLines(d),          d.UndoAvailable(),      d.Target().start(),
            d.Target().end(),   d.Target().interval(), d.Target().exclusive(), d.Last().columns,
            d.Target().search()};
}

// A document prepared identically for the command and for the direct call: a narrowed range
// (so the target predicate matters), and a snapshot in place so that undo has work to do.
void Prepare(Document& d) {
    Fill(d);
    d.SetTarget(d.Target().WithRange(1, 11));
    testing::EditLine(d, 1, "edited after the snapshot");
}

struct ShownTree {
    QStringList lines;
};

// ">caption" opens a menu, "<" closes it, "-" a separator, "caption|id" an item.
void Walk(QMenu* menu, QStringList& out) {
    // A submenu calls Walk again and puts its own ">" and "<" between its neighbours' entries. The
    // flat list therefore shows the nesting too, and an item moved into another submenu changes
    // it.
    out << ">" + menu->title();
    for (QAction* a : menu->actions()) {
        if (a->menu())
            Walk(a->menu(), out);
        else if (a->isSeparator())
            out << "-";
        else
            out << QStringLiteral("%1|%2").arg(a->text()).arg(ActionCommandId(a));
    }
    out << "<";
}

// An action on the bar that has no menu is skipped and leaves no entry in the list.
QStringList WalkBar(QMenuBar* bar) {
    QStringList out;
    for (QAction* a : bar->actions())
        if (a->menu()) Walk(a->menu(), out);
    return out;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs each as a test of its own, in
// the order declared. The class has no data members, so every test builds its own profile,
// document and hooks and does not depend on the one before.
class CommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void tableIsConsistent();
    void mendedPrompts();
    void documentMenuOrderAndCaptions();
    void noDocumentMenuOrderAndCaptions();
    void menuItemsCarryTablePromptsAndRunTheSink();
    void contextMenuIsTheFormatMenu();
    void toolbarSlots();
    void acceleratorsGoBeforeTheFocusedWidget();
    void everyCommandReachesItsOperation();
    void cancelledConfirmationChangesNothing();
    void verifyReadAfresh();
    void revertReloadsAndReportsAMissingFile();
    void targetLinesDialog();
    void parameterDialogsPrefillAndStore();
    void numberDialogAlwaysOpensAtZero();
    void deleteColumnsUneditedIsRefused();
    void integerChecks();
    void replaceReports();
    void textWithoutShiftJisForm();
    void prefilledTextIsDecodedAndKeptWhenUntouched();
    void charCount();
    void undoAndExclusiveStates();
    void hookedCommands();
    void dialogCentresOverParent();
    void realModalLoop();
    void settingsEmptyProfile();
    void settingsOutOfRange();
    void settingsCancelWritesNothing();
};

// Goes through the table once and holds each row to the rules that the dispatcher, the menus and
// the batch arguments build on. Most failures print the row's symbol, which tells which row to
// look at.
void CommandsTest::tableIsConsistent() {
    std::set<std::uint16_t> ids;
    for (const Command& c : Commands()) {
        // insert reports false in second when the id was there already, so two rows with one id
        // fail here.
        QVERIFY2(ids.insert(c.id).second, c.symbol);
        QVERIFY2(c.symbol && std::string(c.symbol).rfind("ID_", 0) == 0, c.symbol);
        // Only ids below 57600 are held to the range 32769 to 32841. Higher ones, such as 57601
        // for opening a file, are not limited here.
        if (c.id < 57600) QVERIFY2(c.id >= 32769 && c.id <= 32841, c.symbol);
        // One operation a row: a kernel both engines run, or its own code.
        QVERIFY2(!(c.run && c.kernel), c.symbol);
        // A row has an operation if either pointer is set; the check above has made sure that it
        // is not both.
        const bool runs = c.run || c.kernel;
        // A confirmed row needs a question and an operation. A row with parameters asks through
        // its dialog, so it must not have a question as well. Immediate commands and the character
        // count run without asking. Rows of the remaining kinds have neither, because their work
        // is done outside the table.
        switch (c.kind) {
            case CommandKind::Confirmed:
                QVERIFY2(c.confirm && runs, c.symbol);
                break;
            case CommandKind::Parameter:
            case CommandKind::CountingReplace:
                // Two rows are let off a rule: print format may be without a dialog kind, and the
                // target lines row may be without an operation, as its dialog sets the range and
                // leaves the text alone.
                QVERIFY2(c.dialog != DialogKind::None || c.id == ID_FILE_PRINT_FORMAT, c.symbol);
                QVERIFY2(runs || c.dialog == DialogKind::TargetLines, c.symbol);
                QVERIFY2(!c.confirm, c.symbol);
                break;
            case CommandKind::Immediate:
            case CommandKind::CharCount:
                QVERIFY2(runs && !c.confirm, c.symbol);
                break;
            default:
                QVERIFY2(!runs && !c.confirm, c.symbol);
        }
        if (c.dialog == DialogKind::InputNumber || c.dialog == DialogKind::InputString)
            QVERIFY2(c.dialogPrompt, c.symbol);
        // The parameter kind drives the dialog and the batch arguments: a row that asks for
        // parameters has one, and what the batch tool parses is what its operation reads.
        const bool asks =
            (c.kind == CommandKind::Parameter || c.kind == CommandKind::CountingReplace) &&
            c.dialog != DialogKind::TargetLines && c.id != ID_FILE_PRINT_FORMAT;
        QVERIFY2(asks == (c.params != ParameterKind::None), c.symbol);
        // TextAt serves two dialogs, embedding and inserting, so the row may name either of them.
        // For the other parameter kinds DialogFor gives the single dialog that fits.
        if (c.params == ParameterKind::TextAt)
            QVERIFY2(c.dialog == DialogKind::EmbedString || c.dialog == DialogKind::InsertString,
                     c.symbol);
        else if (c.params != ParameterKind::None)
            QVERIFY2(c.dialog == DialogFor(c.params), c.symbol);
        // Only rows with a batch name and parameters are tried out. The kinds string in the row
        // has to equal the one derived from its parameter kind, or the batch arguments would be
        // described in one way and read in another.
        if (c.batch.name && c.params != ParameterKind::None) {
            QCOMPARE(std::string(c.batch.kinds), std::string(BatchKindsFor(c.params)));
            MemorySettings profile;
            Document doc(profile);
            Prepare(doc);
            // Four numbers and three texts are offered, and the row's parameter kind decides how
            // they are used. An empty variant, monostate, would mean that no parameters could be
            // made from them.
            const Parameters p = ParametersFromArguments(c, {1, 2, 3, 4}, {"a", "b", "c"});
            QVERIFY2(!std::holds_alternative<std::monostate>(p), c.symbol);
            try {
                // The operation takes its own parameter type out of the variant. If the row's
                // parameter kind names another type, std::bad_variant_access is thrown, and the
                // handler turns that into a failure that names the row. What the operation does to
                // the text is not looked at here.
                commands::Run(c, doc, p);
            } catch (const std::bad_variant_access&) {
                QFAIL(c.symbol);
            }
        }
        // A row with a caption sits in a menu, and only such a row.
        QVERIFY2((c.caption != nullptr) == (c.menu.menu != Menu::None), c.symbol);
    }
    // Every one of the program's own numbers that the command list names is present.
    for (std::uint16_t id :
         {32769, 32770, 32771, 32772, 32773, 32775, 32776, 32777, 32778, 32779, 32780, 32781,
          32782, 32783, 32784, 32785, 32786, 32787, 32789, 32790, 32791, 32792, 32793, 32794,
          32795, 32796, 32797, 32798, 32799, 32800, 32801, 32802, 32804, 32805, 32806, 32807,
          32808, 32809, 32810, 32811, 32812, 32813, 32814, 32815, 32816, 32817, 32818, 32819,
          32820, 32821, 32822, 32823, 32824, 32825, 32826, 32827, 32828, 32829, 32830})
        QVERIFY2(FindCommand(static_cast<std::uint16_t>(id)), qPrintable(QString::number(id)));
    // PlainCaption takes off the access key in brackets and the dots, so "折り返し(&O)..." becomes
    // "折り返し". A caption with neither, such as the third one, comes back unchanged.
    QCOMPARE(PlainCaption("折り返し(&O)..."), std::string("折り返し"));
    QCOMPARE(PlainCaption("開く(&O)..."), std::string("開く"));
    QCOMPARE(PlainCaption("行の削除"), std::string("行の削除"));
}

void CommandsTest::mendedPrompts() {
    // The prompt has to fit what the id does: ExpectedOperations ties 32819 to widening digits and
    // 32822 to clearing lines that hold only blanks.
    QCOMPARE(QString::fromUtf8(FindCommand(32819)->prompt),
             QStringLiteral("半角数字を全角に変換します"));
    QCOMPARE(QString::fromUtf8(FindCommand(32822)->prompt),
             QStringLiteral("空白のみの行を改行だけにします"));
    // This command has no toolbar button, and its tooltip pointer is null. Code that shows
    // tooltips has to allow for that.
    QVERIFY(FindCommand(32822)->tooltip == nullptr);
    // Both prompts must end in the same phrase for converting. The two checks below then look for
    // the word that tells them apart: 大文字 for the upper case command and 全角 for the full-width
    // one.
    for (std::uint16_t id : {ID_CONVERT_TO_UPPER, ID_CONVERT_WIDE_TO_LOWER}) {
        const QString p = QString::fromUtf8(FindCommand(id)->prompt);
        QVERIFY(p.endsWith(QStringLiteral("に変換します")));
    }
    QVERIFY(QString::fromUtf8(FindCommand(ID_CONVERT_TO_UPPER)->prompt).contains("大文字"));
    QVERIFY(QString::fromUtf8(FindCommand(ID_CONVERT_WIDE_TO_LOWER)->prompt).contains("全角"));
}

void CommandsTest::documentMenuOrderAndCaptions() {
    QMenuBar bar;
    BuildMenuBar(&bar, MenuKind::Document, {}, {});
    // Written out in full, so a change to the order, a caption, a separator or a shortcut in the
    // table shows up here and has to be made in both places. The key after the tab is part of the
    // shown text and is compared with it.
    const QStringList expected = {">ﾌｧｲﾙ(&F)",
                                  "開く(&O)...\tCtrl+O|57601",
                                  "閉じる(&C)\tCtrl+W|57602",
                                  "上書き保存(&S)\tCtrl+S|57603",
                                  "名前を付けて保存(&A)...|57604",
                                  "-",
                                  "最初の状態に戻す(&F)|32807",
                                  "文字コードを指定して開き直す(&E)...|32841",
                                  "-",
                                  "印刷(&P)...\tCtrl+P|57607",
                                  "印刷プレビュー(&V)|57608",
                                  "プリンタの設定(&R)...|57606",
                                  "印刷形式(&I)...|32811",
                                  "-",
                                  "以前開いたファイル|57616",
                                  "-",
                                  "終了(&X)\tCtrl+Q|57665",
                                  "<",
                                  ">編集(&E)",
                                  "アンドゥ(&U)\tCtrl+Z|57643",
                                  "-",
                                  "コピー(&C)\tCtrl+C|57634",
                                  "貼り付け(&P)\tCtrl+V|57637",
                                  "-",
                                  "対象行選択(&T)...|32769",
                                  "排他選択(&H)|32826",
                                  "全て選択(&A)\tCtrl+A|32802",
                                  "<",
                                  ">整形(&F)",
                                  "折り返し(&O)...|32784",
                                  "ｲﾝﾃﾞﾝﾄ折り返し(&J)...|32801",
                                  "-",
                                  "カット(&K)...|32772",
                                  "-",
                                  "一行化(&T)|32791",
                                  "-",
                                  "インデント(&I)...|32773",
                                  "-",
                                  "文字の埋め込み(&U)...|32770",
                                  "連番の埋め込み(&R)...|32771",
                                  "-",
                                  "文字の挿入(&S)...|32775",
                                  "文字の削除(&D)...|32776",
                                  "最後に文字を追加(&A)|32825",
                                  "行の削除|32824",
                                  "-",
                                  "空白行の削除(&L)|32799",
                                  "複数空行を1行に(&O)|32800",
                                  "空白のみの行の空白削除|32822",
                                  "-",
                                  "先頭の空白を削除(&F)|32797",
                                  "後方の空白を削除(&B)|32798",
                                  "-",
                                  "置換(&P)...|32783",
                                  "複雑な置換(&H)...|32827",
                                  "<",
                                  ">変換(&C)",
                                  ">全角→半角",
                                  "全て変換(&H)|32829",
                                  "ｱﾙﾌｧﾍﾞｯﾄ(&A)|32817",
                                  "数字(&N)|32820",
                                  "カナ(&K)|32821",
                                  "<",
                                  ">半角→全角",
                                  "全て変換(&Z)|32830",
                                  "ｱﾙﾌｧﾍﾞｯﾄ(&A)|32818",
                                  "数字(&Z)|32819",
                                  "カナ(&Z)|32816",
                                  "<",
                                  "-",
                                  ">大文字小文字変換(&L)",
                                  "小文字→大文字(&U)|32777",
                                  "大文字→小文字(&L)|32778",
                                  "-",
                                  "全角小文字→全角大文字(&V)|32779",
                                  "全角大文字→全角小文字(&M)|32780",
                                  "<",
                                  "-",
                                  "ひらがな→カタカナ(&K)|32781",
                                  "カタカナ→ひらがな(&R)|32782",
                                  "-",
                                  "JIS→シフトJIS(&S)|32785",
                                  "シフトJIS→JIS(&J)|32786",
                                  "-",
                                  "EUC→シフトJIS(&E)|32794",
                                  "シフトJIS→EUC(&F)|32795",
                                  "-",
                                  "UTF-8→シフトJIS(&W)|32833",
                                  "シフトJIS→UTF-8(&X)|32834",
                                  "自動判別→シフトJIS(&G)|32835",
                                  "-",
                                  "URL形式(%)→シフトJIS(&U)|32787",
                                  "URL形式(=)→シフトJIS(&T)|32796",
                                  "URL形式(UTF-8)→シフトJIS(&P)|32840",
                                  "-",
                                  "MIME→シフトJIS(&I)|32836",
                                  "シフトJIS→MIME(&N)|32837",
                                  "Quoted-Printable→バイト(&Q)|32838",
                                  "Base64→バイト(&B)|32839",
                                  "-",
                                  "CR→改行変換(&M)|32808",
                                  "LF→改行変換(&A)|32823",
                                  "-",
                                  ">文字→コード",
                                  "コード化(&C)|32789",
                                  "JIS(&D)|32790",
                                  "<",
                                  ">コード→文字",
                                  "文字化(&S)|32804",
                                  "JIS(&J)|32805",
                                  "<",
                                  "<",
                                  ">表示(&V)",
                                  "文字数のカウント(&C)|32809",
                                  "-",
                                  "ツールバー(&T)|59392",
                                  "ステータス バー(&S)|59393",
                                  "<",
                                  ">ｵﾌﾟｼｮﾝ(&O)",
                                  "設定(&S)...|32806",
                                  "エディタの設定(&D)...|32792",
                                  "-",
                                  "エディタの起動(&E)|32793",
                                  "キーカスタマイズ(&K)|32828",
                                  "<",
                                  ">ｳｨﾝﾄﾞｳ(&W)",
                                  "新しいウィンドウを開く(&N)|57648",
                                  "-",
                                  "重ねて表示(&C)|57650",
                                  "上下に並べて表示(&T)|57651",
                                  "左右に並べて表示(&V)|57652",
                                  "-",
                                  "アイコンの整列(&A)|57649",
                                  "<",
                                  ">ﾍﾙﾌﾟ(&H)",
                                  "目次(&C)\tF1|57666",
                                  "キーワードで検索(&S)|32810",
                                  "-",
                                  "バージョン情報(&A)...|57664",
                                  "<"};
    const QStringList shown = WalkBar(&bar);
    // Entries are compared one by one before the sizes, so the first difference is reported with
    // its texts. The bound is the shorter list; without it a menu that is too short would be read
    // past its end.
    for (int i = 0; i < std::min(shown.size(), expected.size()); ++i)
        QCOMPARE(shown[i], expected[i]);
    QCOMPARE(shown.size(), expected.size());
}

void CommandsTest::noDocumentMenuOrderAndCaptions() {
    QMenuBar bar;
    BuiltMenus built = BuildMenuBar(&bar, MenuKind::NoDocument, {}, {});
    // The bar for an empty window keeps five menus. Saving, printing, formatting and converting
    // need a document and are left out, while pasting stays in the edit menu.
    const QStringList expected = {">ﾌｧｲﾙ(&F)",
                                  "開く(&O)...\tCtrl+O|57601",
                                  "-",
                                  "プリンタの設定(&R)...|57606",
                                  "-",
                                  "以前開いたファイル|57616",
                                  "-",
                                  "終了(&X)\tCtrl+Q|57665",
                                  "<",
                                  ">編集(&E)",
                                  "貼り付け(&P)\tCtrl+V|57637",
                                  "<",
                                  ">表示(&V)",
                                  "ツールバー(&T)|59392",
                                  "ステータス バー(&S)|59393",
                                  "<",
                                  ">ｵﾌﾟｼｮﾝ(&O)",
                                  "設定(&S)...|32806",
                                  "エディタの設定(&D)...|32792",
                                  "-",
                                  "エディタの起動(&E)|32793",
                                  "<",
                                  ">ﾍﾙﾌﾟ(&H)",
                                  "目次(&C)\tF1|57666",
                                  "キーワードで検索(&S)|32810",
                                  "-",
                                  "バージョン情報(&A)...|57664",
                                  "<"};
    QCOMPARE(WalkBar(&bar), expected);
    // The entry for recent files is there but disabled. This bar has no window menu, so windowMenu
    // is null and users of BuiltMenus have to test it first.
    QVERIFY(built.recentFilePlaceholder);
    QVERIFY(!built.recentFilePlaceholder->isEnabled());
    QVERIFY(!built.windowMenu);
}

void CommandsTest::menuItemsCarryTablePromptsAndRunTheSink() {
    QMenuBar bar;
    std::vector<std::uint16_t> sent;
    // The sink receives the id of a triggered item; here it only writes it down. The last
    // argument, which would supply the items' states, is left empty.
    BuiltMenus built =
        BuildMenuBar(&bar, MenuKind::Document, [&](std::uint16_t id) { sent.push_back(id); }, {});
    // The eight menus of the document bar, from file to help. Submenus are not counted.
    QCOMPARE(built.topLevel.size(), std::size_t(8));
    QCOMPARE(built.windowMenu->title(), QStringLiteral("ｳｨﾝﾄﾞｳ(&W)"));
    for (QAction* a : built.actions) {
        const Command* c = FindCommand(ActionCommandId(a));
        QVERIFY(c);
        // The caption, and after a tab the shortcut, as Qt names the key.
        QCOMPARE(a->text().section(QLatin1Char('\t'), 0, 0), QString::fromUtf8(c->caption));
        // Only the first shortcut of a command is shown. For an item without a tab, section 1 is
        // empty, and it then has to equal the text of an empty key sequence, so a shortcut that is
        // in the table but not in the menu fails too.
        QCOMPARE(a->text().section(QLatin1Char('\t'), 1),
                 KeySequenceFor(c->shortcuts[0]).toString());
        // A row may have no prompt; its null pointer has to become an empty status tip.
        QCOMPARE(a->statusTip(), c->prompt ? QString::fromUtf8(c->prompt) : QString());
    }
    // Looks the item up by its id and not by its place in the menu. The id must arrive exactly
    // once: a second item with the same id, or an action connected twice, would put another entry
    // into sent.
    for (QAction* a : built.actions)
        if (ActionCommandId(a) == ID_FORMAT_WRAP) a->trigger();
    QCOMPARE(sent, std::vector<std::uint16_t>{ID_FORMAT_WRAP});
}

void CommandsTest::contextMenuIsTheFormatMenu() {
    QWidget owner;
    // kFormatMenuIndex counts the menus of the document bar from 0, and the same index takes the
    // menu out of a real bar below. Moving a menu on the bar therefore means changing the constant
    // as well.
    QMenu* menu = BuildPopupMenu(kFormatMenuIndex, &owner, {}, {});
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("整形(&F)"));
    QStringList out;
    Walk(menu, out);
    QMenuBar bar;
    BuildMenuBar(&bar, MenuKind::Document, {}, {});
    QStringList fromBar;
    Walk(bar.actions()[kFormatMenuIndex]->menu(), fromBar);
    QCOMPARE(out, fromBar);
}

void CommandsTest::toolbarSlots() {
    // 0 stands for a separator. The 25 slots are 16 buttons and 9 separators, which the counts
    // further down check on the finished toolbar.
    const std::vector<std::uint16_t> expected = {
        57601, 57603, 0, 57634, 57637, 0,     57607, 0, 32769, 32802, 0, 32784, 32801,
        0,     32791, 0, 32773, 0,     32799, 32800, 0, 32797, 32798, 0, 57666};
    const auto slotIds = ToolbarSlots();
    QCOMPARE(std::vector<std::uint16_t>(slotIds.begin(), slotIds.end()), expected);
    QToolBar bar;
    std::vector<std::uint16_t> sent;
    const auto buttons = BuildToolBar(&bar, [&](std::uint16_t id) { sent.push_back(id); });
    QCOMPARE(buttons.size(), std::size_t(kToolbarButtons));
    QCOMPARE(bar.actions().size(), 25);
    int separators = 0;
    for (QAction* a : bar.actions()) separators += a->isSeparator() ? 1 : 0;
    QCOMPARE(separators, 9);
    for (QAction* a : buttons) {
        const Command* c = FindCommand(ActionCommandId(a));
        QCOMPARE(a->toolTip(), QString::fromUtf8(c->tooltip));
        QCOMPARE(a->statusTip(), QString::fromUtf8(c->prompt));
    }
    // buttons leaves the separators out, so button i and icon i belong together and an icon's
    // number is not its slot number.
    for (int i = 0; i < kToolbarButtons; ++i) {
        const QIcon icon = ToolbarIcon(i);
        QVERIFY2(!icon.isNull(), qPrintable(QString::number(i)));
        // value(0) gives an invalid size when an icon has none, so such an icon fails the
        // comparison and does not cause a read from an empty list.
        QCOMPARE(icon.availableSizes().value(0), QSize(16, 15));
        QCOMPARE(buttons[i]->icon().cacheKey() != 0, true);
    }
    // Counted without separators, the buttons are 57601, 57603, 57634, 57637, 57607, 32769, 32802
    // and then 32784, so index 7 is the wrap command.
    buttons[7]->trigger();
    QCOMPARE(sent, std::vector<std::uint16_t>{ID_FORMAT_WRAP});
    // While no document window is open, the view's buttons are disabled.
    RefreshActions(buttons, [](std::uint16_t id) { return UpdateCommand({}, id); });
    for (QAction* a : buttons) {
        const std::uint16_t id = ActionCommandId(a);
        // Commands routed to the view or the document need an open document. The others go to the
        // main window and stay enabled with the empty context passed above.
        const bool viewCommand =
            FindCommand(id)->route == Route::View || FindCommand(id)->route == Route::Document;
        QCOMPARE(a->isEnabled(), !viewCommand);
    }
}

void CommandsTest::acceleratorsGoBeforeTheFocusedWidget() {
    const auto acc = Accelerators();
    QCOMPARE(acc.size(), std::size_t(8));
    // Keyed by the name of the key, so the order in the table does not matter. Two accelerators on
    // one key would overwrite each other here, but the size of 8 above and the 8 entries expected
    // below then no longer agree.
    std::map<QString, std::uint16_t> byKey;
    for (const Accelerator& a : acc) byKey[KeySequenceFor(a).toString()] = a.id;
    const std::map<QString, std::uint16_t> expected = {
        {"Up", 32813},       {"Down", 32812},      {"PgUp", 32815}, {"PgDown", 32814},
        {"Ctrl+Ins", 57634}, {"Shift+Ins", 57637}, {"F6", 57680},   {"Shift+F6", 57681}};
    QCOMPARE(byKey, expected);

    // The focused widget never sees an accelerator's key.
    struct KeyTaker : QWidget {
        int keys = 0;
        void keyPressEvent(QKeyEvent* e) override {
            // A click with Shift or Control also sends the press of that modifier itself. It is no
            // accelerator and does reach the widget, so it is left out of the count.
            if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control) ++keys;
        }
    };
    QWidget window;
    auto* target = new KeyTaker;
    target->setParent(&window);
    target->setFocusPolicy(Qt::StrongFocus);
    std::vector<std::uint16_t> sent;
    // The accelerators belong to the window while the focus is on its child, which is how a
    // focused view inside a frame would meet them.
    BuildAccelerators(&window, [&](std::uint16_t id) { sent.push_back(id); });
    window.show();
    QApplication::setActiveWindow(&window);
    target->setFocus();
    // Shortcuts are matched against the active window, so keys sent before it is active might not
    // fire them. The test stops here if the window does not become active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The keys go in at the QWindow, as they would from the platform. On that path Qt looks for a
    // matching shortcut before it delivers the key to the focused widget, and this order is what
    // is being tested.
    QWindow* w = window.windowHandle();
    QTest::keyClick(w, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_F6, Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_A);
    QCOMPARE(sent, (std::vector<std::uint16_t>{57637, 32812, 57681}));
    // Of the four clicks, three were accelerators and went to the sink; only the A reached the
    // widget.
    QCOMPARE(target->keys, 1);
}

// For each command that the view runs itself, two equal documents are prepared. One gets the
// command's id through HandleViewCommand and the other the expected operation directly, and both
// must end up the same. It then checks that no two commands had the same effect, that a dialog
// opened only where one is expected, and that messages and repaints fit the kind of command.
void CommandsTest::everyCommandReachesItsOperation() {
    const auto expected = ExpectedOperations();
    int checked = 0;
    // What each command made of the fixture: no two commands may agree, or a command wired to
    // the wrong operation could pass.
    std::map<Snapshot, std::uint16_t> outcomes;
    for (const Command& c : Commands()) {
        if (c.route != Route::View) continue;
        if (c.kind == CommandKind::Own || c.kind == CommandKind::Hooked) continue;
        if (c.id == ID_EDIT_TARGET_LINES || c.id == ID_FILE_REVERT ||
            c.kind == CommandKind::CharCount)
            continue;  // their own tests below
        auto it = expected.find(c.id);
        // A command that was added to the table but not to ExpectedOperations stops here.
        QVERIFY2(it != expected.end(), c.symbol);

        MemorySettings profile;
        // With "Verify" at 0 the confirmed commands run without their question, so a message seen
        // later can only be a report.
        profile.WriteInt("System", "Verify", 0);
        Document viaCommand(profile), direct(profile);
        Prepare(viaCommand);
        Prepare(direct);
        CountingView view;
        // Attached after Prepare, so that only what the command does is counted.
        viaCommand.AddView(&view);
        MessageRecorder messages;
        DialogDriver driver;
        // For a command without a dialog this is empty; should one open all the same, the count of
        // runs below shows it.
        driver.act = it->second.fill;

        QVERIFY2(HandleViewCommand(viaCommand, c.id, nullptr), c.symbol);
        it->second.run(direct);

        QVERIFY2(Take(viaCommand) == Take(direct), c.symbol);
        Snapshot outcome = Take(viaCommand);
        // Without the undo copy, two commands that differ only in what they saved count as having
        // the same effect. The full comparison, undo included, was made just before.
        outcome.undo.clear();
        // emplace does not replace an entry. If the same outcome is there already, fresh is false
        // and other points to the earlier command, so the message can name both ids.
        const auto [other, fresh] = outcomes.emplace(outcome, c.id);
        QVERIFY2(
            fresh,
            qPrintable(
                QStringLiteral("%1 and %2 give the same result").arg(c.id).arg(other->second)));
        QVERIFY2(!driver.stayedOpen, c.symbol);
        // A command with dialog input must have opened one dialog and any other command none.
        QCOMPARE(driver.runs, it->second.fill ? 1 : 0);
        if (c.kind == CommandKind::CountingReplace) {
            // One report; a repaint only when something was replaced.
            QCOMPARE(messages.seen.size(), std::size_t(1));
            // Whether something was replaced is read from the report itself, which ends in this
            // phrase after a success. The number of repaints must then agree with what the user
            // was told.
            const bool found = messages.seen[0].text.endsWith("個の置換を行いました");
            QCOMPARE(view.updates, found ? 1 : 0);
        } else {
            // "Verify" 0: no question; only what a conversion could not convert is reported.
            QVERIFY2(messages.seen.empty() || (messages.seen.size() == 1 &&
                                               messages.seen[0].text.startsWith(
                                                   QString::fromUtf8("変換できない文字が"))),
                     c.symbol);
            // Exactly one repaint is expected even from a command that found little to change, and
            // a second one would be as wrong as none.
            QCOMPARE(view.updates, 1);
        }
        ++checked;
    }
    // Catches the opposite of the lookup above: an entry in ExpectedOperations whose command has
    // left the table or is now skipped makes the two numbers differ.
    QCOMPARE(checked, static_cast<int>(expected.size()));
}

void CommandsTest::cancelledConfirmationChangesNothing() {
    int confirmed = 0;
    for (const Command& c : Commands()) {
        if (c.kind != CommandKind::Confirmed) continue;
        MemorySettings profile;  // no "Verify": the default asks
        Document doc(profile);
        Prepare(doc);
        const Snapshot before = Take(doc);
        CountingView view;
        doc.AddView(&view);
        MessageRecorder messages;
        // Set before the command runs, as the hook answers at once when the question comes.
        messages.answer = kIdCancel;
        // A cancelled command still counts as handled, so the result is true and the id is not
        // passed on to anyone else.
        QVERIFY(HandleViewCommand(doc, c.id, nullptr));
        QCOMPARE(messages.seen.size(), std::size_t(1));
        QCOMPARE(messages.seen[0].text, QString::fromUtf8(c.confirm));
        QVERIFY(messages.seen[0].kind == MessageKind::Question);
        // The snapshot includes the undo copy, so this also shows that the question comes before
        // anything is saved for undo.
        QVERIFY2(Take(doc) == before, c.symbol);
        QCOMPARE(view.updates, 0);
        ++confirmed;
    }
    // Keeps the loop from passing without having tested anything. A confirmed command added to the
    // table or taken out of it changes this number.
    QCOMPARE(confirmed, 42);
}

void CommandsTest::verifyReadAfresh() {
    MemorySettings profile;
    Document doc(profile);
    Prepare(doc);
    MessageRecorder messages;
    profile.WriteInt("System", "Verify", 7);  // any value but 0 asks
    HandleViewCommand(doc, ID_FORMAT_TRIM_LEADING, nullptr);
    QCOMPARE(messages.seen.size(), std::size_t(1));
    QCOMPARE(messages.seen[0].text, QStringLiteral("先頭の空白を削除します"));
    // Changed between two runs of one command on the same document. The second run must not ask,
    // which it could not know if the setting had been read once and kept.
    profile.WriteInt("System", "Verify", 0);
    HandleViewCommand(doc, ID_FORMAT_TRIM_LEADING, nullptr);
    // Still the one message from the first run.
    QCOMPARE(messages.seen.size(), std::size_t(1));
}

void CommandsTest::revertReloadsAndReportsAMissingFile() {
    MemorySettings profile;
    profile.WriteInt("System", "Verify", 0);
    MessageRecorder messages;
    {
        // A document from the clipboard has no file.
        Document doc(profile);
        Prepare(doc);
        const Snapshot before = Take(doc);
        CountingView view;
        doc.AddView(&view);
        // Handled, although there is nothing to load: the user gets a message, and text, undo copy
        // and repaint count stay as they were.
        QVERIFY(HandleViewCommand(doc, ID_FILE_REVERT, nullptr));
        QCOMPARE(messages.seen.size(), std::size_t(1));
        QCOMPARE(messages.seen[0].text, QStringLiteral("ファイルが見つかりません"));
        QVERIFY(Take(doc) == before);
        QCOMPARE(view.updates, 0);
    }
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/a.txt").toStdString();
    // Binary mode writes the line ends as given. The stream is a temporary that closes at the end
    // of the statement, so the file is complete before Open reads it.
    std::ofstream(path, std::ios::binary) << "one\r\ntwo\r\n";
    Document doc(profile);
    QVERIFY(doc.Open(path).ok());
    testing::EditLine(doc, 0, "changed");
    CountingView view;
    doc.AddView(&view);
    // The recorder is shared with the block above and still holds its message.
    messages.seen.clear();
    QVERIFY(HandleViewCommand(doc, ID_FILE_REVERT, nullptr));
    QVERIFY(messages.seen.empty());
    QCOMPARE(Lines(doc), (std::vector<std::string>{"one", "two"}));
    QVERIFY(doc.UndoAvailable());
    // Reverting can be undone: the edited text, "changed" and "two", has become the undo copy
    // while the lines come from the file again.
    QCOMPARE(UndoLines(doc), (std::vector<std::string>{"changed", "two"}));
    QCOMPARE(view.updates, 1);
}

void CommandsTest::targetLinesDialog() {
    MemorySettings profile;
    Document doc(profile);
    Fill(doc);
    // Each With call gives back a target with one value changed, so the calls can be chained and
    // the result is set once. The values differ from those of a fresh target, which makes the
    // prefilled fields below telling.
    doc.SetTarget(doc.Target().WithRange(2, 9).WithSearch("abc").WithInterval(3).WithExclusive(1));
    CountingView view;
    doc.AddView(&view);
    MessageRecorder messages;
    DialogDriver driver;
    QString seen;
    driver.act = [&](QDialog& dlg) {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("対象行指定"));
        // The four fields are read before they are overwritten: 114 is the start, 106 the end, 108
        // the search text and 109 the interval.
        seen = Field(dlg, "114") + "," + Field(dlg, "106") + "," + Field(dlg, "108") + "," +
               Field(dlg, "109");
        SetField(dlg, "114", "8");
        SetField(dlg, "106", "3");
        SetField(dlg, "108", "x");
        SetField(dlg, "109", "2");
    };
    QVERIFY(HandleViewCommand(doc, ID_EDIT_TARGET_LINES, nullptr));
    QCOMPARE(seen, QStringLiteral("2,9,abc,3"));
    QCOMPARE(doc.Target().start(), 3);  // exchanged: the end was smaller
    QCOMPARE(doc.Target().end(), 8);
    QCOMPARE(doc.Target().search(), std::string("x"));
    QCOMPARE(doc.Target().interval(), 2);
    // The flag was set before the dialog opened and no field is typed for it here, so it has to
    // come through OK unchanged.
    QCOMPARE(int(doc.Target().exclusive()), 1);
    QVERIFY(!doc.UndoAvailable());  // no snapshot
    // One repaint although no text changed, since a new range was set.
    QCOMPARE(view.updates, 1);

    // Cancel changes nothing and still repaints.
    driver.act = [](QDialog& dlg) {
        SetField(dlg, "114", "5");
        // With the dialog closed here, the driver finds it hidden and does not press OK.
        dlg.reject();
    };
    QVERIFY(HandleViewCommand(doc, ID_EDIT_TARGET_LINES, nullptr));
    QCOMPARE(doc.Target().start(), 3);
    QCOMPARE(view.updates, 2);

    // "全行(&A)" fills in the whole document and leaves the dialog open.
    driver.act = [&](QDialog& dlg) {
        // Button 104 only fills the fields. The driver presses OK afterwards, and that is what
        // puts the values into the document's target.
        dlg.findChild<QPushButton*>("104")->click();
        QVERIFY(dlg.isVisible());
        seen = Field(dlg, "114") + "," + Field(dlg, "106") + "," + Field(dlg, "108") + "," +
               Field(dlg, "109");
    };
    QVERIFY(HandleViewCommand(doc, ID_EDIT_TARGET_LINES, nullptr));
    // For the 12 lines of the fixture this is "1,12,,1": start, end, no search text, and an
    // interval of 1.
    QCOMPARE(seen, QStringLiteral("1,%1,,1").arg(doc.GetLineCount()));
    QCOMPARE(doc.Target().end(), static_cast<int>(doc.GetLineCount()));
    QCOMPARE(int(doc.Target().exclusive()), 1);
    QVERIFY(messages.seen.empty());
}

// Each of the first three blocks puts known values into Last(), opens the dialog, notes what its
// fields show, types other values, and expects those in Last() after OK. A field tied to the wrong
// member shows up in one direction or the other, as the values within a block differ.
void CommandsTest::parameterDialogsPrefillAndStore() {
    MemorySettings profile;
    Document doc(profile);
    Fill(doc);
    MessageRecorder messages;
    DialogDriver driver;
    QString seen;

    doc.Last().embed.position = 7;
    doc.Last().embed.text = "em";
    driver.act = [&](QDialog& dlg) {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("埋め込み文字"));
        seen = Field(dlg, "111") + "," + Field(dlg, "112");
        SetField(dlg, "111", "9");
        SetField(dlg, "112", "zz");
    };
    HandleViewCommand(doc, ID_FORMAT_EMBED_STRING, nullptr);
    QCOMPARE(seen, QStringLiteral("7,em"));
    QCOMPARE(doc.Last().embed.position, 9);
    QCOMPARE(doc.Last().embed.text, std::string("zz"));

    doc.Last().insert.position = 4;
    doc.Last().insert.text = "in";
    driver.act = [&](QDialog& dlg) {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("文字列の挿入"));
        seen = Field(dlg, "111") + "," + Field(dlg, "101");
        SetField(dlg, "111", "2");
        SetField(dlg, "101", "ii");
    };
    HandleViewCommand(doc, ID_FORMAT_INSERT_STRING, nullptr);
    QCOMPARE(seen, QStringLiteral("4,in"));
    QCOMPARE(doc.Last().insert.position, 2);
    QCOMPARE(doc.Last().insert.text, std::string("ii"));

    doc.Last().serial.position = 5;
    doc.Last().serial.digits = 4;
    // The negative start and the increment of 10 here, and the increment of -1 typed below, show
    // that these two fields also take negative numbers.
    doc.Last().serial.initial = -2;
    doc.Last().serial.increment = 10;
    doc.Last().serial.spaceFill = 1;
    driver.act = [&](QDialog& dlg) {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("連番の埋め込み"));
        auto* box = dlg.findChild<QCheckBox*>("116");
        seen = Field(dlg, "111") + "," + Field(dlg, "105") + "," + Field(dlg, "114") + "," +
               Field(dlg, "115") + "," + (box->isChecked() ? "1" : "0");
        SetField(dlg, "111", "1");
        SetField(dlg, "105", "2");
        SetField(dlg, "114", "100");
        SetField(dlg, "115", "-1");
        box->setChecked(false);
    };
    HandleViewCommand(doc, ID_FORMAT_SERIAL_NUMBERS, nullptr);
    QCOMPARE(seen, QStringLiteral("5,4,-2,10,1"));
    QCOMPARE(doc.Last().serial.position, 1);
    QCOMPARE(doc.Last().serial.digits, 2);
    QCOMPARE(doc.Last().serial.initial, 100);
    QCOMPARE(doc.Last().serial.increment, -1);
    QCOMPARE(int(doc.Last().serial.spaceFill), 0);

    // Cancel stores nothing and does not repaint.
    CountingView view;
    doc.AddView(&view);
    // The commands above have already left an undo copy, so the cancelled one is measured against
    // the present state and not against an empty one.
    const bool undo = doc.UndoAvailable();
    const std::vector<std::string> undoLines = UndoLines(doc), lines = Lines(doc);
    driver.act = [](QDialog& dlg) {
        SetField(dlg, "111", "30");
        dlg.reject();
    };
    HandleViewCommand(doc, ID_FORMAT_EMBED_STRING, nullptr);
    // Still the 9 stored by the first block, not the 30 that was typed before the cancel.
    QCOMPARE(doc.Last().embed.position, 9);
    QCOMPARE(doc.UndoAvailable(), undo);  // no snapshot
    QCOMPARE(UndoLines(doc), undoLines);
    QCOMPARE(Lines(doc), lines);
    QCOMPARE(view.updates, 0);

    // The dialogs that keep nothing open empty.
    driver.act = [&](QDialog& dlg) {
        // Reads the title and both fields and then cancels, so that nothing is replaced. The
        // expected text "置換:," is the title followed by two empty fields.
        seen = dlg.windowTitle() + ":" + Field(dlg, "108") + "," + Field(dlg, "104");
        dlg.reject();
    };
    HandleViewCommand(doc, ID_FORMAT_REPLACE, nullptr);
    QCOMPARE(seen, QStringLiteral("置換:,"));
    driver.act = [&](QDialog& dlg) {
        seen = dlg.windowTitle() + ":" + Field(dlg, "114") + "," + Field(dlg, "102") + "," +
               Field(dlg, "116");
        dlg.reject();
    };
    HandleViewCommand(doc, ID_FORMAT_RANGE_REPLACE, nullptr);
    QCOMPARE(seen, QStringLiteral("複雑な置換:,,"));
    driver.act = [&](QDialog& dlg) {
        // This dialog is shared by several commands, so its label, 105, is read as well: the
        // command has to supply the right prompt.
        seen = dlg.windowTitle() + ":" + dlg.findChild<QLabel*>("105")->text() + ":" +
               Field(dlg, "109");
        dlg.reject();
    };
    HandleViewCommand(doc, ID_FORMAT_APPEND_STRING, nullptr);
    QCOMPARE(seen, QStringLiteral("Quillory:最後に追加する文字列を入力してください:"));
    QVERIFY(messages.seen.empty());
}

void CommandsTest::numberDialogAlwaysOpensAtZero() {
    MemorySettings profile;
    profile.WriteInt("System", "Verify", 0);
    Document doc(profile);
    Fill(doc);
    MessageRecorder messages;
    DialogDriver driver;
    struct Case {
        std::uint16_t id;
        const char* prompt;
    };
    const Case cases[] = {{ID_FORMAT_WRAP, "折り返す桁数を指定してください"},
                          {ID_FORMAT_INDENT_WRAP, "折り返す桁数を指定してください"},
                          {ID_FORMAT_CUT, "桁数を指定してください"},
                          {ID_FORMAT_INDENT, "インデント桁数を指定してください"}};
    // The commands get 40, 41, 42 and 43, so a number left in columns by the one before cannot
    // pass for the new one.
    int value = 40;
    for (const Case& c : cases) {
        QString seen;
        driver.act = [&](QDialog& dlg) {
            seen = dlg.windowTitle() + ":" + dlg.findChild<QLabel*>("105")->text() + ":" +
                   Field(dlg, "109");
            SetField(dlg, "109", QString::number(value));
        };
        HandleViewCommand(doc, c.id, nullptr);
        // The 0 at the end is the prefilled field. From the second command on, columns already
        // holds 40 or more, which shows that the dialog does not start from the remembered number.
        QCOMPARE(seen, QStringLiteral("Quillory:%1:0").arg(QString::fromUtf8(c.prompt)));
        QCOMPARE(doc.Last().columns, value);
        ++value;
    }
    // No range check: a negative count goes through.
    driver.act = [](QDialog& dlg) { SetField(dlg, "109", "-3"); };
    HandleViewCommand(doc, ID_FORMAT_INDENT, nullptr);
    // The dialog closed at the first OK and stored -3, so whatever works with the columns has to
    // cope with a negative number.
    QCOMPARE(doc.Last().columns, -3);
    QVERIFY(!driver.stayedOpen);
    QVERIFY(messages.seen.empty());
}

void CommandsTest::deleteColumnsUneditedIsRefused() {
    MemorySettings profile;
    Document doc(profile);
    Fill(doc);
    const Snapshot before = Take(doc);
    MessageRecorder messages;
    DialogDriver driver;
    QString focus, fields;
    bool openAfterOk = false;
    driver.act = [&](QDialog& dlg) {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("桁の削除"));
        fields = Field(dlg, "114") + "," + Field(dlg, "102");
        // OK is pressed here and not left to the driver, because visibility and focus have to be
        // read after the refusal and before the dialog is closed.
        dlg.findChild<QPushButton*>("1")->click();
        openAfterOk = dlg.isVisible();
        focus = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString();
        dlg.reject();
    };
    HandleViewCommand(doc, ID_FORMAT_DELETE_COLUMNS, nullptr);
    QCOMPARE(fields, QStringLiteral("0,0"));
    QVERIFY(openAfterOk);
    QCOMPARE(messages.seen.size(), std::size_t(1));
    QCOMPARE(messages.seen[0].text, QStringLiteral("1 から 32767 迄の整数を入力してください。"));
    // Both fields hold 0, and 102 is the one that is refused and gets the focus. There was one
    // message, so the user is told about one field at a time.
    QCOMPARE(focus, QStringLiteral("102"));
    // Nothing was stored and no undo copy was made, as the operation was not reached.
    QVERIFY(Take(doc) == before);
}

void CommandsTest::integerChecks() {
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    // Two kinds of refusal: text that is not a whole number that fits, be it empty, "1.5" or
    // 99999999999, gets the message asking for an integer, while a proper integer outside 1 to
    // 32767 gets the one that names the range. For field 109, the values 0 and 32768 are the
    // nearest ones on either side that fail.
    const Case cases[] = {
        {"114", "abc", "整数を入力してください。"},
        {"114", "", "整数を入力してください。"},
        {"106", "1.5", "整数を入力してください。"},
        {"106", "99999999999", "整数を入力してください。"},
        {"109", "0", "1 から 32767 迄の整数を入力してください。"},
        {"109", "32768", "1 から 32767 迄の整数を入力してください。"},
        {"109", "x", "整数を入力してください。"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so the count starts at zero and the hook is put back
        // before the next case begins.
        MessageRecorder messages;
        // The dialog is used directly, without a command. show does not block, so no driver is
        // needed and the test can press OK itself and look at what happens.
        TargetLinesDialog dlg;
        dlg.endLine_ = 4;
        dlg.show();
        SetField(dlg, c.field, c.text);
        dlg.OkButton()->click();
        QVERIFY2(dlg.isVisible(), c.text);
        QCOMPARE(messages.seen.size(), std::size_t(1));
        QCOMPARE(messages.seen[0].text, QString::fromUtf8(c.message));
        QVERIFY(messages.seen[0].kind == MessageKind::Exclamation);
        // The focus goes to the field that was refused, so the user can correct it at once.
        QCOMPARE(dlg.focusWidget()->objectName(), QString(c.field));
        dlg.reject();
    }
    // Blanks around a signed number are fine; the extremes of the range pass.
    MessageRecorder messages;
    TargetLinesDialog dlg;
    dlg.show();
    SetField(dlg, "114", " -12 ");
    SetField(dlg, "109", "32767");
    dlg.OkButton()->click();
    QVERIFY(!dlg.isVisible());
    // The value arrives without its blanks and with its sign: " -12 " is taken as -12, as the
    // start line has no lower limit in the dialog.
    QCOMPARE(dlg.startLine_, -12);
    QCOMPARE(dlg.interval_, 32767);
    QVERIFY(messages.seen.empty());
}

void CommandsTest::replaceReports() {
    MemorySettings profile;
    Document doc(profile);
    LineList lines;
    for (const char* s : {"ab ab", "none", "xab"}) lines.push_back(s);
    doc.SetLines(std::move(lines));
    CountingView view;
    doc.AddView(&view);
    MessageRecorder messages;
    DialogDriver driver;
    // "zzz" is in none of the lines, so this first run takes the path on which nothing is found.
    driver.act = [](QDialog& dlg) {
        SetField(dlg, "108", "zzz");
        SetField(dlg, "104", "y");
    };
    HandleViewCommand(doc, ID_FORMAT_REPLACE, nullptr);
    QCOMPARE(messages.seen.size(), std::size_t(1));
    QCOMPARE(messages.seen[0].text, QStringLiteral("文字列が見つかりません"));
    QVERIFY(messages.seen[0].kind == MessageKind::Exclamation);
    // With nothing replaced the text is the same, and no repaint is due.
    QCOMPARE(view.updates, 0);
    QVERIFY(doc.UndoAvailable());  // the operation still took its snapshot

    driver.act = [](QDialog& dlg) {
        SetField(dlg, "108", "ab");
        SetField(dlg, "104", "Q");
    };
    HandleViewCommand(doc, ID_FORMAT_REPLACE, nullptr);
    QCOMPARE(messages.seen.size(), std::size_t(2));
    // Two in "ab ab" and one in "xab" make 3: occurrences are counted, not lines.
    QCOMPARE(messages.seen[1].text, QStringLiteral("3個の置換を行いました"));
    QVERIFY(messages.seen[1].kind == MessageKind::Exclamation);
    QCOMPARE(view.updates, 1);
    QCOMPARE(Lines(doc), (std::vector<std::string>{"Q Q", "none", "xQ"}));

    // Field 116, the replacement, stays empty, which the dialog accepts. None of the lines
    // contains "<", so the result is the message for nothing found and the repaint count stays at
    // 1.
    driver.act = [](QDialog& dlg) {
        SetField(dlg, "114", "<");
        SetField(dlg, "102", ">");
    };
    HandleViewCommand(doc, ID_FORMAT_RANGE_REPLACE, nullptr);
    QCOMPARE(messages.seen.back().text, QStringLiteral("文字列が見つかりません"));
    QCOMPARE(view.updates, 1);
}

void CommandsTest::textWithoutShiftJisForm() {
    MemorySettings profile;
    Document doc(profile);
    Fill(doc);
    MessageRecorder messages;
    DialogDriver driver;
    bool open = false;
    // Copied before the command runs, as the basis for the text expected afterwards.
    std::vector<std::string> lines = Lines(doc);
    driver.act = [&](QDialog& dlg) {
        SetField(dlg, "108", QStringLiteral("ab"));
        SetField(dlg, "104", QStringLiteral("caf\u00e9"));
        // Pressed here so that open shows whether this first OK was accepted, before the driver
        // could cancel a dialog that had refused it.
        dlg.findChild<QPushButton*>("1")->click();
        open = dlg.isVisible();
    };
    // A character without a code page 932 form takes one of the document's table codes.
    HandleViewCommand(doc, ID_FORMAT_REPLACE, nullptr);
    QVERIFY(!open);
    for (const auto& m : messages.seen) QVERIFY(!m.text.contains(QStringLiteral("U+00E9")));
    // Both texts are compared after decoding with the document's own codes. The bytes hold an
    // assigned code in place of é, and decoding spares the test from having to know which one it
    // is.
    QString expected, got;
    for (const std::string& l : lines)
        expected += QString::fromStdString(codes::LineToUtf8(l, &doc.Codes())) + '\n';
    for (const std::string& l : Lines(doc))
        got += QString::fromStdString(codes::LineToUtf8(l, &doc.Codes())) + '\n';
    // Makes sure that the old text contains "ab" at all; otherwise the comparison below could
    // succeed with nothing replaced.
    QVERIFY(expected.contains(QStringLiteral("ab")));
    QCOMPARE(got, expected.replace(QStringLiteral("ab"), QStringLiteral("caf\u00e9")));
    // é is the one character typed here that needs a code of its own, so the table has one entry.
    QCOMPARE(doc.Codes().size(), std::size_t{1});

    // Japanese text typed in goes to the document as code page 932.
    messages.seen.clear();
    driver.act = [](QDialog& dlg) {
        SetField(dlg, "111", "1");
        SetField(dlg, "112", QStringLiteral("あｱ"));
    };
    HandleViewCommand(doc, ID_FORMAT_EMBED_STRING, nullptr);
    // あ takes the two bytes 82 A0 and the half-width ｱ the single byte B1.
    QCOMPARE(doc.Last().embed.text, std::string("\x82\xa0\xb1"));
    QVERIFY(messages.seen.empty());
}

void CommandsTest::prefilledTextIsDecodedAndKeptWhenUntouched() {
    MemorySettings profile;
    Document doc(profile);
    Fill(doc);
    MessageRecorder messages;
    DialogDriver driver;
    QString shown;
    doc.Last().embed.text = "\x82\xa0x";  // あx
    // Only reads the field. The driver then presses OK with the text untouched, and the stored
    // bytes must be the same as before.
    driver.act = [&](QDialog& dlg) { shown = Field(dlg, "112"); };
    HandleViewCommand(doc, ID_FORMAT_EMBED_STRING, nullptr);
    QCOMPARE(shown, QStringLiteral("あx"));
    QCOMPARE(doc.Last().embed.text, std::string("\x82\xa0x"));

    // Bytes with no Unicode form (EUC here) survive a dialog closed without editing them.
    doc.SetTarget(doc.Target().WithSearch("\xa4\xa2"));
    // Edits the start line and leaves the search text in field 108 alone. The new start of 2
    // proves that OK did store the values, so the unchanged search bytes are not just the result
    // of a cancel.
    driver.act = [&](QDialog& dlg) { SetField(dlg, "114", "2"); };
    HandleViewCommand(doc, ID_EDIT_TARGET_LINES, nullptr);
    QCOMPARE(doc.Target().search(), std::string("\xa4\xa2"));
    QCOMPARE(doc.Target().start(), 2);
    QVERIFY(messages.seen.empty());
}

void CommandsTest::charCount() {
    MemorySettings profile;
    // The count is made on a second, equal document, so the one given to the command is touched by
    // nothing but the command.
    Document doc(profile), reference(profile);
    Fill(doc);
    Fill(reference);
    const Snapshot before = Take(doc);
    CountingView view;
    doc.AddView(&view);
    DialogDriver driver;
    QString shown;
    driver.act = [&](QDialog& dlg) {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("文字数のカウント"));
        // Control "2", the cancel button, is absent here; the dialog only shows a result and can
        // be closed with OK.
        QVERIFY(!dlg.findChild<QPushButton*>("2"));
        shown = Field(dlg, "115");
    };
    QVERIFY(HandleViewCommand(doc, ID_VIEW_COUNT_CHARS, nullptr));
    QCOMPARE(shown, QString::number(ops::CountChars(reference)));
    // Counting leaves text, range and undo copy as they were, and so it needs no repaint either.
    QVERIFY(Take(doc) == before);
    QCOMPARE(view.updates, 0);
}

void CommandsTest::undoAndExclusiveStates() {
    MemorySettings profile;
    profile.WriteInt("System", "Verify", 0);
    Document doc(profile);
    Fill(doc);
    // The context points to the document and does not copy its state, so each UpdateCommand call
    // below sees what the commands before it have done.
    CommandContext ctx{&doc, nullptr, nullptr};
    QVERIFY(!UpdateCommand(ctx, ID_EDIT_UNDO).enabled);
    HandleViewCommand(doc, ID_FORMAT_TRIM_TRAILING, nullptr);
    QVERIFY(UpdateCommand(ctx, ID_EDIT_UNDO).enabled);
    HandleViewCommand(doc, ID_EDIT_UNDO, nullptr);
    // Restoring uses up the saved copy, so undo goes back a single step and is disabled until
    // another operation saves a new one.
    QVERIFY(!UpdateCommand(ctx, ID_EDIT_UNDO).enabled);
    // An undo sent by a key while disabled does nothing (no empty document).
    const Snapshot before = Take(doc);
    HandleViewCommand(doc, ID_EDIT_UNDO, nullptr);
    QVERIFY(Take(doc) == before);

    QVERIFY(!UpdateCommand(ctx, ID_EDIT_EXCLUSIVE).checked);
    QVERIFY(UpdateCommand(ctx, ID_EDIT_EXCLUSIVE).checkable);
    // Each run of this command turns the flag over. It is run once more further down to clear it
    // again.
    HandleViewCommand(doc, ID_EDIT_EXCLUSIVE, nullptr);
    QCOMPARE(int(doc.Target().exclusive()), 1);
    QVERIFY(UpdateCommand(ctx, ID_EDIT_EXCLUSIVE).checked);
    // Select all leaves the flag alone.
    HandleViewCommand(doc, ID_EDIT_SELECT_ALL_LINES, nullptr);
    QCOMPARE(int(doc.Target().exclusive()), 1);

    // The menu items follow the state when their menu opens.
    QMenuBar bar;
    // The state function uses ctx by reference whenever a menu refreshes its items, so ctx must
    // outlive the bar. It does, as it was declared first.
    BuiltMenus built = BuildMenuBar(&bar, MenuKind::Document, {},
                                    [&](std::uint16_t id) { return UpdateCommand(ctx, id); });
    // Index 1 is the edit menu, right after the file menu.
    QMenu* edit = built.topLevel[1];
    // Emitting the signal by hand runs the refresh that opening the menu would run, without
    // putting a popup on the screen.
    emit edit->aboutToShow();
    QAction *undo = nullptr, *exclusive = nullptr;
    for (QAction* a : edit->actions()) {
        if (ActionCommandId(a) == ID_EDIT_UNDO) undo = a;
        if (ActionCommandId(a) == ID_EDIT_EXCLUSIVE) exclusive = a;
    }
    QVERIFY(undo && exclusive);
    QVERIFY(!undo->isEnabled());
    QVERIFY(exclusive->isChecked());
    HandleViewCommand(doc, ID_EDIT_EXCLUSIVE, nullptr);
    HandleViewCommand(doc, ID_FORMAT_TRIM_TRAILING, nullptr);
    // Items are refreshed when their menu is about to show, so after the two commands the signal
    // has to come again before undo and the exclusive mark can be checked.
    emit edit->aboutToShow();
    QVERIFY(undo->isEnabled());
    QVERIFY(!exclusive->isChecked());

    // Without a document the view's commands are off, the main window's stay on.
    QVERIFY(!UpdateCommand({}, ID_FORMAT_WRAP).enabled);
    QVERIFY(!UpdateCommand({}, ID_FILE_SAVE).enabled);
    // Pasting is handled by the main window and stays available with no document open, which fits
    // its place in the menu of the empty window.
    QVERIFY(UpdateCommand({}, ID_EDIT_PASTE).enabled);
    QVERIFY(UpdateCommand({}, ID_OPTIONS_SETTINGS).enabled);
}

void CommandsTest::hookedCommands() {
    MemorySettings profile;
    Document doc(profile);
    Fill(doc);
    const CommandContext withDoc{&doc, nullptr, nullptr};
    // A hooked command nobody added is disabled and runs nothing; the view leaves it alone.
    CommandRegistry commands;
    QVERIFY(!commands.Handles(ID_FILE_PRINT));
    // The result is dereferenced, so State has to have an answer for a hooked id even before a
    // handler is added.
    QVERIFY(!commands.State(ID_FILE_PRINT, withDoc)->enabled);
    QVERIFY(!commands.Dispatch(ID_FILE_PRINT, withDoc));
    QVERIFY(!HandleViewCommand(doc, ID_FILE_PRINT, nullptr));

    Document* got = nullptr;
    // Added without a state function. The command then counts as enabled when the context has a
    // document, and the checks below show it disabled without one.
    commands.Add(ID_FILE_PRINT, [&](const CommandContext& c) { got = c.doc; });
    QVERIFY(commands.Dispatch(ID_FILE_PRINT, withDoc));
    QCOMPARE(got, &doc);
    QVERIFY(commands.State(ID_FILE_PRINT, withDoc)->enabled);
    // A view's command without a document is not reached, and shows disabled.
    got = nullptr;
    // Dispatch returns false here and got stays null, so the handler can rely on having a document
    // and need not test for it.
    QVERIFY(!commands.Dispatch(ID_FILE_PRINT, {}));
    QVERIFY(!got);
    QVERIFY(!commands.State(ID_FILE_PRINT, {})->enabled);

    int editorRuns = 0;
    // The third argument supplies the state in place of the default. It reports the command as
    // disabled without a document, which the checks below set against what Dispatch does.
    commands.Add(
        ID_OPTIONS_RUN_EDITOR, [&](const CommandContext&) { ++editorRuns; },
        [](const CommandContext& c) {
            CommandState s;
            s.enabled = c.doc != nullptr;
            return s;
        });
    QVERIFY(!HandleViewCommand(doc, ID_OPTIONS_RUN_EDITOR, nullptr));  // not the view's
    // The handler runs with an empty context although its own state function calls the command
    // disabled. Dispatch goes by the command's route and does not ask for the state, so callers
    // that want a disabled command blocked have to look at State themselves.
    QVERIFY(commands.Dispatch(ID_OPTIONS_RUN_EDITOR, {}));
    QCOMPARE(editorRuns, 1);
    QVERIFY(!commands.State(ID_OPTIONS_RUN_EDITOR, {})->enabled);
    // Each registry is its own: another one has none of these.
    const CommandRegistry other;
    QVERIFY(!other.Handles(ID_FILE_PRINT));
    QVERIFY(!other.Handles(ID_OPTIONS_RUN_EDITOR));
    // The view leaves its own scrolling and copy to itself.
    QVERIFY(!HandleViewCommand(doc, ID_VIEW_LINE_DOWN, nullptr));
    QVERIFY(!HandleViewCommand(doc, ID_EDIT_COPY, nullptr));
}

void CommandsTest::dialogCentresOverParent() {
    QWidget parent;
    // The fixed size gives the 600 and 400 in the formula below. For a dialog 300 wide, the left
    // edge would be expected (600 - 300) / 2 = 150 to the right of the parent's.
    parent.setGeometry(100, 80, 600, 400);
    parent.show();
    ReplaceDialog dlg(&parent);
    dlg.show();
    // The dialog is a window of its own and its position is in screen coordinates, so the parent's
    // corner has to be converted to the same system.
    const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
    // The frame is included in the size, so it is the whole window with its title bar that has to
    // be centred. The size is read after show, when the dialog has been laid out.
    const QSize own = dlg.frameGeometry().size();
    QCOMPARE(dlg.frameGeometry().topLeft(),
             QPoint(origin.x() + (600 - own.width()) / 2, origin.y() + (400 - own.height()) / 2));
    QCOMPARE(dlg.palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(dlg.palette().color(QPalette::WindowText), QColor(0, 0, 0));
    dlg.reject();
}

void CommandsTest::realModalLoop() {
    // The real runner: the modal loop is ended from a timer, as a user's OK would.
    MemorySettings profile;
    profile.WriteInt("System", "Verify", 0);
    Document doc(profile);
    Fill(doc);
    // Queued before the command is sent, because HandleViewCommand does not return until the
    // dialog closes. The timer fires inside the dialog's own event loop and finds it as the active
    // modal widget. No DialogDriver may be alive here, as it would replace the loop that this test
    // is about.
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        QVERIFY(w);
        w->findChild<QLineEdit*>("109")->setText("12");
        w->findChild<QPushButton*>("1")->click();
    });
    HandleViewCommand(doc, ID_FORMAT_INDENT, nullptr);
    // 12 can only have come through the dialog that the timer filled in and accepted.
    QCOMPARE(doc.Last().columns, 12);
}

void CommandsTest::settingsEmptyProfile() {
    MemorySettings profile;
    DialogDriver driver;
    QStringList checked;
    // Starts at -2, since -1 is what a combo box reports when nothing is selected; a value left
    // unset cannot be taken for that.
    int list = -2;
    bool verify = false;
    driver.act = [&](QDialog& dlg) {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("設定"));
        for (QRadioButton* b : dlg.findChildren<QRadioButton*>())
            if (b->isChecked()) checked << b->objectName();
        verify = dlg.findChild<QCheckBox*>("112")->isChecked();
        auto* combo = dlg.findChild<QComboBox*>("118");
        list = combo->currentIndex();
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(2), QStringLiteral("UNIX用(LF)"));
    };
    QVERIFY(RunSettingsCommand(profile, nullptr));
    // Sorted, so the comparison does not depend on the order in which findChildren returns the
    // buttons.
    checked.sort();
    // One button of each group: 105 stands for "Kana" 0 and 109 for "Jis" 1, the values that OK
    // then writes.
    QCOMPARE(checked, (QStringList{"105", "109"}));
    QVERIFY(verify);
    QCOMPARE(list, 0);
    // OK without changes writes all four.
    QCOMPARE(profile.ReadInt("Jis", "Kana", 9), 0);
    QCOMPARE(profile.ReadInt("Jis", "Jis", 9), 1);
    QCOMPARE(profile.ReadInt("System", "Verify", 9), 1);
    QCOMPARE(profile.ReadInt("System", "CrLf", 9), 0);
    QCOMPARE(profile.ReadInt("System", "JisAsciiEol", 9), 0);

    // A choice made in the dialog is what OK stores.
    driver.act = [](QDialog& dlg) {
        // The stored number is the button's place in its group: 107 gives "Kana" 2 and 111 gives
        // "Jis" 3. Index 2 of the list is the entry for LF and is stored as 2.
        dlg.findChild<QRadioButton*>("107")->setChecked(true);
        dlg.findChild<QRadioButton*>("111")->setChecked(true);
        dlg.findChild<QCheckBox*>("112")->setChecked(false);
        dlg.findChild<QComboBox*>("118")->setCurrentIndex(2);
        dlg.findChild<QCheckBox*>("119")->setChecked(true);
    };
    QVERIFY(RunSettingsCommand(profile, nullptr));
    QCOMPARE(profile.ReadInt("System", "JisAsciiEol", 9), 1);
    QCOMPARE(profile.ReadInt("Jis", "Kana", 9), 2);
    QCOMPARE(profile.ReadInt("Jis", "Jis", 9), 3);
    QCOMPARE(profile.ReadInt("System", "Verify", 9), 0);
    QCOMPARE(profile.ReadInt("System", "CrLf", 9), 2);
}

void CommandsTest::settingsOutOfRange() {
    struct Case {
        int kana, jis, verify, crlf;  // stored
        // The values expected in the profile after OK without any edit, where -1 means that
        // nothing was selected in that group or list.
        int okKana, okJis, okVerify, okCrLf;
        bool box;
    };
    // A stored number outside a group's choices selects nothing, and OK then writes -1 over it.
    // The first row has values one past the end for "Kana", "Jis" and "CrLf", and the second has
    // negative ones. For "Verify", 5 and -1 leave the box clear and are written back as 0, while 2
    // ticks it and comes back as 1. The remaining values of the third row are valid and stay as
    // they are.
    const Case cases[] = {
        {3, 4, 5, 3, -1, -1, 0, -1, false},
        {-1, -7, -1, -1, -1, -1, 0, -1, false},
        {1, 0, 2, 1, 1, 0, 1, 1, true},  // 2 shows as set
    };
    for (const Case& c : cases) {
        MemorySettings profile;
        profile.WriteInt("Jis", "Kana", c.kana);
        profile.WriteInt("Jis", "Jis", c.jis);
        profile.WriteInt("System", "Verify", c.verify);
        profile.WriteInt("System", "CrLf", c.crlf);
        DialogDriver driver;
        int selected = 0;
        bool box = true;
        int list = -2;
        driver.act = [&](QDialog& dlg) {
            for (QRadioButton* b : dlg.findChildren<QRadioButton*>())
                selected += b->isChecked() ? 1 : 0;
            box = dlg.findChild<QCheckBox*>("112")->isChecked();
            list = dlg.findChild<QComboBox*>("118")->currentIndex();
        };
        QVERIFY(RunSettingsCommand(profile, nullptr));
        // Counts the chosen buttons of both groups together: 2 for the last case and 0 for the
        // other two.
        QCOMPARE(selected, (c.okKana >= 0 ? 1 : 0) + (c.okJis >= 0 ? 1 : 0));
        QCOMPARE(box, c.box);
        // The list shows the same number that OK writes, so one expected value serves for both,
        // with -1 for no selection.
        QCOMPARE(list, c.okCrLf);
        QCOMPARE(profile.ReadInt("Jis", "Kana", 9), c.okKana);
        QCOMPARE(profile.ReadInt("Jis", "Jis", 9), c.okJis);
        QCOMPARE(profile.ReadInt("System", "Verify", 9), c.okVerify);
        QCOMPARE(profile.ReadInt("System", "CrLf", 9), c.okCrLf);
    }
}

void CommandsTest::settingsCancelWritesNothing() {
    MemorySettings profile;
    profile.WriteInt("System", "CrLf", 1);
    DialogDriver driver;
    driver.act = [](QDialog& dlg) {
        dlg.findChild<QComboBox*>("118")->setCurrentIndex(2);
        dlg.findChild<QRadioButton*>("106")->setChecked(true);
        dlg.reject();
    };
    // The result tells the caller whether the settings were accepted; after a cancel it is false.
    QVERIFY(!RunSettingsCommand(profile, nullptr));
    // HasInt shows that the key does not exist. ReadInt could not tell an absent key from one that
    // happens to hold the fallback. Merely opening the dialog must not write defaults either.
    QVERIFY(!profile.HasInt("Jis", "Kana"));
    QVERIFY(!profile.HasInt("Jis", "Jis"));
    QVERIFY(!profile.HasInt("System", "Verify"));
    // The stored 1 remains, although 2 was selected before the cancel.
    QCOMPARE(profile.ReadInt("System", "CrLf", 9), 1);
}

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
