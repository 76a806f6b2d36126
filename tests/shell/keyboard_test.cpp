// The keyboard in the running window, offscreen: the two menus that share the mnemonic F
// (ﾌｧｲﾙ and 整形) and the desktop's usual shortcuts, with a user's binding of the same key.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "keys/keycust.h"
#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"
#include "ui/menus.h"
#include "ui/view.h"

using namespace quillory;

namespace {

// QTest delivers a key to the widget it is given, so the receiver has to be worked out here. An
// open popup comes first because it holds the keyboard while shown, then the focus widget, then
// the caller's fallback.
QWidget* KeyTarget(QWidget* fallback) {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return fallback;
}

// Presses the keys of `keys` ("Alt+F F Esc Return Alt") where the keyboard is at each step;
// "+F" is F pressed while Alt is still held from the key before.
void Press(const QString& keys, QWidget* fallback) {
    for (const QString& k : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Looked up again for every key, since the key before may have opened or closed a menu.
        QWidget* to = KeyTarget(fallback);
        // QTest::keyClick with a modifier also sends a press and a release of Alt itself. Here the
        // letter's events are sent directly with the Alt flag set, so the menu sees no new Alt
        // key.
        if (k.startsWith(QLatin1Char('+'))) {
            const QString text = k.back().toLower();
            // The code of a capital letter equals its Qt key value ('F' is 70, as is Qt::Key_F),
            // so the letter in the sequence has to be a capital.
            const auto key = static_cast<int>(k.back().unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier, text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::AltModifier, text);
            QCoreApplication::sendEvent(to, &press);
            QCoreApplication::sendEvent(to, &release);
        } else if (k == QLatin1String("Alt"))
            QTest::keyClick(to, Qt::Key_Alt);
        else if (k == QLatin1String("Esc"))
            QTest::keyClick(to, Qt::Key_Escape);
        else if (k == QLatin1String("Return"))
            QTest::keyClick(to, Qt::Key_Return);
        else if (k.startsWith(QLatin1String("Alt+")))
            QTest::keyClick(to, k.back().toLower().toLatin1(), Qt::AltModifier);
        else
            QTest::keyClick(to, k.back().toLower().toLatin1());
    }
}

// The top-level menu open now, or the one the bar highlights, by its plain title.
QString OpenMenuTitle() {
    // An entry that is merely highlighted on the bar gives an empty string here; Highlighted
    // reports that state. The tests use the two together to tell an open menu from an active bar.
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return m ? m->title() : QString();
}

QString Highlighted(QMenuBar* bar) {
    return bar->activeAction() ? bar->activeAction()->text() : QString();
}

}  // namespace

// QtTest runs init before and cleanup after each test slot, and again for each data row. A test
// starts the program, usually opens a document, sends keys and then compares what the hooks and
// menu connections recorded in ran_, opened_ and dialogs_.
class KeyboardTest : public QObject {
    Q_OBJECT

  private:
    // Declared before app_, so the program is destroyed before the directory that holds its files.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Application> app_;
    // Filled only after RecordMenuCommands has been called for the current menu bar.
    std::vector<std::uint16_t> ran_;  // commands run from the menus
    int opened_ = 0;
    QStringList dialogs_;  // the classes of the modal dialogs shown

    QString File(const QString& name) const { return dir_->filePath(name); }

