// The customization dialog, the menu key texts and the key dispatch, offscreen.
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "keys/command_names.h"
#include "keys/keycust.h"
#include "ui/key_customize_dlg.h"
#include "ui/key_dispatch.h"
#include "ui/menu_key_text.h"

using namespace quillory;

namespace {

// Drives the key customization dialog, the key texts in the menus and the lookup of a pressed key,
// without the real program around them. A test builds a small menu bar and a binding list, hands
// both to the dialog together with a shared command table, and acts through its lists and buttons.
// The dialog writes into the caller's list at once, so results are read from that list, from the
// item labels and from saved files. The later tests leave the dialog out and call the menu text
// and key dispatch functions directly.
QAction* AddItem(QMenu* menu, const char* label, uint id) {
    QAction* a = menu->addAction(QString::fromUtf8(label));
    a->setData(id);
    return a;
}

// A main window with a few items of the document menu, one of them in a submenu.
class FakeMain : public QMainWindow {
  public:
    // The ids travel as the actions' data, the only link between an item here and its command. The
    // items cover different label shapes: plain, with trailing dots, nested one menu down, and
    // コピー, which starts out with a key column after its tab.
    FakeMain() {
        file = menuBar()->addMenu(QString::fromUtf8("ﾌｧｲﾙ(&F)"));
        open = AddItem(file, "開く(&O)...", 57601);
        close = AddItem(file, "閉じる(&C)", 57602);
        file->addSeparator();
        QMenu* convert = menuBar()->addMenu(QString::fromUtf8("変換(&C)"));
        QMenu* narrow = convert->addMenu(QString::fromUtf8("全角→半角"));
        allNarrow = AddItem(narrow, "全て変換(&H)", 32829);
        QMenu* options = menuBar()->addMenu(QString::fromUtf8("ｵﾌﾟｼｮﾝ(&O)"));
        settings = AddItem(options, "設定(&S)...", 32806);
        copy = AddItem(options, "コピー\tCtrl+Ins", 57634);
    }
    QMenu* file;
    // Borrowed pointers: the menus own their actions, and both go with the window.
    QAction *open, *close, *allNarrow, *settings, *copy;
};

QString Label(QAction* a) {
    return a->text();
}

// The real dialog with its two outward calls replaced, so that no file dialog or message box can
// block a test.
class TestDlg : public KeyCustomizeDialog {
  public:
    using KeyCustomizeDialog::KeyCustomizeDialog;
    QStringList names;  // answers of the file dialogs; an empty one cancels
    QStringList messages;

  protected:
    // The flag is ignored, so loading and saving draw from one queue. Each call uses up a name,
    // and an exhausted queue counts as a cancelled dialog, so a test fills the queue again before
    // a click that needs an answer.
    std::optional<QString> AskFileName(bool) override {
        const QString n = names.isEmpty() ? QString() : names.takeFirst();
        if (n.isEmpty()) return std::nullopt;
        return n;
    }
    void ShowMessage(const QString& text) override { messages << text; }
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const QString& path, const std::string& bytes) {
    // The unnamed stream closes at the end of the statement, so the bytes are written out before
    // the dialog opens the file.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

QStringList Items(QListWidget* l) {
    QStringList s;
    for (int i = 0; i < l->count(); ++i) s << l->item(i)->text();
    return s;
}

// Picks a row as the user does (the list's own change signal).
void Pick(QListWidget* l, int row) {
    // Qt signals only a real change of row. Picking the row that is already current reaches no
    // handler, so a test that needs an assignment must come from another row.
    l->setCurrentRow(row);
}

int Row(const CommandNameTable& t, uint id) {
    // Row 0 holds （なし）, so the command at table index 0 sits in row 1.
    return t.IndexOf(id) + 1;
}

}  // namespace

class KeysUiTest : public QObject {
    Q_OBJECT
  private:
    CommandNameTable commands_;

  private slots:
    // QtTest runs this once before the tests. They share the filled table, so a command has the
    // same row in each of them.
    void initTestCase() { commands_.AppendStandardCommands(); }

