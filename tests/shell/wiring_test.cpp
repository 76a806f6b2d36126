// The command set inside the running program: the menus the main window shows, the toolbar's
// states, commands sent through the main window reaching the document and repainting every
// view, the settings command, and the hooks other parts register.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <memory>

#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "ui/command_dispatch.h"
#include "ui/command_registry.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"
#include "ui/menus.h"
#include "ui/view.h"

using namespace quillory;
using namespace quillory::ui;

namespace {

// Counts the updates a document sends while the test has it registered next to the real views. The
// document is given its address, so it has to be removed again before it goes out of scope.
struct CountingView : DocumentObserver {
    int updates = 0;
    void OnDocumentUpdate(DocumentObserver*) override { ++updates; }
};

QStringList Titles(const std::vector<QMenu*>& menus) {
    QStringList out;
    for (QMenu* m : menus) out << m->title();
    return out;
}

// Searches depth first in menu order and returns the first match, or null when the menu has no
// such command. An action that opens a submenu is only descended into; its own id is not compared.
QAction* FindAction(QMenu* menu, std::uint16_t id) {
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            // Only a hit ends the search here. A null from one submenu lets the loop go on to the
            // entries after it.
            if (QAction* found = FindAction(a->menu(), id)) return found;
        } else if (ActionCommandId(a) == id) {
            return a;
        }
    }
    return nullptr;
}

}  // namespace

