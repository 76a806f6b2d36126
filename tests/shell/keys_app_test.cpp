// The key bindings in the running program: loaded at start-up, shown in the document menu,
// dispatched from the text view, and their file path stored at exit.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "keys/keycust.h"
#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "tests/support/program.h"
#include "ui/command_dispatch.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"
#include "ui/key_customize_dlg.h"
#include "ui/menu_key_text.h"
#include "ui/view.h"

using namespace quillory;

namespace {

constexpr std::uint32_t kExclusive = 32826;  // 排他選択: toggles a visible flag, no dialog

// Finds the menu that holds the command first, then the action inside it. A null result means that
// no menu holds the id or that no action matches, so a test can use it to show that the current
// bar lacks a command.
QAction* MenuItem(QMenuBar* bar, std::uint32_t id) {
    QWidget* menu = FindMenu(bar, id);
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
        if (MenuCommandId(a) == id) return a;
    return nullptr;
}

}  // namespace

// Each test runs the program inside its own temporary directory, which is also the current
// directory, so the default key file is the one a test writes there as quillory.key. Files and
// settings must be written before Start, and the stored path is read back after Stop.
class KeysAppTest : public QObject, protected quillory::testing::ProgramFixture {
    Q_OBJECT
  private:
    // The current directory belongs to the whole process, so init keeps the old one here and
    // cleanup puts it back.
    QString oldCwd_;