    void keyListHoldsTwelveOrSixtyOneKeys() {
        FakeMain main;
        KeyBindingList list;
        TestDlg dlg(list, commands_, &main);
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8("キーカスタマイズ"));
        QStringList fkeys;
        for (int i = 1; i <= 12; ++i) fkeys << QString("F%1").arg(i);
        QCOMPARE(Items(dlg.KeyList()), fkeys);
        QCOMPARE(dlg.KeyList()->currentRow(), 0);
        // 84 standard commands and the （なし） row in front of them.
        QCOMPARE(dlg.CommandList()->count(), 85);
        QCOMPARE(dlg.CommandList()->item(0)->text(), QString::fromUtf8("（なし）"));
        QCOMPARE(dlg.CommandList()->item(1)->text(), QString::fromUtf8("開く"));
        QCOMPARE(dlg.CommandList()->currentRow(), 0);

        dlg.KeyList()->setCurrentRow(5);
        dlg.CtrlBox()->click();
        // With Ctrl the list grows: rows 0 to 11 stay the function keys, the letters take rows 12
        // to 37, and other keys follow up to row 60. The selection also returns from row 5 to the
        // first key.
        QCOMPARE(dlg.KeyList()->count(), 61);
        QCOMPARE(dlg.KeyList()->currentRow(), 0);
        QCOMPARE(dlg.KeyList()->item(0)->text(), QString("Ctrl+F1"));
        QCOMPARE(dlg.KeyList()->item(60)->text(), QString("Ctrl+9"));
        dlg.AltBox()->click();
        dlg.ShiftBox()->click();
        // The modifier names have a fixed order, whatever order the boxes were clicked in: Ctrl
        // was first here and still comes last.
        QCOMPARE(dlg.KeyList()->item(12)->text(), QString("Alt+Shift+Ctrl+A"));
        QCOMPARE(dlg.KeyList()->item(47)->text(), QString("Alt+Shift+Ctrl+*"));
        dlg.CtrlBox()->click();
        // Alt and Shift give the long list without Ctrl too. Row 38 is 12 + 26, the first one
        // after the letters.
        QCOMPARE(dlg.KeyList()->item(38)->text(), QString("Alt+Shift+Insert"));
        dlg.AltBox()->click();
        dlg.ShiftBox()->click();
        QCOMPARE(dlg.KeyList()->count(), 12);
    }

    void selectionShowsTheBoundCommand() {
        FakeMain main;
        KeyBindingList list;
        // The arguments are key code, Alt, Shift, Ctrl and command.
        list.Add(KeyBinding(113, 0, 0, 0, 57602));  // F2 -> 閉じる
        list.Add(KeyBinding(112, 0, 0, 1, 32806));  // Ctrl+F1 -> 設定
        list.Add(KeyBinding(114, 0, 0, 0, 32828));  // F3 -> a command outside the table
        TestDlg dlg(list, commands_, &main);
        // Plain F1 is selected, and the one binding of key 112 needs Ctrl, so no command shows.
        QCOMPARE(dlg.CommandList()->currentRow(), 0);
        Pick(dlg.KeyList(), 1);
        QCOMPARE(dlg.CommandList()->currentRow(), Row(commands_, 57602));
        Pick(dlg.KeyList(), 2);
        // F3 is bound, but its command has no row to select, so it looks like an unbound key. The
        // binding itself must survive being shown this way.
        QCOMPARE(dlg.CommandList()->currentRow(), 0);
        dlg.CtrlBox()->click();  // back to the first key: Ctrl+F1
        QCOMPARE(dlg.CommandList()->currentRow(), Row(commands_, 32806));
        QCOMPARE(list.GetSize(), 3);  // looking changes nothing
    }