// Each test gets a new temporary directory from init() and starts its own Application through
// Start(), so settings and documents do not carry over between tests. app_ is declared after dir_
// and is therefore destroyed before the directory that holds its files.
class WiringTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Application> app_;
    QStringList messages_;
    MessageHook previousHook_;

    // The settings file lies in the new temporary directory, so a test begins without stored
    // settings. The empty list passed on means no document window is opened.
    Application& Start() {
        app_ = std::make_unique<Application>(std::make_unique<IniSettings>(
            dir_->filePath(QStringLiteral("Quillory.conf")).toStdString()));
        app_->Start({});
        return *app_;
    }
    // Needs Start() first, since it goes through app_. The file name is fixed, so a second call in
    // one test would overwrite the first file. Returns null when the file cannot be created.
    DocumentWindow* Open(const QByteArray& bytes) {
        const QString path = dir_->filePath(QStringLiteral("doc.txt"));
        QFile f(path);
        // Without the Text flag the bytes reach the disk unchanged, so "\r\n" stays "\r\n" on
        // every platform.
        if (!f.open(QIODevice::WriteOnly)) return nullptr;
        f.write(bytes);
        // Closing flushes the bytes before the application reads the file.
        f.close();
        return app_->OpenDocumentFile(path);
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        messages_.clear();
        // Messages are recorded and answered with OK instead of opening a modal box, which would
        // block the test run.
        SetMessageHook([this](QWidget*, const QString& text, MessageKind) {
            messages_ << text;
            return kIdOk;
        });
    }
    // Qt Test calls this after a failed test too, and app_ may still be null then. The window
    // closes first, then the application shuts down and is destroyed. The message hook is cleared
    // last, so a message raised while closing is still answered without a box.
    void cleanup() {
        if (app_) {
            app_->MainFrame()->close();
            app_->Shutdown();
            app_.reset();
        }
        SetMessageHook({});
        SetDialogRunner({});
    }

    void menusFollowTheTable() {
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        QCOMPARE(Titles(main->Menu2()),
                 (QStringList{"ﾌｧｲﾙ(&F)", "編集(&E)", "表示(&V)", "ｵﾌﾟｼｮﾝ(&O)", "ﾍﾙﾌﾟ(&H)"}));
        QCOMPARE(Titles(main->Menu3()),
                 (QStringList{"ﾌｧｲﾙ(&F)", "編集(&E)", "整形(&F)", "変換(&C)", "表示(&V)",
                              "ｵﾌﾟｼｮﾝ(&O)", "ｳｨﾝﾄﾞｳ(&W)", "ﾍﾙﾌﾟ(&H)"}));
        // This compares pointers: the format menu must be the very object in the list, not another
        // menu with the same title.
        QCOMPARE(main->FormatMenu(), main->Menu3().at(kFormatMenuIndex));
        // Every item shows its table caption, shortcut and prompt.
        int items = 0;
        for (const auto* menus : {&main->Menu2(), &main->Menu3()})
            for (QMenu* m : *menus)
                for (const Command& c : Commands())
                    if (QAction* a = FindAction(m, c.id)) {
                        // An item's text is its caption, a tab and its shortcut. Without a tab the
                        // second part is empty, so such a command must have an empty key sequence.
                        QCOMPARE(a->text().section('\t', 0, 0), QString::fromUtf8(c.caption));
                        QCOMPARE(a->text().section('\t', 1),
                                 KeySequenceFor(c.shortcuts[0]).toString());
                        // A command without a prompt must have an empty status tip.
                        QCOMPARE(a->statusTip(), c.prompt ? QString::fromUtf8(c.prompt) : "");
                        ++items;
                    }
        // Adds one for each table entry that is a command, over both menu kinds. If an entry were
        // missing from its menu, or had no matching command, the items found above would be fewer
        // than those listed.
        int listed = 0;
        for (MenuKind kind : {MenuKind::NoDocument, MenuKind::Document})
            for (const MenuEntry& e : MenuEntries(kind)) listed += e.kind == MenuEntryKind::Item;
        QCOMPARE(items, listed);
    }

    void toolbarFollowsTheDocumentWindows() {
        Application& app = Start();
        auto* bar = app.MainFrame()->findChild<QToolBar*>(QStringLiteral("toolBar"));
        QVERIFY(bar);
        // actions() returns separators as well as buttons, so the number covers both.
        QCOMPARE(bar->actions().size(), 25);
        // Gives false for a disabled button and also for an id the toolbar lacks. The same five
        // ids are therefore tested again after a document opens, which proves that they are there.
        auto enabled = [bar](std::uint16_t id) {
            for (QAction* a : bar->actions())
                if (ActionCommandId(a) == id) return a->isEnabled();
            return false;
        };
        QVERIFY(enabled(ID_FILE_OPEN));
        QVERIFY(enabled(ID_EDIT_PASTE));
        QVERIFY(enabled(ID_HELP_INDEX));
        for (std::uint16_t id : {ID_FILE_SAVE, ID_EDIT_COPY, ID_EDIT_TARGET_LINES, ID_FORMAT_WRAP,
                                 ID_FORMAT_TRIM_TRAILING})
            QVERIFY2(!enabled(id), qPrintable(QString::number(id)));
        // Resting on a button shows its prompt in the status bar.
        for (QAction* a : bar->actions())
            if (ActionCommandId(a) == ID_FILE_OPEN) a->showStatusText(bar->widgetForAction(a));
        // showStatusText sends the button the status tip event that hovering would cause, so no
        // mouse movement is needed. The event passes up through the parents to the main window.
        QCOMPARE(app.MainFrame()->statusBar()->currentMessage(),
                 QStringLiteral("保存されているﾌｧｲﾙを開く"));
        QVERIFY(Open("a\r\n"));
        for (std::uint16_t id : {ID_FILE_SAVE, ID_EDIT_COPY, ID_EDIT_TARGET_LINES, ID_FORMAT_WRAP,
                                 ID_FORMAT_TRIM_TRAILING})
            QVERIFY2(enabled(id), qPrintable(QString::number(id)));
    }

    void commandsReachTheDocumentAndRepaintEveryView() {
        Application& app = Start();
        // With this at 0 the trim command runs without asking, which the check for empty messages_
        // confirms later.
        app.Profile().WriteInt("System", "Verify", 0);
        DocumentWindow* frame = Open("  a\r\n b \r\n");
        QVERIFY(frame);
        MainWindow* main = app.MainFrame();
        Document& doc = frame->GetDocument();
        // Opens a second window on the same document, so a command has more than one view to
        // repaint.
        QVERIFY(main->OnCommand(ID_WINDOW_NEW));
        CountingView probe;
        doc.AddView(&probe);
        QVERIFY(main->OnCommand(ID_FORMAT_TRIM_LEADING));
        // Only leading blanks go: "  a" becomes "a", and " b " becomes "b " with its trailing
        // blank kept. Two lines change, yet the probe must see a single update for the whole
        // command.
        QCOMPARE(std::string(doc.GetLine(0)), std::string("a"));
        QCOMPARE(std::string(doc.GetLine(1)), std::string("b "));
        QCOMPARE(probe.updates, 1);
        QCOMPARE(doc.GetViews().size(), std::size_t(3));  // both windows and the probe
        doc.RemoveView(&probe);

        // Undo and the exclusive mark follow the document when the edit menu opens.
        QMenu* edit = main->Menu3().at(1);
        QAction* undo = FindAction(edit, ID_EDIT_UNDO);
        QAction* exclusive = FindAction(edit, ID_EDIT_EXCLUSIVE);
        // Emitting the signal runs what opening the menu would run, without a popup.
        emit edit->aboutToShow();
        QVERIFY(undo->isEnabled());
        QVERIFY(!exclusive->isChecked());
        // One undo takes back the trim on both lines and uses up the history, so the item must be
        // disabled at the next opening.
        QVERIFY(main->OnCommand(ID_EDIT_UNDO));
        QVERIFY(main->OnCommand(ID_EDIT_EXCLUSIVE));
        emit edit->aboutToShow();
        QVERIFY(!undo->isEnabled());
        QVERIFY(exclusive->isChecked());
        QCOMPARE(std::string(doc.GetLine(0)), std::string("  a"));
        QVERIFY(messages_.isEmpty());

        // With "Verify" on, the question goes through the window's message box.
        app.Profile().WriteInt("System", "Verify", 1);
        QVERIFY(main->OnCommand(ID_FORMAT_DELETE_LINES));
        QCOMPARE(messages_, QStringList{QStringLiteral("処理対象行を削除します")});
    }

    void parameterDialogsCentreOverTheMainWindow() {
        Application& app = Start();
        DocumentWindow* frame = Open("abc\r\n");
        QPoint pos, expected;
        QWidget* parent = nullptr;
        // Runs in place of the dialog's modal loop. The positions are taken here, while the dialog
        // is shown and has its real frame size. For example, an owner 800 wide and a dialog 300
        // wide give an offset of (800 - 300) / 2 = 250.
        SetDialogRunner([&](QDialog& dlg) {
            dlg.show();
            QWidget* owner = app.MainFrame();
            parent = dlg.parentWidget();
            const QPoint origin = owner->mapToGlobal(QPoint(0, 0));
            const QSize own = dlg.frameGeometry().size();
            expected = origin + QPoint((owner->width() - own.width()) / 2,
                                       (owner->height() - own.height()) / 2);
            pos = dlg.frameGeometry().topLeft();
            dlg.reject();
            return dlg.result();
        });
        // The command goes to the view, yet the dialog's parent must be the main window. The
        // result is true although the dialog was rejected, so it tells that the command was
        // handled, not that text was cut.
        QVERIFY(frame->View()->OnCommand(ID_FORMAT_CUT));
        QCOMPARE(parent, static_cast<QWidget*>(app.MainFrame()));
        QCOMPARE(pos, expected);
    }

    void settingsCommand() {
        Application& app = Start();
        SetDialogRunner([](QDialog& dlg) {
            dlg.show();
            // The controls are found by object names that are numbers. The chosen list index, 2,
            // is also the value expected in the settings.
            dlg.findChild<QComboBox*>(QStringLiteral("118"))->setCurrentIndex(2);
            dlg.findChild<QPushButton*>(QStringLiteral("1"))->click();
            return dlg.result();
        });
        QVERIFY(app.MainFrame()->OnCommand(ID_OPTIONS_SETTINGS));
        // The 9 is a fallback that differs from both expected values, so a setting that was never
        // stored would fail the comparison.
        QCOMPARE(app.Profile().ReadInt("System", "CrLf", 9), 2);
        QCOMPARE(app.Profile().ReadInt("System", "Verify", 9), 1);
    }

    // The items' states are refreshed after a change they depend on, never by polling after
    // each command.
    void statesFollowOneChangeNotification() {
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        QVERIFY(Open("a \r\n"));
        QAction* undo = FindAction(main->Menu3().at(1), ID_EDIT_UNDO);
        QVERIFY(undo);
        QVERIFY(!undo->isEnabled());
        QVERIFY(main->OnCommand(ID_FORMAT_TRIM_TRAILING));  // a document change
        // The edit menu was not opened here, so the change itself must have refreshed the item.
        QVERIFY(undo->isEnabled());

        // A command that changes nothing they depend on leaves them as they are.
        undo->setEnabled(false);
        // Undo is really available, so the false set by hand is a marker: any refresh would turn
        // it back to true. It must survive this command.
        QVERIFY(main->OnCommand(ID_WINDOW_CASCADE));
        QVERIFY(!undo->isEnabled());
        // The clipboard and the bars are such changes.
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        // No event loop runs in between, so the refresh has to happen during setText itself.
        QVERIFY(undo->isEnabled());
        undo->setEnabled(false);
        QVERIFY(main->OnCommand(ID_VIEW_STATUS_BAR));
        QVERIFY(undo->isEnabled());
        undo->setEnabled(false);
        QVERIFY(main->OnCommand(ID_VIEW_TOOLBAR));
        QVERIFY(undo->isEnabled());
    }

    // Both hooks are added before a document window exists, and the print hook must still serve a
    // window opened later. Each keeps a copy of its context so that it can be checked after the
    // command returns.
    void hooksGetTheirContext() {
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        CommandContext printed, setup;
        int prints = 0, setups = 0;
        main->Commands().Add(ID_FILE_PRINT, [&](const CommandContext& c) {
            printed = c;
            ++prints;
        });
        main->Commands().Add(ID_FILE_PRINT_SETUP, [&](const CommandContext& c) {
            setup = c;
            ++setups;
        });
        // Without a document window the view's hook is not reached; the application's is.
        main->OnCommand(ID_FILE_PRINT);
        QCOMPARE(prints, 0);
        QVERIFY(main->OnCommand(ID_FILE_PRINT_SETUP));
        QCOMPARE(setups, 1);
        QVERIFY(!setup.doc);
        QCOMPARE(setup.parent, static_cast<QWidget*>(main));

        DocumentWindow* frame = Open("x\r\n");
        QVERIFY(main->OnCommand(ID_FILE_PRINT));
        QCOMPARE(prints, 1);
        QCOMPARE(printed.doc, &frame->GetDocument());
        QCOMPARE(printed.view, static_cast<QWidget*>(frame->View()));
        // The same hook that got no document before now gets the open one, so the context is made
        // up anew for each command.
        QVERIFY(main->OnCommand(ID_FILE_PRINT_SETUP));
        QCOMPARE(setup.doc, &frame->GetDocument());
    }

    void acceleratorsScrollTheView() {
        Application& app = Start();
        QByteArray bytes;
        // Enough lines to overfill the window, so the scroll bar has room for both steps below.
        for (int i = 0; i < 200; ++i) bytes += "x\r\n";
        DocumentWindow* frame = Open(bytes);
        MainWindow* main = app.MainFrame();
        QApplication::setActiveWindow(main);
        frame->View()->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QScrollBar* vs = frame->View()->verticalScrollBar();
        QCOMPARE(vs->value(), 0);
        // The key goes to the top-level window instead of the view, so it takes the route of a
        // real key press, shortcuts included.
        QTest::keyClick(main->windowHandle(), Qt::Key_Down);
        QCOMPARE(vs->value(), frame->View()->CharHeight());
        QTest::keyClick(main->windowHandle(), Qt::Key_PageDown);
        // Down moved one line and Page Down adds ten, counted in pixels: with a line height of 16
        // the bar goes from 0 to 16 and then to 176.
        QCOMPARE(vs->value(), 11 * frame->View()->CharHeight());
    }
};

// Creates the QApplication that widgets need, then runs the private slots. The class is defined in
// a .cpp file, so its moc output has to be included below.
QTEST_MAIN(WiringTest)
#include "wiring_test.moc"