    // The program on the test's settings, with `bindings` in its key-definition file.
    MainWindow* Start(const std::vector<KeyBinding>& bindings = {}) {
        // The order matters: the key file is written first, then the settings file that points to
        // it, and only then is the Application created. Returns null when the key file cannot be
        // written.
        const QString keys = File("test.key");
        QFile f(keys);
        if (!f.open(QIODevice::WriteOnly)) return nullptr;
        f.write(QByteArray::fromStdString(KeyBindingList::Serialize(bindings)));
        f.close();
        {
            // The inner block ends this store's life before the Application opens the same file
            // through a store of its own.
            IniSettings store(File("Quillory.conf").toStdString());
            store.WriteString("System", "Keycust", keys.toStdString());
        }
        DocumentWindow::g_showCmd = 1;
        app_ = std::make_unique<Application>(
            std::make_unique<IniSettings>(File("Quillory.conf").toStdString()));
        app_->Start({});
        return app_->MainFrame();
    }
    void Stop() {
        // Makes a second call harmless: a test may stop the program itself, and cleanup calls Stop
        // again.
        if (!app_) return;
        app_->MainFrame()->close();
        app_->Shutdown();
        app_.reset();
    }
    DocumentView* OpenDocument(const QByteArray& bytes = "  one\r\ntwo\r\n") {
        // The default text starts with two blanks, so trimming leading blanks makes a visible
        // change, from "  one" to "one". Returns null if the file, the window or its activation
        // fails, and callers check for that.
        QFile f(File("doc.txt"));
        if (!f.open(QIODevice::WriteOnly)) return nullptr;
        f.write(bytes);
        // Closed before the program opens it, so that the buffered bytes are on disk.
        f.close();
        DocumentWindow* frame = app_->OpenDocumentFile(File("doc.txt"));
        if (!frame) return nullptr;
        MainWindow* main = app_->MainFrame();
        main->activateWindow();
        // Qt reports a focus widget only while one of the program's windows is active. Without
        // this wait KeyTarget could fall back to the wrong widget and the focus checks would fail.
        if (!QTest::qWaitForWindowActive(main)) return nullptr;
        frame->View()->setFocus();
        return frame->View();
    }
    // Every item chosen in a menu of the bar shown now is recorded in ran_.
    void RecordMenuCommands(QMenuBar* bar) {
        // The connections belong to the menus of this one window, so they have to be made again
        // after a new Start.
        for (QAction* top : bar->actions())
            if (QMenu* m = top->menu())
                connect(m, &QMenu::triggered, this,
                        [this](QAction* a) { ran_.push_back(ui::ActionCommandId(a)); });
    }

  private slots:
    void init() {
        // A new directory for each run keeps settings and key bindings from leaking into the next
        // one.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        ran_.clear();
        opened_ = 0;
        dialogs_.clear();
        ui::SetMessageHook([](QWidget*, const QString&, ui::MessageKind) { return ui::kIdOk; });
        // A parameter dialog the keys should not have reached is cancelled, not waited for.
        ui::SetDialogRunner([this](QDialog& d) {
            // The class name is kept so that a test can tell which dialog a key reached, as the
            // Ctrl+P case does with "QPrintDialog".
            dialogs_ << QString::fromLatin1(d.metaObject()->className());
            return int(QDialog::Rejected);
        });
        Application::g_openFileNameHook = [this] {
            ++opened_;
            return QString();  // the dialog cancelled
        };
    }
    void cleanup() {
        // Stops the program while the hooks are still set, so a box or dialog raised during
        // closing is answered too. The hooks are cleared afterwards because they are global and
        // two of them capture this object.
        Stop();
        Application::g_openFileNameHook = nullptr;
        ui::SetDialogRunner({});
        ui::SetMessageHook({});
    }