    // One list and one dialog run through the whole sequence, so each step starts from the
    // bindings and selected rows that the step before left. The labels are read while the dialog
    // is open because it rewrites the menu texts at once, not on closing.
    void assignmentsUpdateBindingsAndMenuLabels() {
        FakeMain main;
        KeyBindingList list;
        TestDlg dlg(list, commands_, &main);
        const int open = Row(commands_, 57601), close = Row(commands_, 57602);
        dlg.CtrlBox()->click();
        Pick(dlg.CommandList(), open);  // Ctrl+F1 -> 開く
        QCOMPARE(list.GetSize(), 1);
        // The click on Ctrl selected the first key again, so the assignment lands on 112 with
        // Ctrl.
        QVERIFY(list.GetAt(0) == KeyBinding(112, 0, 0, 1, 57601));
        QCOMPARE(Label(main.open), QString::fromUtf8("開く(&O)...\tCtrl+F1"));

        Pick(dlg.KeyList(), 1);  // Ctrl+F2, unbound
        QCOMPARE(dlg.CommandList()->currentRow(), 0);
        Pick(dlg.CommandList(), open);
        QCOMPARE(list.GetSize(), 2);
        // Both keys now run 開く. The label shows one of them, the binding added last.
        QCOMPARE(Label(main.open), QString::fromUtf8("開く(&O)...\tCtrl+F2"));

        Pick(dlg.CommandList(), 0);  // Ctrl+F2 -> （なし）
        QCOMPARE(list.GetSize(), 1);
        // Removing the newer binding uncovers the older one, which was still in the list.
        QCOMPARE(Label(main.open), QString::fromUtf8("開く(&O)...\tCtrl+F1"));

        // Its last key gone, the item shows its desktop shortcut again.
        Pick(dlg.KeyList(), 0);
        QCOMPARE(dlg.CommandList()->currentRow(), open);
        Pick(dlg.CommandList(), 0);
        QCOMPARE(list.GetSize(), 0);
        QCOMPARE(Label(main.open), QString::fromUtf8("開く(&O)...\tCtrl+O"));

        Pick(dlg.KeyList(), 3);  // （なし） on an unbound key changes nothing
        // The way leads over row 1 because the command list already stands on row 0, and choosing
        // that again would signal nothing.
        Pick(dlg.CommandList(), 1);
        Pick(dlg.CommandList(), 0);
        QCOMPARE(list.GetSize(), 0);
        QCOMPARE(Label(main.open), QString::fromUtf8("開く(&O)...\tCtrl+O"));

        Pick(dlg.KeyList(), 0);
        Pick(dlg.CommandList(), open);
        Pick(dlg.CommandList(), close);  // reassign Ctrl+F1 from 開く to 閉じる
        // A key has one command at most: the new assignment takes the place of the old one, and
        // the labels of both commands must follow.
        QCOMPARE(list.GetSize(), 1);
        QCOMPARE(list.GetAt(0).command(), 57602u);
        QCOMPARE(Label(main.open), QString::fromUtf8("開く(&O)...\tCtrl+O"));
        QCOMPARE(Label(main.close), QString::fromUtf8("閉じる(&C)\tCtrl+F1"));

        // Binding a shortcut's key to another command takes it from its item, and freeing the
        // key gives it back.
        Pick(dlg.KeyList(), 12 + ('O' - 'A'));  // Ctrl+O
        Pick(dlg.CommandList(), Row(commands_, 32806));
        QCOMPARE(Label(main.settings), QString::fromUtf8("設定(&S)...\tCtrl+O"));
        // 開く has no binding of its own here, yet its Ctrl+O must vanish: the key now runs 設定, and
        // the label would promise the wrong command.
        QCOMPARE(Label(main.open), QString::fromUtf8("開く(&O)..."));
        Pick(dlg.CommandList(), 0);
        QCOMPARE(Label(main.settings), QString::fromUtf8("設定(&S)..."));
        QCOMPARE(Label(main.open), QString::fromUtf8("開く(&O)...\tCtrl+O"));

        // An item inside a submenu, and one whose label already has a key column.
        Pick(dlg.KeyList(), 12);  // Ctrl+A
        Pick(dlg.CommandList(), Row(commands_, 32829));
        QCOMPARE(Label(main.allNarrow), QString::fromUtf8("全て変換(&H)\tCtrl+A"));
        Pick(dlg.KeyList(), 13);
        Pick(dlg.CommandList(), Row(commands_, 57634));
        // The label's old Ctrl+Ins is replaced, not followed by a second key column.
        QCOMPARE(Label(main.copy), QString::fromUtf8("コピー\tCtrl+B"));
        // A command outside the menu bar: bound all the same.
        Pick(dlg.KeyList(), 14);
        Pick(dlg.CommandList(), Row(commands_, 57664));
        // No label can show this assignment, so the binding list is the place to look.
        QCOMPARE(list.FindCommand('C', 0, 0, 1), 57664u);
    }

