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
#include "ui/command_dispatch.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"
#include "ui/key_customize_dlg.h"
#include "ui/menu_key_text.h"
#include "ui/view.h"

using namespace quillory;

namespace {

constexpr std::uint32_t kExclusive = 32826;  // 排他選択: toggles a visible flag, no dialog

// Null means either that no menu in the bar holds the command or that the menu found has no action
// with that id; the tests read it as "not offered now". Only the direct actions of the menu
// FindMenu returns are searched.
QAction* MenuItem(QMenuBar* bar, std::uint32_t id) {
    QWidget* menu = FindMenu(bar, id);
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
        if (MenuCommandId(a) == id) return a;
    return nullptr;
}

}  // namespace

// Qt Test runs each private slot named as a test between init() and cleanup(), so a test begins
// with a new empty folder and no application. It then writes its files, calls Start(), and calls
// Stop() before it looks at what was stored.
class KeysAppTest : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CQuilloryApp> m_app;
    // The working directory belongs to the whole process, so cleanup() has to put it back.
    QString m_oldCwd;

    QString File(const QString& name) const { return m_dir->filePath(name); }
    QString Conf() const { return File("Quillory.conf"); }
    std::string Stored() const {
        CSettingsStore store(Conf().toStdString());
        return store.GetProfileString("System", "Keycust", "<none>");
    }
    // QVERIFY returns without a value when it fails, which is why this helper is void;
    // OpenDocument, which must return a pointer, signals failure with null. The QFile closes on
    // return, so the bytes are written out before Start() reads them.
    void WriteKeys(const QString& path, const std::vector<CKeycust>& bindings) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(CKeycustList::Serialize(bindings)));
    }
    // Stop() must come before a second Start(): the assignment builds the new application first
    // and destroys the old one only afterwards, so two would be alive at once.
    CQuilloryApp& Start(const QStringList& args = {}) {
        m_app =
            std::make_unique<CQuilloryApp>(std::make_unique<CSettingsStore>(Conf().toStdString()));
        m_app->InitInstance(args);
        return *m_app;
    }
    // Does nothing once the application is gone, so a test may stop it early and cleanup() can
    // still call this. The window closes first, then ExitInstance() runs, and only then is the
    // object destroyed.
    void Stop() {
        if (!m_app) return;
        m_app->MainFrame()->close();
        m_app->ExitInstance();
        m_app.reset();
    }
    // Needs Start() first. Null at any step means the document could not be shown or its window
    // did not become active, so callers check the result before sending keys.
    CQuilloryView* OpenDocument() {
        QFile f(File("doc.txt"));
        if (!f.open(QIODevice::WriteOnly)) return nullptr;
        f.write("one\r\ntwo\r\n");
        f.close();
        CQuilloryFrame* frame = m_app->OpenDocumentFile(File("doc.txt"));
        if (!frame) return nullptr;
        CQuilloryView* view = frame->View();
        m_app->MainFrame()->activateWindow();
        // Window shortcuts and keyboard focus work only in the active window, so the view gets the
        // focus after this wait.
        if (!QTest::qWaitForWindowActive(m_app->MainFrame())) return nullptr;
        view->setFocus();
        return view;
    }

  private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_oldCwd = QDir::currentPath();
        // A default key file is looked for in the working directory, so tests that write
        // "quillory.key" here need no settings entry for it.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        // Answers each message with OK at once; a real box would wait for a click that nobody
        // makes.
        ui::SetMessageHook([](QWidget*, const QString&, ui::MessageKind) { return ui::kIdOk; });
    }
    void cleanup() {
        // The application stops while the message hook is still set, so a message raised during
        // closing is answered too.
        Stop();
        ui::SetMessageHook({});
        QDir::setCurrent(m_oldCwd);
    }

    void missingDefaultFileStartsEmptyAndIsRemembered() {
        CQuilloryApp& app = Start();
        QCOMPARE(app.KeyBindings().GetSize(), 0);
        QCOMPARE(app.CommandNames().GetSize(), 78);
        QVERIFY(ui::HasCommandHandler(32828));
        // Taken from currentPath() and not from m_dir: if the temporary folder is reached through
        // a symbolic link, the two spellings can differ.
        const std::string expected = QDir::currentPath().toStdString() + "/quillory.key";
        QCOMPARE(app.KeyBindings().GetPath(), expected);
        Stop();
        QCOMPARE(Stored(), expected);
        // The handler table is reached through a free function and not through the application
        // object, so the entry has to be gone once the application has stopped.
        QVERIFY(!ui::HasCommandHandler(32828));
    }

    void storedFileLoadsAndItsKeysShowInTheDocumentMenu() {
        const QString keys = File("mine.key");
        // The arguments are key code, Alt, Shift, Ctrl and command. So (112, 0, 0, 1) is Ctrl+F1
        // and ('W', 1, 1, 0) is Alt+Shift+W, which the menu texts below confirm.
        WriteKeys(keys, {CKeycust(112, 0, 0, 1, kExclusive), CKeycust('W', 1, 1, 0, 32784)});
        {
            // The block destroys this store before the application opens its own on the same file.
            CSettingsStore store(Conf().toStdString());
            store.WriteProfileString("System", "Keycust", keys.toStdString());
        }
        CQuilloryApp& app = Start();
        QCOMPARE(app.KeyBindings().GetSize(), 2);
        CMainFrame* main = app.MainFrame();
        QVERIFY(!MenuItem(main->menuBar(), kExclusive));  // menu 2 has no such item
        QVERIFY(OpenDocument());
        QCOMPARE(main->CurrentMenu(), 3);
        QAction* exclusive = MenuItem(main->menuBar(), kExclusive);
        QVERIFY(exclusive);
        // Qt shows the part of a menu text after the tab in the shortcut column, so the binding is
        // looked for there.
        QVERIFY2(exclusive->text().endsWith("\tCtrl+F1"), qPrintable(exclusive->text()));
        QAction* wrap = MenuItem(main->menuBar(), 32784);
        QVERIFY(wrap && wrap->text().endsWith("\tAlt+Shift+W"));
        Stop();
        QCOMPARE(QString::fromStdString(Stored()), keys);
    }

    void boundKeysRunTheirCommandsFromTheView() {
        WriteKeys(File("quillory.key"), {CKeycust(112, 0, 0, 1, kExclusive),    // Ctrl+F1
                                         CKeycust(113, 0, 0, 0, kExclusive),    // F2
                                         CKeycust(45, 0, 1, 0, kExclusive),     // Shift+Insert
                                         CKeycust(45, 0, 0, 1, kExclusive),     // Ctrl+Insert
                                         CKeycust('E', 1, 0, 0, kExclusive)});  // Alt+E
        CQuilloryApp& app = Start();
        QCOMPARE(app.KeyBindings().GetSize(), 5);
        CQuilloryView* view = OpenDocument();
        QVERIFY(view);
        CQuilloryDoc& doc = view->GetDocument();
        // The flag is 0 or 1, so "1 - before" is the toggled state and "before" the original one;
        // each check below tells whether the last presses ran the command.
        const int before = doc.Target().exclusive();

        QTest::keyClick(view, Qt::Key_F1, Qt::ControlModifier);
        QCOMPARE(int(doc.Target().exclusive()), 1 - before);
        // Modifiers must match exactly. With Ctrl+F1 and plain F2 bound, neither Ctrl+Shift+F1,
        // plain F1 nor Shift+F2 may change the flag.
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
        const qsizetype windows = app.MainFrame()->MdiArea()->subWindowList().size();
        QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(int(doc.Target().exclusive()), 1 - before);
        // The whole document has replaced "pasted", although nothing was selected.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\r\ntwo\r\n"));
        QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(int(doc.Target().exclusive()), 1 - before);
        QCOMPARE(app.MainFrame()->MdiArea()->subWindowList().size(), windows + 1);
    }

    // The menu item opens the dialog over the main window; an assignment made there works at
    // the next key press and shows in the menu at once, even after Escape.
    void customizeMenuItemOpensTheDialog() {
        WriteKeys(File("quillory.key"), {CKeycust(114, 0, 0, 0, 32784)});  // F3 -> 折り返し
        // Read before the application starts, so the later comparison covers everything the run
        // could have written.
        const QByteArray fileBefore = [&] {
            QFile f(File("quillory.key"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        CQuilloryApp& app = Start();
        CQuilloryView* view = OpenDocument();
        QVERIFY(view);
        CMainFrame* main = app.MainFrame();
        QAction* item = MenuItem(main->menuBar(), 32828);
        QVERIFY(item);
        main->UpdateCommandUI();
        QVERIFY(item->isEnabled());
        QWidget* parent = nullptr;
        // Stands in for the modal loop: it works the controls and returns Rejected, as Escape
        // would. It captures locals by reference, so the old runner is put back right after the
        // trigger.
        auto old = ui::SetDialogRunner([&](QDialog& d) {
            auto* dlg = qobject_cast<CKeyCustomizeDlg*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            parent = dlg->parentWidget();
            // Ctrl is set first, so that the row chosen next stands for the key with Ctrl and not
            // for the plain key.
            dlg->CtrlBox()->click();
            dlg->KeyList()->setCurrentRow(1);  // Ctrl+F2
            // The command list has one row ahead of the names, so the name at index i is in row i
            // + 1.
            dlg->CommandList()->setCurrentRow(app.CommandNames().IndexOf(kExclusive) + 1);
            return int(QDialog::Rejected);
        });
        item->trigger();
        ui::SetDialogRunner(old);
        QCOMPARE(parent, static_cast<QWidget*>(main));
        QCOMPARE(app.KeyBindings().FindCommand(113, 0, 0, 1), kExclusive);
        QVERIFY(MenuItem(main->menuBar(), kExclusive)->text().endsWith("\tCtrl+F2"));
        CQuilloryDoc& doc = view->GetDocument();
        const int before = doc.Target().exclusive();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F2, Qt::ControlModifier);
        QCOMPARE(int(doc.Target().exclusive()), 1 - before);
        // Cancelled: nothing written, and the next run has the file's bindings again.
        QFile f(File("quillory.key"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), fileBefore);
        Stop();
        CQuilloryApp& again = Start();
        QCOMPARE(again.KeyBindings().GetSize(), 1);
        // FindCommand gives 0 for a chord with no binding; the Ctrl+F2 set in the dialog lived
        // only in the first run's memory.
        QCOMPARE(again.KeyBindings().FindCommand(113, 0, 0, 1), 0u);
        QCOMPARE(again.KeyBindings().FindCommand(114, 0, 0, 0), 32784u);
    }
};

// QTEST_MAIN supplies main() and the QApplication that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(KeysAppTest)
#include "keys_app_test.moc"