    QString Conf() const { return ConfPath(); }
    std::string Stored() const {
        IniSettings store(Conf().toStdString());
        return store.ReadString("System", "Keycust", "<none>");
    }
    // A failed QVERIFY returns from this helper only; the calling test goes on, though already
    // marked as failed. The file closes when f goes out of scope, so its bytes are out before the
    // program starts.
    void WriteKeys(const QString& path, const std::vector<KeyBinding>& bindings) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(KeyBindingList::Serialize(bindings)));
    }
    // Needs a started program, as it uses app_. It returns null on failure because QVERIFY cannot
    // be used in a function that returns a value, so callers check the result.
    DocumentView* OpenDocument() {
        QFile f(File("doc.txt"));
        if (!f.open(QIODevice::WriteOnly)) return nullptr;
        f.write("one\r\ntwo\r\n");
        f.close();
        DocumentWindow* frame = app_->OpenDocumentFile(File("doc.txt"));
        if (!frame) return nullptr;
        DocumentView* view = frame->View();
        app_->MainFrame()->activateWindow();
        // Qt matches window shortcuts in the active window only, so key presses sent before
        // activation could miss the accelerators.
        if (!QTest::qWaitForWindowActive(app_->MainFrame())) return nullptr;
        view->setFocus();
        return view;
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        oldCwd_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_->path()));
        // Answers OK without showing a box; a modal one would hold the test up with nobody to
        // click it.
        ui::SetMessageHook([](QWidget*, const QString&, ui::MessageKind) { return ui::kIdOk; });
    }
    void cleanup() {
        // Stopping comes before the hook is removed, so a message raised while closing is still
        // answered.
        Stop();
        ui::SetMessageHook({});
        QDir::setCurrent(oldCwd_);
    }

    void missingDefaultFileStartsEmptyAndIsRemembered() {
        Application& app = Start();
        QCOMPARE(app.KeyBindings().GetSize(), 0);
        QCOMPARE(app.CommandNames().GetSize(), 84);
        QVERIFY(app.MainFrame()->Commands().Handles(32828));
        const std::string expected = QDir::currentPath().toStdString() + "/quillory.key";
        QCOMPARE(app.KeyBindings().GetPath(), expected);
        Stop();
        QCOMPARE(Stored(), expected);
    }

    void storedFileLoadsAndItsKeysShowInTheDocumentMenu() {
        const QString keys = File("mine.key");
        // The arguments are key code, Alt, Shift, Ctrl and command: 112,0,0,1 is Ctrl+F1, and
        // 'W',1,1,0 is Alt+Shift+W.
        WriteKeys(keys, {KeyBinding(112, 0, 0, 1, kExclusive), KeyBinding('W', 1, 1, 0, 32784)});
        {
            IniSettings store(Conf().toStdString());
            store.WriteString("System", "Keycust", keys.toStdString());
        }
        Application& app = Start();
        QCOMPARE(app.KeyBindings().GetSize(), 2);
        MainWindow* main = app.MainFrame();
        QVERIFY(!MenuItem(main->menuBar(), kExclusive));  // menu 2 has no such item
        QVERIFY(OpenDocument());
        QCOMPARE(main->CurrentMenu(), 3);
        // Looked up only after the document is open, because opening it switches the bar from menu
        // 2 to menu 3.
        QAction* exclusive = MenuItem(main->menuBar(), kExclusive);
        QVERIFY(exclusive);
        // Qt shows the part after the tab as the shortcut column, so the key text must be the very
        // end of the item's text.
        QVERIFY2(exclusive->text().endsWith("\tCtrl+F1"), qPrintable(exclusive->text()));
        QAction* wrap = MenuItem(main->menuBar(), 32784);
        QVERIFY(wrap && wrap->text().endsWith("\tAlt+Shift+W"));
        Stop();
        QCOMPARE(QString::fromStdString(Stored()), keys);
    }

    void boundKeysRunTheirCommandsFromTheView() {
        WriteKeys(File("quillory.key"), {KeyBinding(112, 0, 0, 1, kExclusive),    // Ctrl+F1
                                         KeyBinding(113, 0, 0, 0, kExclusive),    // F2
                                         KeyBinding(45, 0, 1, 0, kExclusive),     // Shift+Insert
                                         KeyBinding(45, 0, 0, 1, kExclusive),     // Ctrl+Insert
                                         KeyBinding('E', 1, 0, 0, kExclusive)});  // Alt+E
        Application& app = Start();
        QCOMPARE(app.KeyBindings().GetSize(), 5);
        DocumentView* view = OpenDocument();
        QVERIFY(view);
        Document& doc = view->GetDocument();
        // The flag is 0 or 1, so 1 - before is its other state and the test doesn't depend on the
        // initial one.
        const int before = doc.Target().exclusive();

        QTest::keyClick(view, Qt::Key_F1, Qt::ControlModifier);
        QCOMPARE(int(doc.Target().exclusive()), 1 - before);
        // Modifiers must match exactly: Ctrl+Shift+F1 and plain F1 are not the bound Ctrl+F1, and
        // the flag stays as the first press left it.
        QTest::keyClick(view, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_F1);
        QTest::keyClick(view, Qt::Key_F2, Qt::ShiftModifier);  // only F2 is bound
        QCOMPARE(int(doc.Target().exclusive()), 1 - before);
        QTest::keyClick(view, Qt::Key_F2);
        QCOMPARE(int(doc.Target().exclusive()), before);
        // Alt+E is the edit menu's mnemonic too: the binding wins.
        QTest::keyClick(view, Qt::Key_E, Qt::AltModifier);
        QCOMPARE(int(doc.Target().exclusive()), 1 - before);

        // Accelerators come first: Ctrl+Insert copies, Shift+Insert pastes a new document.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        // Counted before the paste, so that exactly one new window can be shown afterwards.
        const qsizetype windows = app.MainFrame()->MdiArea()->subWindowList().size();
        QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(int(doc.Target().exclusive()), 1 - before);
        // The clipboard held "pasted" until now, so finding the document's text there proves that
        // the copy ran, while the unchanged flag proves that the binding didn't.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\r\ntwo\r\n"));
        QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(int(doc.Target().exclusive()), 1 - before);
        QCOMPARE(app.MainFrame()->MdiArea()->subWindowList().size(), windows + 1);
    }

    // The menu item opens the dialog over the main window; an assignment made there works at
    // the next key press and shows in the menu at once, even after Escape.
    void customizeMenuItemOpensTheDialog() {
        WriteKeys(File("quillory.key"), {KeyBinding(114, 0, 0, 0, 32784)});  // F3 -> 折り返し
        const QByteArray fileBefore = [&] {
            QFile f(File("quillory.key"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        Application& app = Start();
        DocumentView* view = OpenDocument();
        QVERIFY(view);
        MainWindow* main = app.MainFrame();
        QAction* item = MenuItem(main->menuBar(), 32828);
        QVERIFY(item);
        main->UpdateCommandUI();
        QVERIFY(item->isEnabled());
        QWidget* parent = nullptr;
        // The runner stands in for the dialog's modal loop: it works the widgets directly, then
        // returns Rejected as Escape would. For another kind of dialog, parent stays null and the
        // comparison below fails.
        auto old = ui::SetDialogRunner([&](QDialog& d) {
            auto* dlg = qobject_cast<KeyCustomizeDialog*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            parent = dlg->parentWidget();
            dlg->CtrlBox()->click();
            dlg->KeyList()->setCurrentRow(1);  // Ctrl+F2
            // The list has one row ahead of the command names, hence the + 1: a name at index 5 is
            // in row 6.
            dlg->CommandList()->setCurrentRow(app.CommandNames().IndexOf(kExclusive) + 1);
            return int(QDialog::Rejected);
        });
        item->trigger();
        // Restored before the checks, since a failing check returns at once and would leave a
        // runner that refers to dead locals.
        ui::SetDialogRunner(old);
        QCOMPARE(parent, static_cast<QWidget*>(main));
        QCOMPARE(app.KeyBindings().FindCommand(113, 0, 0, 1), kExclusive);
        QVERIFY(MenuItem(main->menuBar(), kExclusive)->text().endsWith("\tCtrl+F2"));
        Document& doc = view->GetDocument();
        const int before = doc.Target().exclusive();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F2, Qt::ControlModifier);
        QCOMPARE(int(doc.Target().exclusive()), 1 - before);
        // Cancelled: nothing written, and the next run has the file's bindings again.
        QFile f(File("quillory.key"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), fileBefore);
        Stop();
        Application& again = Start();
        QCOMPARE(again.KeyBindings().GetSize(), 1);
        // FindCommand gives 0 for a key without a binding, so the assignment lasted only as long
        // as the first run.
        QCOMPARE(again.KeyBindings().FindCommand(113, 0, 0, 1), 0u);
        QCOMPARE(again.KeyBindings().FindCommand(114, 0, 0, 0), 32784u);
    }
};

QTEST_MAIN(KeysAppTest)
#include "keys_app_test.moc"