    void escapeKeepsTheAssignmentsUnsaved() {
        QTemporaryDir dir;
        const QString path = dir.filePath("quillory.key");
        FakeMain main;
        KeyBindingList list;
        // There is no file yet, so loading fails, but the call still gives the list its path.
        // Without a path, the missing file at the end would prove nothing about Escape.
        QVERIFY(!list.Load(path.toStdString()));
        TestDlg dlg(list, commands_, &main);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.CtrlBox()->click();
        Pick(dlg.CommandList(), Row(commands_, 57601));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.isHidden());
        // Assignments go straight into the caller's list, so rejecting the dialog does not undo
        // them; it only leaves out the save.
        QCOMPARE(list.FindCommand(112, 0, 0, 1), 57601u);
        QVERIFY(!QFile::exists(path));
    }

    void okSavesToTheListsPath() {
        QTemporaryDir dir;
        const QString path = dir.filePath("quillory.key");
        FakeMain main;
        KeyBindingList list;
        // Called for the path it leaves in the list. The file does not exist yet, so the result is
        // of no interest.
        list.Load(path.toStdString());
        {
            TestDlg dlg(list, commands_, &main);
            dlg.show();
            Pick(dlg.CommandList(), Row(commands_, 57601));  // F1 -> 開く
            dlg.OkButton()->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(dlg.messages.isEmpty());
        }
        QCOMPARE(ReadAll(path), KeyBindingList::Serialize(list.Bindings()));
        // The size is fixed as well: a format change that alters both sides of the comparison
        // above in the same way still shows here. One binding takes 26 bytes.
        QCOMPARE(ReadAll(path).size(), size_t(26));

        // A path that cannot be written: the message, and the dialog closes all the same.
        list.Load(dir.filePath("missing/dir/x.key").toStdString());
        TestDlg dlg(list, commands_, &main);
        dlg.show();
        dlg.OkButton()->click();
        QCOMPARE(dlg.messages, QStringList{QString::fromUtf8("保存できません")});
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void saveAndLoadButtons() {
        QTemporaryDir dir;
        FakeMain main;
        KeyBindingList list;
        list.Add(KeyBinding(112, 0, 0, 1, 32806));  // Ctrl+F1 -> 設定
        TestDlg dlg(list, commands_, &main);
        // The selected key becomes Ctrl+F1, the one bound above, so the command list has a row
        // that a later load can change.
        dlg.CtrlBox()->click();

        dlg.names = {QString()};  // cancelled: nothing happens
        dlg.SaveButton()->click();
        // The list was never loaded, so its path is still empty, and a cancelled file dialog must
        // not set one.
        QVERIFY(list.GetPath().empty());

        const QString saved = dir.filePath("a.key");
        dlg.names = {saved};
        dlg.SaveButton()->click();
        QVERIFY(dlg.messages.isEmpty());
        // A successful save makes the chosen file the list's path.
        QCOMPARE(QString::fromStdString(list.GetPath()), saved);
        QCOMPARE(ReadAll(saved), KeyBindingList::Serialize(list.Bindings()));

        dlg.names = {dir.filePath("no/such/b.key")};
        dlg.SaveButton()->click();
        QCOMPARE(dlg.messages, QStringList{QString::fromUtf8("保存できません")});
        // Messages pile up in the test dialog; clearing them lets the next comparison see only its
        // own.
        dlg.messages.clear();

        // Loading another file shows its command for the selected key at once.
        const QString other = dir.filePath("b.key");
        KeyBindingList tmp;
        tmp.Add(KeyBinding(112, 0, 0, 1, 57602));  // Ctrl+F1 -> 閉じる
        QVERIFY(tmp.Save(other.toStdString()));
        // Taken before the load, to show that the row seen afterwards comes from the file.
        QCOMPARE(dlg.CommandList()->currentRow(), Row(commands_, 32806));
        dlg.names = {other};
        dlg.LoadButton()->click();
        QVERIFY(dlg.messages.isEmpty());
        QCOMPARE(dlg.CommandList()->currentRow(), Row(commands_, 57602));
        QCOMPARE(list.FindCommand(112, 0, 0, 1), 57602u);

        // A file that is not there, and a malformed one: the message, the bindings stay.
        const QString bad = dir.filePath("bad.key");
        // The length is given because the data contains zero bytes, at which a plain C string
        // would end.
        WriteAll(bad, std::string("\x01\x00\xFF\xFF\x02\x00", 6));
        for (const QString& name : {dir.filePath("missing.key"), bad}) {
            dlg.names = {name};
            dlg.LoadButton()->click();
            QCOMPARE(dlg.messages, QStringList{QString::fromUtf8("読み込めません")});
            dlg.messages.clear();
            // Both failed loads leave the single binding from b.key, so the current bindings must
            // not be dropped before the new file has proved readable.
            QCOMPARE(list.GetSize(), 1);
            QCOMPARE(list.FindCommand(112, 0, 0, 1), 57602u);
            // The path moves even though the load failed, so a save to the list's own path would
            // now go to this name.
            QCOMPARE(QString::fromStdString(list.GetPath()), name);
            QCOMPARE(dlg.CommandList()->currentRow(), Row(commands_, 57602));
        }
    }

    void menuKeyTexts() {
        FakeMain main;
        QCOMPARE(FindMenu(main.menuBar(), 57601), main.file);
        QVERIFY(FindMenu(main.menuBar(), 32829) != nullptr);
        // The result is the menu that holds the item directly: a nested item yields its submenu,
        // not the menu on the bar.
        QCOMPARE(FindMenu(main.menuBar(), 32829)->actions().first(), main.allNarrow);
        QCOMPARE(FindMenu(main.menuBar(), 57664), nullptr);
        // False tells the caller that no item carries the id.
        QVERIFY(!SetMenuKeyText(&main, QString("F1"), 57664));
        QVERIFY(SetMenuKeyText(&main, std::nullopt, 57601));  // no tab: left as it was
        QCOMPARE(Label(main.open), QString::fromUtf8("開く(&O)..."));
        // Passing no text removes the key column together with its tab, even one the label was
        // built with.
        QVERIFY(SetMenuKeyText(&main, std::nullopt, 57634));
        QCOMPARE(Label(main.copy), QString::fromUtf8("コピー"));

        KeyBindingList list;
        list.Add(KeyBinding(112, 0, 0, 0, 57601));
        list.Add(KeyBinding('Q', 1, 1, 1, 32806));
        list.Add(KeyBinding(113, 0, 1, 0, 57601));  // the last of a command's keys shows
        list.Add(KeyBinding(114, 0, 0, 0, 57664));  // in no menu
        // Items without a binding are handled too: they show their desktop shortcut if they have
        // one and its key is free, else no key column.
        UpdateMenus(list, &main);
        QCOMPARE(Label(main.open), QString::fromUtf8("開く(&O)...\tShift+F2"));
        QCOMPARE(Label(main.settings), QString::fromUtf8("設定(&S)...\tAlt+Shift+Ctrl+Q"));
        QCOMPARE(Label(main.close), QString::fromUtf8("閉じる(&C)\tCtrl+W"));  // its shortcut
        QCOMPARE(Label(main.allNarrow), QString::fromUtf8("全て変換(&H)"));    // none
        UpdateMenus(list, &main);  // again: still one key column
        QCOMPARE(Label(main.open), QString::fromUtf8("開く(&O)...\tShift+F2"));
        QCOMPARE(Label(main.close), QString::fromUtf8("閉じる(&C)\tCtrl+W"));
        // A binding of Ctrl+W to another command takes the key from 閉じる.
        list.Add(KeyBinding('W', 0, 0, 1, 32829));
        UpdateMenus(list, &main);
        QCOMPARE(Label(main.close), QString::fromUtf8("閉じる(&C)"));
        QCOMPARE(Label(main.allNarrow), QString::fromUtf8("全て変換(&H)\tCtrl+W"));
    }

    void virtualKeys() {
        // One press as Qt reports it and the key code expected, 0 where there is none. The keypad
        // flag can decide the result: digit 0 gives 96 with it and 48 without, and minus gives 109
        // or nothing. Delete and Home have the same code either way, and Return and Enter share
        // 13.
        struct {
            int key;
            Qt::KeyboardModifiers mods;
            uint vk;
        } cases[] = {
            {Qt::Key_F1, Qt::NoModifier, 112},        {Qt::Key_F12, Qt::NoModifier, 123},
            {Qt::Key_A, Qt::ShiftModifier, 65},       {Qt::Key_Z, Qt::NoModifier, 90},
            {Qt::Key_0, Qt::KeypadModifier, 96},      {Qt::Key_9, Qt::KeypadModifier, 105},
            {Qt::Key_0, Qt::NoModifier, 48},          {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
            {Qt::Key_Plus, Qt::KeypadModifier, 107},  {Qt::Key_Minus, Qt::KeypadModifier, 109},
            {Qt::Key_Slash, Qt::KeypadModifier, 111}, {Qt::Key_Minus, Qt::NoModifier, 0},
            {Qt::Key_Insert, Qt::NoModifier, 45},     {Qt::Key_Delete, Qt::KeypadModifier, 46},
            {Qt::Key_Backspace, Qt::NoModifier, 8},   {Qt::Key_Return, Qt::NoModifier, 13},
            {Qt::Key_Enter, Qt::KeypadModifier, 13},  {Qt::Key_Space, Qt::NoModifier, 32},
            {Qt::Key_PageUp, Qt::NoModifier, 33},     {Qt::Key_PageDown, Qt::NoModifier, 34},
            {Qt::Key_End, Qt::NoModifier, 35},        {Qt::Key_Home, Qt::KeypadModifier, 36},
            {Qt::Key_Exclam, Qt::ShiftModifier, 0},
        };
        // The last row matters for Shift with a digit: Qt can report the symbol instead, here the
        // exclamation mark, and that has no key code.
        for (const auto& c : cases) QCOMPARE(VirtualKeyFromQt(c.key, c.mods), c.vk);
        KeyBindingList list;
        for (int i = 0; i < list.KeyCount(); ++i) QVERIFY(!list.KeyName(list.KeyCodeAt(i)).empty());
    }

    void dispatchNeedsTheExactModifiers() {
        KeyBindingList list;
        list.Add(KeyBinding(112, 0, 0, 1, 32806));  // Ctrl+F1
        list.Add(KeyBinding(113, 0, 0, 0, 57602));  // F2
        list.Add(KeyBinding(45, 0, 1, 0, 32769));   // Shift+Insert: an accelerator
        list.Add(KeyBinding(117, 0, 0, 0, 32769));  // F6: an accelerator
        list.Add(KeyBinding(117, 0, 0, 1, 32770));  // Ctrl+F6: no accelerator
        list.Add(KeyBinding(96, 1, 0, 0, 32771));   // Alt+keypad 0
        // Builds the press by hand so that the keypad and auto-repeat flags can be set. An answer
        // of 0 means that no binding takes the press.
        auto cmd = [&](int key, Qt::KeyboardModifiers mods, bool repeat = false) {
            QKeyEvent e(QEvent::KeyPress, key, mods, QString(), repeat);
            return BoundCommandForKey(list, e);
        };
        QCOMPARE(cmd(Qt::Key_F1, Qt::ControlModifier), 32806);
        QCOMPARE(cmd(Qt::Key_F1, Qt::ControlModifier, true), 32806);  // auto-repeat too
        QCOMPARE(cmd(Qt::Key_F1, Qt::NoModifier), 0);
        QCOMPARE(cmd(Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier), 0);
        QCOMPARE(cmd(Qt::Key_F2, Qt::NoModifier), 57602);
        QCOMPARE(cmd(Qt::Key_F2, Qt::ShiftModifier), 0);
        // The key is bound, but an accelerator comes first: the lookup answers 0 and leaves the
        // press to it. The same holds for F6, while Ctrl+F6 is no accelerator and its binding
        // counts.
        QCOMPARE(cmd(Qt::Key_Insert, Qt::ShiftModifier), 0);
        QCOMPARE(cmd(Qt::Key_F6, Qt::NoModifier), 0);
        QCOMPARE(cmd(Qt::Key_F6, Qt::ControlModifier), 32770);
        QCOMPARE(cmd(Qt::Key_0, Qt::AltModifier | Qt::KeypadModifier), 32771);
        // Without the keypad flag the code is 48, not 96, so the Alt binding does not match.
        QCOMPARE(cmd(Qt::Key_0, Qt::AltModifier), 0);
        KeyBindingList onlyF1;
        onlyF1.Add(KeyBinding(112, 0, 0, 0, 57601));
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QKeyEvent shiftF1(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
        QCOMPARE(BoundCommandForKey(onlyF1, f1), 57601);
        QCOMPARE(BoundCommandForKey(onlyF1, shiftF1), 0);
        // The arguments follow the order of a binding, so these are Ctrl+Insert, Shift+F6 and
        // Alt+F6.
        QVERIFY(IsAcceleratorKey(45, false, false, true));
        QVERIFY(IsAcceleratorKey(117, false, true, false));
        QVERIFY(!IsAcceleratorKey(117, true, false, false));
    }

    // A bound key wins over a shortcut on the same keys when the widget takes the override.
    void boundKeyWinsOverShortcuts() {
        KeyBindingList list;
        list.Add(KeyBinding('F', 1, 0, 0, 32806));  // Alt+F
        // Shows how a widget uses the two dispatch functions together. Qt sends the focus widget a
        // ShortcutOverride before it tries the shortcuts; accepting that turns the press into an
        // ordinary keyPressEvent, where the binding is looked up again. Without the first step the
        // QShortcut would take Alt+F and the binding would not run.
        struct Probe : QWidget {
            // Not owned, and read at the first override or key press, so it must be set before
            // keys arrive.
            KeyBindingList* list = nullptr;
            QList<int> routed;
            bool event(QEvent* e) override {
                if (e->type() == QEvent::ShortcutOverride &&
                    AcceptBoundShortcut(*list, *static_cast<QKeyEvent*>(e)))
                    return true;
                return QWidget::event(e);
            }
            void keyPressEvent(QKeyEvent* e) override {
                if (auto id = BoundCommandForKey(*list, *e))
                    routed << id;
                else
                    QWidget::keyPressEvent(e);
            }
        };
        QMainWindow win;
        auto* probe = new Probe;
        probe->list = &list;
        probe->setFocusPolicy(Qt::StrongFocus);
        win.setCentralWidget(probe);
        int fired = 0;
        auto* sc = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F), &win);
        connect(sc, &QShortcut::activated, [&] { ++fired; });
        auto* sc2 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Insert), &win);
        int pasted = 0;
        connect(sc2, &QShortcut::activated, [&] { ++pasted; });
        // The opposite case: Shift+Insert is an accelerator, so the override is declined and the
        // shortcut fires although the key is bound. The probe sees this late addition because it
        // points to the same list.
        list.Add(KeyBinding(45, 0, 1, 0, 32769));
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        probe->setFocus();
        QTest::keyClick(probe, Qt::Key_F, Qt::AltModifier);
        QCOMPARE(probe->routed, QList<int>{32806});
        QCOMPARE(fired, 0);
        QTest::keyClick(probe, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(pasted, 1);
        // Still the one entry from Alt+F: the second press was not routed to the binding.
        QCOMPARE(probe->routed, QList<int>{32806});
    }
};

QTEST_MAIN(KeysUiTest)
#include "keys_ui_test.moc"