    // Each fresh Alt+F opens ﾌｧｲﾙ with its first item highlighted, and closing it gives the
    // keyboard back to the view.
    void freshAltFAlwaysOpensTheFileMenu() {
        MainWindow* main = Start();
        DocumentView* view = OpenDocument();
        QVERIFY(view);
        QMenuBar* bar = main->menuBar();
        // Repeated because two menus share the letter: if the bar remembered its last choice, a
        // later Alt+F would land on 整形 instead.
        for (int i = 0; i < 4; ++i) {
            Press("Alt+F", view);
            QCOMPARE(OpenMenuTitle(), QString::fromUtf8("ﾌｧｲﾙ(&F)"));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QCOMPARE(ui::ActionCommandId(menu->activeAction()), ui::ID_FILE_OPEN);
            // The first Esc closes the menu and leaves the bar active; the second leaves the bar
            // and gives the focus back to the view.
            Press("Esc Esc", view);
            QCOMPARE(OpenMenuTitle(), QString());
            QCOMPARE(Highlighted(bar), QString());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        }
        // Also after the bar was activated by Alt alone, and after Alt closed an open menu.
        for (const char* keys : {"Alt Alt+F", "Alt+F Esc Alt+F", "Alt+F Alt+F"}) {
            // The last sequence presses Alt+F with the menu already open, where Alt closes it, and
            // the menu must still be open on ﾌｧｲﾙ at the end.
            Press(keys, view);
            QVERIFY2(OpenMenuTitle() == QString::fromUtf8("ﾌｧｲﾙ(&F)"), keys);
            Press("Esc Esc", view);
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
    }

    // What the letters after the mnemonic run; each sequence twice in a row, as the old
    // alternation showed only at every second press.
    void lettersAfterTheMnemonic_data() {
        // The columns are the key sequence, the command expected from the menus, and how often one
        // pass asks for a file name.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("opens");
        QTest::newRow("Alt+F F: ﾌｧｲﾙ's own F") << "Alt+F F" << int(ui::ID_FILE_REVERT) << 0;
        QTest::newRow("Alt+F +F: Alt held") << "Alt+F +F" << int(ui::ID_FILE_REVERT) << 0;
        QTest::newRow("Alt+F O: 開く") << "Alt+F O" << int(ui::ID_FILE_OPEN) << 1;
        QTest::newRow("Alt F F: Alt alone, then F opens ﾌｧｲﾙ")
            << "Alt F F" << int(ui::ID_FILE_REVERT) << 0;
        // Alt+F opens ﾌｧｲﾙ and Esc closes it with the bar still active. F then moves the highlight
        // to 整形, Return opens that menu, and the last F chooses its item for trimming leading
        // blanks.
        QTest::newRow("Alt+F Esc F Return: F again moves on to 整形")
            << "Alt+F Esc F Return F" << int(ui::ID_FORMAT_TRIM_LEADING) << 0;
        // One more F than in the row before moves the highlight back to ﾌｧｲﾙ, so the same final
        // letter now runs that menu's command.
        QTest::newRow("Alt+F Esc F F Return: and back to ﾌｧｲﾙ")
            << "Alt+F Esc F F Return F" << int(ui::ID_FILE_REVERT) << 0;
        QTest::newRow("Alt+E: a letter of its own opens its menu")
            << "Alt+E A" << int(ui::ID_EDIT_SELECT_ALL_LINES) << 0;
        QTest::newRow("Alt E: also from the active bar")
            << "Alt E A" << int(ui::ID_EDIT_SELECT_ALL_LINES) << 0;
    }
    void lettersAfterTheMnemonic() {
        QFETCH(QString, keys);
        QFETCH(int, command);
        QFETCH(int, opens);
        MainWindow* main = Start();
        DocumentView* view = OpenDocument();
        QVERIFY(view);
        RecordMenuCommands(main->menuBar());
        for (int round = 1; round <= 2; ++round) {
            Press(keys, view);
            QCOMPARE(OpenMenuTitle(), QString());
            // One command per pass: the total must equal the round number, so a sequence that ran
            // nothing, or ran two commands, fails here.
            QCOMPARE(ran_.size(), std::size_t(round));
            QCOMPARE(int(ran_.back()), command);
            // For the row with O the count is 1 after the first pass and 2 after the second; for
            // the other rows it stays 0.
            QCOMPARE(opened_, opens * round);
            // The second pass must start from the view, whatever the command did to the focus.
            view->setFocus();
        }
    }

    // With the bar active and no menu open, each F moves the highlight between the two menus
    // without opening either.
    void sharedLetterOnTheActiveBarOnlyHighlights() {
        MainWindow* main = Start();
        DocumentView* view = OpenDocument();
        QVERIFY(view);
        QMenuBar* bar = main->menuBar();
        // Sets up the state under test: the menu is closed again, but the bar stays active with
        // ﾌｧｲﾙ highlighted.
        Press("Alt+F Esc", view);
        QCOMPARE(OpenMenuTitle(), QString());
        QCOMPARE(Highlighted(bar), QString::fromUtf8("ﾌｧｲﾙ(&F)"));
        // Starting from ﾌｧｲﾙ, three presses must give 整形, ﾌｧｲﾙ and 整形, so the highlight also wraps
        // around.
        const char* expected[] = {"整形(&F)", "ﾌｧｲﾙ(&F)", "整形(&F)"};
        for (const char* title : expected) {
            Press("F", view);
            QCOMPARE(OpenMenuTitle(), QString());
            QCOMPARE(Highlighted(bar), QString::fromUtf8(title));
        }
        // Return opens whichever menu is highlighted, here 整形 after the third press.
        Press("Return", view);
        QCOMPARE(OpenMenuTitle(), QString::fromUtf8("整形(&F)"));
        Press("Esc Esc", view);
        QCOMPARE(Highlighted(bar), QString());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        // A new visit starts again from ﾌｧｲﾙ.
        Press("Alt F", view);
        QCOMPARE(OpenMenuTitle(), QString::fromUtf8("ﾌｧｲﾙ(&F)"));
    }

    // Each desktop shortcut, pressed in the view, runs its command.
    void shortcutsRunTheirCommands() {
        // `ran` is tested before the key as well as after it. It must be false the first time, so
        // a case whose effect already holds needs a `before` step that undoes it.
        struct Case {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            std::function<void(DocumentView*)> before;
            std::function<bool(DocumentView*)> ran;
        };
        QClipboard* clipboard = QGuiApplication::clipboard();
        auto trimmed = [this](DocumentView*) {
            app_->MainFrame()->OnCommand(ui::ID_FORMAT_TRIM_LEADING);
        };
        // One document window is open at the start of a case. Ctrl+V is expected to make it two,
        // since pasting opens a new document, and Ctrl+W to leave none.
        auto windows = [this] { return app_->MainFrame()->MdiArea()->subWindowList().size(); };
        // Halfway down and fully to the right: neither end of the document, so both Home and End
        // have to move the view.
        auto scrolled = [](DocumentView* v) {
            v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum() / 2);
            v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->maximum());
        };
        auto at = [](DocumentView* v, bool top) {
            const QScrollBar* vs = v->verticalScrollBar();
            // Without the check for a positive maximum, a text that fits the window would count as
            // top and bottom at once. Both keys must also return to the left edge.
            return vs->maximum() > 0 && v->horizontalScrollBar()->value() == 0 &&
                   vs->value() == (top ? 0 : vs->maximum());
        };
        const std::vector<Case> cases = {
            {"Ctrl+O 開く",
             Qt::Key_O,
             Qt::ControlModifier,
             {},
             [this](auto*) { return opened_ == 1; }},
            {"Ctrl+S 上書き保存", Qt::Key_S, Qt::ControlModifier, trimmed,
             [this](DocumentView* v) {
                 QFile f(File("doc.txt"));
                 // Checks the bytes on disk as well as the modified flag, so clearing the flag
                 // without writing would not pass.
                 return !v->GetDocument().IsModified() && f.open(QIODevice::ReadOnly) &&
                        f.readAll().startsWith("line 1\r\n");
             }},
            {"Ctrl+P 印刷",
             Qt::Key_P,
             Qt::ControlModifier,
             {},
             [this](auto*) { return dialogs_ == QStringList{"QPrintDialog"}; }},
            {"Ctrl+Z アンドゥ", Qt::Key_Z, Qt::ControlModifier, trimmed,
             [](DocumentView* v) { return v->GetDocument().GetLine(0) == "  line 1"; }},
            {"Ctrl+C コピー", Qt::Key_C, Qt::ControlModifier,
             [clipboard](DocumentView* v) {
                 Document& d = v->GetDocument();
                 // Copying works on the target lines, so with the range 2 to 2 the clipboard must
                 // hold exactly the second line with its line end. The text "before" put there
                 // next keeps the first check from passing on leftovers.
                 d.SetTarget(d.Target().WithRange(2, 2));
                 clipboard->setText(QStringLiteral("before"));
             },
             [clipboard](auto*) { return clipboard->text() == QStringLiteral("  line 2\r\n"); }},
            {"Ctrl+V 貼り付け", Qt::Key_V, Qt::ControlModifier,
             [clipboard](auto*) { clipboard->setText(QStringLiteral("pasted")); },
             [windows](auto*) { return windows() == 2; }},
            {"Ctrl+A 全て選択", Qt::Key_A, Qt::ControlModifier,
             [](DocumentView* v) {
                 Document& d = v->GetDocument();
                 d.SetTarget(d.Target().WithRange(3, 4));
             },
             [](DocumentView* v) {
                 const TargetLines& t = v->GetDocument().Target();
                 return t.start() == 1 && t.end() >= 200;
             }},
            {"Ctrl+W 閉じる",
             Qt::Key_W,
             Qt::ControlModifier,
             {},
             [windows](auto*) { return windows() == 0; }},
            {"Ctrl+Q 終了",
             Qt::Key_Q,
             Qt::ControlModifier,
             {},
             [this](auto*) { return !app_->MainFrame()->isVisible(); }},
            {"Home: the first line", Qt::Key_Home, Qt::NoModifier, scrolled,
             [at](DocumentView* v) { return at(v, true); }},
            {"Ctrl+Home: the same", Qt::Key_Home, Qt::ControlModifier, scrolled,
             [at](DocumentView* v) { return at(v, true); }},
            {"End: the END line", Qt::Key_End, Qt::NoModifier, scrolled,
             [at](DocumentView* v) { return at(v, false); }},
            {"Ctrl+End: the same", Qt::Key_End, Qt::ControlModifier, scrolled,
             [at](DocumentView* v) { return at(v, false); }},
            {"F1 目次",
             Qt::Key_F1,
             Qt::NoModifier,
             {},
             [this](auto*) { return app_->MainFrame()->HelpWindow() != nullptr; }},
        };
        QByteArray lines;
        // Adds 200 numbered lines, enough to scroll vertically; the wide line after them makes
        // 201.
        for (int i = 1; i <= 200; ++i) lines += "  line " + QByteArray::number(i) + "\r\n";
        lines += QByteArray(300, 'x') + "\r\n";  // wide enough to scroll sideways
        for (const Case& c : cases) {
            // Every case gets a program of its own, because Ctrl+W and Ctrl+Q leave nothing for
            // the next one to use.
            Start();
            DocumentView* view = OpenDocument(lines);
            QVERIFY2(view, c.name);
            if (c.before) c.before(view);
            QVERIFY2(!c.ran(view), c.name);  // not already so
            QTest::keyClick(view, c.key, c.mods);
            QVERIFY2(c.ran(view), c.name);
            // Ends this program before the next pass creates another. If a check above fails and
            // leaves the function early, cleanup stops it instead.
            Stop();
            // init does not run between the cases of this loop, so the records are reset by hand.
            opened_ = 0;
            dialogs_.clear();
        }
    }

    // With no document window the main window still takes them.
    void shortcutsWithoutADocument() {
        MainWindow* main = Start();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        // Gives Ctrl+V some text to paste, whatever an earlier test left on the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(opened_, 1);
        QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);  // nothing to save: nothing
        QTest::keyClick(main, Qt::Key_V, Qt::ControlModifier);
        // The pasted text makes the single window. A count of one also shows that Ctrl+O,
        // cancelled by the hook, and Ctrl+S opened none.
        QCOMPARE(main->MdiArea()->subWindowList().size(), 1);
    }

    // A key the user's key-definition file binds runs the binding, in the view; the menus show
    // the key at the bound command and no longer at the shortcut's.
    void aBindingOfTheSameKeyWins() {
        // This command switches a flag of the target, so its effect can be read back after each
        // key without touching the text.
        constexpr std::uint16_t kExclusive = ui::ID_EDIT_EXCLUSIVE;
        MainWindow* main = Start({KeyBinding('O', 0, 0, 1, kExclusive),  // Ctrl+O
                                  KeyBinding(36, 0, 0, 0, kExclusive),   // Home
                                  KeyBinding(0x70, 0, 0, 0, ui::ID_FORMAT_TRIM_LEADING)});  // F1
        DocumentView* view = OpenDocument();
        QVERIFY(view);
        // Returns the item's text with the key shown after the tab, or an empty string if no
        // top-level menu holds the command. It looks one level deep, not into submenus.
        auto label = [main](std::uint16_t id) {
            for (QAction* a : main->menuBar()->actions())
                for (QAction* item : a->menu()->actions())
                    if (ui::ActionCommandId(item) == id) return item->text();
            return QString();
        };
        Document& doc = view->GetDocument();
        const int before = doc.Target().exclusive();
        QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
        // The flag is 0 or 1, so one switch turns it into 1 minus its old value; the Home key
        // below switches it back.
        QCOMPARE(int(doc.Target().exclusive()), 1 - before);
        // The file-name hook was not called, so the built-in Ctrl+O did not run alongside the
        // binding.
        QCOMPARE(opened_, 0);
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(int(doc.Target().exclusive()), before);
        QCOMPARE(doc.GetLine(0), std::string_view("  one"));
        QTest::keyClick(view, Qt::Key_F1);
        // F1 is bound to trimming here, so "  one" loses its blanks. This also leaves a change for
        // Ctrl+S to save further down.
        QCOMPARE(doc.GetLine(0), std::string_view("one"));
        QVERIFY(!main->HelpWindow());  // the help did not open
        // No key follows the title: F1 now belongs to another command, so the help item must stop
        // showing it.
        QCOMPARE(label(ui::ID_HELP_INDEX), QString::fromUtf8("目次(&C)"));
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);  // not bound: still 上書き保存
        QVERIFY(!doc.IsModified());
        QFile saved(File("doc.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("one\r\ntwo\r\n"));
        QCOMPARE(label(ui::ID_FILE_OPEN), QString::fromUtf8("開く(&O)..."));
        // Two keys are bound to this command, Ctrl+O and Home, and the menu shows one of them, the
        // later in the list.
        QCOMPARE(label(kExclusive), QString::fromUtf8("排他選択(&H)\tHome"));
        QCOMPARE(label(ui::ID_FILE_SAVE), QString::fromUtf8("上書き保存(&S)\tCtrl+S"));
    }
};

// Supplies main, which creates the QApplication and runs the private slots. The moc file is
// included afterwards because a class with Q_OBJECT defined in a source file needs its generated
// code in the same translation unit.
QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
