// The keyboard in the running window, offscreen: the two menus that share the mnemonic F
// (ﾌｧｲﾙ and 整形) and the desktop's usual shortcuts, with a user's binding of the same key.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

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

QWidget* KeyTarget(QWidget* fallback) {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return fallback;
}

// Presses the keys of `keys` ("Alt+F F Esc Return Alt") where the keyboard is at each step;
// "+F" is F pressed while Alt is still held from the key before.
void Press(const QString& keys, QWidget* fallback) {
    for (const QString& k : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QWidget* to = KeyTarget(fallback);
        if (k.startsWith(QLatin1Char('+'))) {
            const QString text = k.back().toLower();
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
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return m ? m->title() : QString();
}

QString Highlighted(QMenuBar* bar) {
    return bar->activeAction() ? bar->activeAction()->text() : QString();
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CQuilloryApp> m_app;
    std::vector<std::uint16_t> m_ran;  // commands run from the menus
    int m_opened = 0;

    QString File(const QString& name) const { return m_dir->filePath(name); }

    // The program on the test's settings, with `bindings` in its key-definition file.
    CMainFrame* Start(const std::vector<CKeycust>& bindings = {}) {
        const QString keys = File("test.key");
        QFile f(keys);
        if (!f.open(QIODevice::WriteOnly)) return nullptr;
        f.write(QByteArray::fromStdString(CKeycustList::Serialize(bindings)));
        f.close();
        {
            CSettingsStore store(File("Quillory.conf").toStdString());
            store.WriteProfileString("System", "Keycust", keys.toStdString());
        }
        CQuilloryFrame::s_nShowCmd = 1;
        m_app = std::make_unique<CQuilloryApp>(
            std::make_unique<CSettingsStore>(File("Quillory.conf").toStdString()));
        m_app->InitInstance({});
        return m_app->MainFrame();
    }
    void Stop() {
        if (!m_app) return;
        m_app->MainFrame()->close();
        m_app->ExitInstance();
        m_app.reset();
    }
    CQuilloryView* OpenDocument(const QByteArray& bytes = "  one\r\ntwo\r\n") {
        QFile f(File("doc.txt"));
        if (!f.open(QIODevice::WriteOnly)) return nullptr;
        f.write(bytes);
        f.close();
        CQuilloryFrame* frame = m_app->OpenDocumentFile(File("doc.txt"));
        if (!frame) return nullptr;
        CMainFrame* main = m_app->MainFrame();
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main)) return nullptr;
        frame->View()->setFocus();
        return frame->View();
    }
    // Every item chosen in a menu of the bar shown now is recorded in m_ran.
    void RecordMenuCommands(QMenuBar* bar) {
        for (QAction* top : bar->actions())
            if (QMenu* m = top->menu())
                connect(m, &QMenu::triggered, this,
                        [this](QAction* a) { m_ran.push_back(ui::ActionCommandId(a)); });
    }

  private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_ran.clear();
        m_opened = 0;
        ui::SetMessageHook([](QWidget*, const QString&, ui::MessageKind) { return ui::kIdOk; });
        // A parameter dialog the keys should not have reached is cancelled, not waited for.
        ui::SetDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
        CQuilloryApp::s_openFileNameHook = [this] {
            ++m_opened;
            return QString();  // the dialog cancelled
        };
    }
    void cleanup() {
        Stop();
        CQuilloryApp::s_openFileNameHook = nullptr;
        ui::SetDialogRunner({});
        ui::SetMessageHook({});
    }

    // Each fresh Alt+F opens ﾌｧｲﾙ with its first item highlighted, and closing it gives the
    // keyboard back to the view.
    void freshAltFAlwaysOpensTheFileMenu() {
        CMainFrame* main = Start();
        CQuilloryView* view = OpenDocument();
        QVERIFY(view);
        QMenuBar* bar = main->menuBar();
        for (int i = 0; i < 4; ++i) {
            Press("Alt+F", view);
            QCOMPARE(OpenMenuTitle(), QString::fromUtf8("ﾌｧｲﾙ(&F)"));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QCOMPARE(ui::ActionCommandId(menu->activeAction()), ui::ID_FILE_OPEN);
            Press("Esc Esc", view);
            QCOMPARE(OpenMenuTitle(), QString());
            QCOMPARE(Highlighted(bar), QString());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        }
        // Also after the bar was activated by Alt alone, and after Alt closed an open menu.
        for (const char* keys : {"Alt Alt+F", "Alt+F Esc Alt+F", "Alt+F Alt+F"}) {
            Press(keys, view);
            QVERIFY2(OpenMenuTitle() == QString::fromUtf8("ﾌｧｲﾙ(&F)"), keys);
            Press("Esc Esc", view);
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
    }

    // What the letters after the mnemonic run; each sequence twice in a row, as the old
    // alternation showed only at every second press.
    void lettersAfterTheMnemonic_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("opens");
        QTest::newRow("Alt+F F: ﾌｧｲﾙ's own F") << "Alt+F F" << int(ui::ID_FILE_REVERT) << 0;
        QTest::newRow("Alt+F +F: Alt held") << "Alt+F +F" << int(ui::ID_FILE_REVERT) << 0;
        QTest::newRow("Alt+F O: 開く") << "Alt+F O" << int(ui::ID_FILE_OPEN) << 1;
        QTest::newRow("Alt F F: Alt alone, then F opens ﾌｧｲﾙ")
            << "Alt F F" << int(ui::ID_FILE_REVERT) << 0;
        QTest::newRow("Alt+F Esc F Return: F again moves on to 整形")
            << "Alt+F Esc F Return F" << int(ui::ID_FORMAT_TRIM_LEADING) << 0;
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
        CMainFrame* main = Start();
        CQuilloryView* view = OpenDocument();
        QVERIFY(view);
        RecordMenuCommands(main->menuBar());
        for (int round = 1; round <= 2; ++round) {
            Press(keys, view);
            QCOMPARE(OpenMenuTitle(), QString());
            QCOMPARE(m_ran.size(), std::size_t(round));
            QCOMPARE(int(m_ran.back()), command);
            QCOMPARE(m_opened, opens * round);
            view->setFocus();
        }
    }

    // With the bar active and no menu open, each F moves the highlight between the two menus
    // without opening either.
    void sharedLetterOnTheActiveBarOnlyHighlights() {
        CMainFrame* main = Start();
        CQuilloryView* view = OpenDocument();
        QVERIFY(view);
        QMenuBar* bar = main->menuBar();
        Press("Alt+F Esc", view);
        QCOMPARE(OpenMenuTitle(), QString());
        QCOMPARE(Highlighted(bar), QString::fromUtf8("ﾌｧｲﾙ(&F)"));
        const char* expected[] = {"整形(&F)", "ﾌｧｲﾙ(&F)", "整形(&F)"};
        for (const char* title : expected) {
            Press("F", view);
            QCOMPARE(OpenMenuTitle(), QString());
            QCOMPARE(Highlighted(bar), QString::fromUtf8(title));
        }
        Press("Return", view);
        QCOMPARE(OpenMenuTitle(), QString::fromUtf8("整形(&F)"));
        Press("Esc Esc", view);
        QCOMPARE(Highlighted(bar), QString());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        // A new visit starts again from ﾌｧｲﾙ.
        Press("Alt F", view);
        QCOMPARE(OpenMenuTitle(), QString::fromUtf8("ﾌｧｲﾙ(&F)"));
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
