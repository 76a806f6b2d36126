// The windowed program offscreen: start-up, the view's mouse and clipboard behaviour, the
// document windows' show state, the main window's placement and the painting of target lines.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

#include "convert/codes.h"
#include "convert/cp932.h"
#include "core/doc.h"
#include "core/settings_store.h"
#include "res/strings.h"
#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/help.h"
#include "shell/mainframe.h"
#include "tests/support/program.h"
#include "tests/support/requirements.h"
#include "tests/support/test_doc.h"
#include "ui/dialogs_base.h"
#include "ui/display.h"
#include "ui/encoding_pane.h"
#include "ui/frame.h"
#include "ui/view.h"

using namespace quillory;

namespace {

// QVERIFY returns only from the function it stands in, so a file that cannot be opened marks the
// test failed while the caller still runs on. The QFile closes when the helper returns, so the
// bytes are on disk before a test opens the path.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Takes UTF-8 literals, which is how the Japanese text stands in this source, and gives the code
// page 932 bytes a document line holds, so "あ" comes out as 82 A0.
QByteArray Sjis(const char* utf8) {
    return QByteArray::fromStdString(cp932::FromUtf8(utf8).bytes);
}

// Delivers the event with sendEvent, so the widget's handler has finished when this returns and
// the next line can check its effect. No hit test is made: a position below the viewport's edge
// still reaches the widget. A drag step is a MouseMove given Qt::LeftButton, a plain hover one
// given Qt::NoButton.
void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The button set is the state after the event, as Qt defines it: a press already contains its
    // button, a release no longer does.
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    if (type == QEvent::MouseMove && button == Qt::NoButton) buttons = Qt::NoButton;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace

// QObject stands first among the bases because moc requires it. The fixture supplies dir_ and
// app_, which the helpers and slots here use directly. Each test calls Start itself, since several
// must put files or profile entries in place beforehand.
class WindowsTest : public QObject, protected quillory::testing::ProgramFixture {
    Q_OBJECT

  private:
    // Every text given to the message hook, in order. Tests compare the whole list or its size, so
    // an unexpected extra message fails them too; a test with several stages clears it in between.
    QStringList messages_;
    // The button the hook reports as pressed. It is read when a message appears, so a test can
    // change it between two commands without installing a new hook.
    int answer_ = ui::kIdOk;

    // The file is rewritten on each call, so tests that need several documents at once pass
    // different names. The result is whatever OpenDocumentFile returns; tests where opening itself
    // is in question check it before use.
    DocumentWindow* OpenLines(const QByteArray& bytes, const QString& name = "doc.txt") {
        WriteBytes(File(name), bytes);
        return app_->OpenDocumentFile(File(name));
    }

  private slots:
    // Qt Test calls this before each test function and again for each data row, so every row gets
    // its own folder and with it a profile of its own. The program is not started here.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        messages_.clear();
        answer_ = ui::kIdOk;
        // Answers take the place of a message box waiting for a click, which would block an
        // offscreen run. The lambda holds `this`, so cleanup has to take it out again.
        ui::SetMessageHook([this](QWidget*, const QString& text, ui::MessageKind) {
            messages_ << text;
            return answer_;
        });
    }
    // Runs after failed tests as well. Stop comes first because closing a document that is still
    // modified can raise its question, and the hook has to be there to answer it.
    void cleanup() {
        Stop();
        ui::SetMessageHook({});
    }

    // ---- start-up ----

    void startsWithEmptyProfile() {
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        QVERIFY(main->isVisible());
        // The main window has two menu sets: number 2 while no document window is open and 3 once
        // there is one. Other tests use the same numbers to see that the switch happened.
        QCOMPARE(main->CurrentMenu(), 2);
        QVERIFY(main->MdiArea()->subWindowList().isEmpty());
        QCOMPARE(main->MessagePane()->text(), QStringLiteral("ﾚﾃﾞｨ"));
        QCOMPARE(main->menuBar()->actions().size(), 5);
        QVERIFY(messages_.isEmpty());
        // The profile file is opened again only after the program has stopped, so the checks below
        // see what was really written to disk and not values held by the running program.
        Stop();
        IniSettings store(ConfPath().toStdString());
        // Getting the default back shows that the entry does not exist: a run that opened nothing
        // stores no recent file. The window placement, in contrast, is stored even by a first run.
        QCOMPARE(store.ReadString("Recent File List", "File1", "none"), std::string("none"));
        QVERIFY(!store.ReadString("Settings", "WindowPos", "").empty());
    }

    void startsWithPath_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "a.txt";
        QTest::newRow("blanks are part of the one path") << "my file.txt";
    }
    // A name with a blank arrives as separate words: "my file.txt" becomes one argument ending in
    // "my" and a second, "file.txt". Opening exactly one window with the full name as its title
    // proves they were joined again. The recent list must hold the joined path too, both in memory
    // and in the profile after Stop.
    void startsWithPath() {
        QFETCH(QString, name);
        WriteBytes(File(name), Sjis("一行目\r\n二行目\r\n"));
        // The shell split the words; joined by single blanks they are the path again.
        Application& app = Start(File(name).split(QLatin1Char(' ')));
        MainWindow* main = app.MainFrame();
        QVERIFY(messages_.isEmpty());
        QCOMPARE(main->MdiArea()->subWindowList().size(), 1);
        QCOMPARE(main->CurrentMenu(), 3);
        DocumentWindow* frame = main->ActiveFrame();
        QVERIFY(frame);
        QCOMPARE(ShownTitle(frame), name);
        QCOMPARE(frame->GetDocument().GetLineCount(), std::size_t{2});
        QCOMPARE(app.RecentFiles().value(0), File(name));
        Stop();
        IniSettings store(ConfPath().toStdString());
        QCOMPARE(QString::fromStdString(store.ReadString("Recent File List", "File1", "")),
                 File(name));
    }

    // Quotes are taken as part of the name, so although q.txt exists the quoted path does not. The
    // failed open must not end the program: it stays visible with menu 2, no document window and
    // nothing added to the recent list.
    void quotedPathFailsAndRunsOn() {
        WriteBytes(File("q.txt"), "x\r\n");
        Application& app = Start({QLatin1Char('"') + File("q.txt") + QLatin1Char('"')});
        QCOMPARE(messages_, QStringList{QStringLiteral("ファイルが見つかりません")});
        QVERIFY(app.MainFrame()->isVisible());
        QVERIFY(app.MainFrame()->MdiArea()->subWindowList().isEmpty());
        QCOMPARE(app.MainFrame()->CurrentMenu(), 2);
        QVERIFY(app.RecentFiles().isEmpty());
    }

    void recentFilesKeepFourNewestFirst() {
        Application& app = Start();
        // Five files go into a list of four, so r1.txt, the oldest, is the one that drops out.
        for (int i = 1; i <= 5; ++i) OpenLines("x\r\n", QStringLiteral("r%1.txt").arg(i));
        QCOMPARE(app.RecentFiles(),
                 (QStringList{File("r5.txt"), File("r4.txt"), File("r3.txt"), File("r2.txt")}));
        // This path is within the 30 characters allowed and must come back unchanged, without the
        // "/.../" marker.
        QCOMPARE(Application::AbbreviatePath("/short/path.txt"), QString("/short/path.txt"));
        const QString abbreviated =
            Application::AbbreviatePath("/home/someone/documents/letters/2026/reply.txt");
        // The full path has 46 characters. Folders give way from the front:
        // "/.../letters/2026/reply.txt" is 27 long and fits, while keeping "documents" as well
        // would make 37.
        QVERIFY(abbreviated.size() <= 30);
        QVERIFY(abbreviated.startsWith("/.../"));
        QVERIFY(abbreviated.endsWith("/2026/reply.txt"));
        // The file name alone, 44 characters, is already over the limit. It is then returned
        // whole, without any folder or marker: the limit yields to the name, which is never cut.
        QCOMPARE(Application::AbbreviatePath("/x/" + QString(40, 'n') + ".txt"),
                 QString(40, 'n') + ".txt");
    }

    void commandStatesFollowTheRouting() {
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        // Finds an action by the command number in its data, passing over actions that have no
        // text. It returns null when there is none, and the checks below dereference the result
        // directly, so a command dropped from the menus would crash this test instead of failing
        // it.
        auto action = [main](std::uint16_t id) -> QAction* {
            for (QAction* a : main->findChildren<QAction*>())
                if (a->data().toInt() == id && !a->text().isEmpty()) return a;
            return nullptr;
        };
        // Refreshes the states by hand once for the empty window. The later checks make no such
        // call, so opening a document, toggling a command and UpdateAllViews each have to bring
        // the states up to date themselves.
        main->UpdateCommandUI();
        // No document window: the view's commands have no handler and are grayed.
        QVERIFY(!action(cmd::ID_EDIT_COPY)->isEnabled());
        QVERIFY(!action(cmd::ID_EDIT_SELECT_ALL_LINES)->isEnabled());
        QVERIFY(action(cmd::ID_EDIT_PASTE)->isEnabled());
        QVERIFY(action(cmd::ID_FILE_OPEN)->isEnabled());
        QCOMPARE(ShownTitle(main), QString("Quillory"));

        DocumentWindow* f = OpenLines("a\r\nb\r\n");
        QCOMPARE(ShownTitle(main), QString("Quillory - doc.txt"));
        QVERIFY(action(cmd::ID_EDIT_COPY)->isEnabled());
        QVERIFY(!action(cmd::ID_EDIT_UNDO)->isEnabled());
        QVERIFY(!action(cmd::ID_EDIT_EXCLUSIVE)->isChecked());
        main->OnCommand(cmd::ID_EDIT_EXCLUSIVE);
        QVERIFY(f->GetDocument().Target().exclusive());
        QVERIFY(action(cmd::ID_EDIT_EXCLUSIVE)->isChecked());
        // The edit goes straight to the document, past the command routing, so undo only becomes
        // available on screen through the UpdateAllViews that follows.
        testing::EditLine(f->GetDocument(), 0, "edited");
        f->GetDocument().UpdateAllViews();
        QVERIFY(action(cmd::ID_EDIT_UNDO)->isEnabled());

        // The file menus list the recent file under its number.
        bool listed = false;
        for (QAction* a : main->Menu3().front()->actions())
            if (a->text().startsWith("&1 ") && a->text().endsWith("doc.txt")) listed = true;
        QVERIFY(listed);
    }

    void windowMenuArrangesAndLists() {
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        OpenLines("a\r\n", "a.txt");
        OpenLines("b\r\n", "b.txt");
        const QRect area = main->MdiArea()->viewport()->rect();
        main->OnCommand(cmd::ID_WINDOW_TILE_HORZ);
        // subWindowList gives creation order by default, not stacking order, so index 0 is a.txt
        // and index 1 is b.txt whichever is active.
        const QList<QMdiSubWindow*> windows = main->MdiArea()->subWindowList();
        QCOMPARE(windows.size(), 2);
        // One above the other, together filling the area.
        QCOMPARE(windows[0]->geometry(), QRect(0, 0, area.width(), area.height() / 2));
        // Only the corner is compared, not the height, because an odd pixel goes to the second
        // window: in an area 301 high the first gets 150 and the second starts at 150 and is 151
        // high.
        QCOMPARE(windows[1]->geometry().bottomRight(), area.bottomRight());
        QCOMPARE(windows[1]->y(), area.height() / 2);
        main->OnCommand(cmd::ID_WINDOW_TILE_VERT);
        QCOMPARE(windows[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
        QCOMPARE(windows[1]->geometry().bottomRight(), area.bottomRight());
        // The window menu lists the open windows with the active one checked.
        QMenu* windowMenu = main->Menu3().at(6);
        // Emitted by hand in place of opening the menu, because the window entries are looked for
        // only after this signal and no popup is wanted on screen.
        emit windowMenu->aboutToShow();
        QStringList listed;
        // Only actions carrying the windowList property count, which leaves out the menu's fixed
        // commands. The star added for a checked entry lets one comparison cover names, numbering,
        // order and the active window.
        for (QAction* a : windowMenu->actions())
            if (a->property("windowList").toBool() && !a->isSeparator())
                listed << a->text() + (a->isChecked() ? "*" : "");
        QCOMPARE(listed, (QStringList{"&1 a.txt", "&2 b.txt*"}));
    }

    void recentFileCommandOpensTheFile() {
        WriteBytes(File("old.txt"), "o\r\n");
        // The entry must be in the profile before Start, since the list is expected to be there as
        // soon as the program is up. The temporary store is gone by the end of the statement.
        IniSettings(ConfPath().toStdString())
            .WriteString("Recent File List", "File1", File("old.txt").toStdString());
        Application& app = Start();
        QCOMPARE(app.RecentFiles(), QStringList{File("old.txt")});
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_MRU_FILE1));
        QCOMPARE(ShownTitle(app.MainFrame()->ActiveFrame()), QString("old.txt"));
        // A recent file that went away: the message, and it leaves the list.
        QFile::remove(File("old.txt"));
        // The window is closed before the command runs again, so the second attempt really has to
        // go to the missing file and cannot just bring an open document to the front.
        app.MainFrame()->OnCommand(cmd::ID_FILE_CLOSE);
        app.MainFrame()->OnCommand(cmd::ID_FILE_MRU_FILE1);
        QCOMPARE(messages_, QStringList{QStringLiteral("ファイルが見つかりません")});
        QVERIFY(app.RecentFiles().isEmpty());
    }

    void aboutBox() {
        Application& app = Start();
        QString title, fallback;
        // The timer is set before the command because the dialog blocks inside OnCommand; it then
        // fires in the dialog's own event loop. If no dialog came up, title would stay empty and
        // the comparison after the command would fail.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                title = ShownTitle(w);
                // One face for the whole text: it has every character itself, so none goes to
                // a fallback face (the version's digits did).
                if (auto* text = w->findChild<QLabel*>(QStringLiteral("aboutText"))) {
                    // A QRawFont stands for one physical face without Qt's font merging, so
                    // supportsCharacter answers for that face alone. Characters it lacks are
                    // collected and shown by the failed comparison.
                    const QRawFont face = QRawFont::fromFont(text->font());
                    for (QChar c : text->text())
                        if (!c.isSpace() && !face.supportsCharacter(c)) fallback += c;
                } else {
                    fallback = QStringLiteral("no text");
                }
                // Ends the modal loop; without it OnCommand would never return and the test would
                // hang.
                w->close();
            }
        });
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_APP_ABOUT));
        QCOMPARE(title, QStringLiteral("QUILLORY のバージョン情報"));
        QCOMPARE(fallback, QString());
    }

    void cancelledCloseStillStoresPlacement() {
        Application& app = Start();
        DocumentWindow* frame = OpenLines("a\r\n");
        frame->GetDocument().SetModifiedFlag(true);
        // Makes sure no placement is stored beforehand, so the one found after the cancelled close
        // can only have been written by that close.
        IniSettings(ConfPath().toStdString()).WriteString("Settings", "WindowPos", std::nullopt);
        // Cancel must keep the window and the document, yet the placement is stored already: that
        // step comes before the question is settled. Answering no afterwards discards the change
        // and lets the same window close.
        answer_ = ui::kIdCancel;
        app.MainFrame()->close();
        QVERIFY(app.MainFrame()->isVisible());
        QCOMPARE(messages_.size(), 1);
        QVERIFY(messages_[0].contains("doc.txt"));
        QVERIFY(!app.Profile().ReadString("Settings", "WindowPos", "").empty());
        answer_ = ui::kIdNo;
        QVERIFY(app.MainFrame()->close());
        QVERIFY(app.Documents().empty());
    }

    // ---- ruler and pointer ----

    void rulerText_data() {
        QTest::addColumn<int>("hscroll");
        QTest::addColumn<int>("widest");
        QTest::addColumn<QString>("begins");
        QTest::addColumn<int>("length");
        // Widths are in pixels with 7 to a column, so 80 * 7 is 80 marks. Scrolled by 21 pixels,
        // three marks are gone and 77 remain. By 25 the result is the same, since 25 / 7 is 3 and
        // a column hidden in part still keeps its mark. Scrolled by the whole width, nothing is
        // left.
        QTest::newRow("no scroll") << 0 << 80 * 7 << "----*----+----*----+" << 80;
        QTest::newRow("three columns") << 3 * 7 << 80 * 7 << "-*----+----*" << 77;
        QTest::newRow("part of a column") << 3 * 7 + 4 << 80 * 7 << "-*----+" << 77;
        QTest::newRow("nothing left") << 80 * 7 << 80 * 7 << "" << 0;
    }
    void rulerText() {
        QFETCH(int, hscroll);
        QFETCH(int, widest);
        QFETCH(QString, begins);
        QFETCH(int, length);
        // Without a fourth argument the text covers the full remaining width; with it the length
        // is capped. The capped call adds ten million columns, and the 50 marks it returns must
        // still begin at the scrolled column.
        const QString r = display::RulerText(hscroll, widest, 7);
        QCOMPARE(r.left(begins.size()), begins);
        QCOMPARE(r.size(), length);
        // What a bar can show: the same start, no more marks than asked for.
        const QString bar = display::RulerText(hscroll, widest + 10000000 * 7, 7, 50);
        QCOMPARE(bar.size(), 50);
        QCOMPARE(bar.left(begins.size()), begins);
    }

    void rulerInPositionBar() {
        Start();
        // The display font, whose half-width glyphs are exactly half its full-width ones.
        QUILLORY_QREQUIRE(quillory::testing::MissingFont("IPAGothic", "fonts-ipafont-gothic"));
        DocumentWindow* frame = OpenLines("");
        DocumentView* view = frame->View();
        const int w = view->CharWidth();
        QCOMPARE(w * 2, display::DisplayFont().pixelSize());  // half-width is half a full cell
        QLabel* ruler = frame->PositionBar()->Ruler();
        // With no lines to measure, the ruler falls back to 80 columns instead of being empty.
        QCOMPARE(ruler->text().size(), 80);  // empty document
        QVERIFY(ruler->text().startsWith("----*----+"));
        // The ruler label fills the bar except for a border one pixel wide on each side.
        // rulerFitsAfterResize checks the same relation once the window has changed size.
        QCOMPARE(ruler->geometry(), frame->PositionBar()->rect().adjusted(1, 1, -1, -1));
        QCOMPARE(ruler->font().family(), display::DisplayFont().family());

        // A long line scrolled right by three columns: the ruler starts at column 4.
        DocumentWindow* wide = OpenLines(QByteArray(300, 'x') + "\r\n", "wide.txt");
        wide->View()->ScrollToPosition(QPoint(3 * w, 0));
        QVERIFY(wide->PositionBar()->Ruler()->text().startsWith("-*----+"));
        QCOMPARE(wide->View()->TotalSize().width(), 300 * w);
        // The full ruler runs from the scroll position to the end of the widest line: 300 columns
        // less the 3 scrolled away.
        QCOMPARE(wide->View()->Ruler().size(), 297);
        // The bar holds the marks over the window; a longer line does not lengthen them.
        const QString shown = wide->PositionBar()->Ruler()->text();
        QVERIFY(wide->View()->Ruler().startsWith(shown));
        // The text in the bar has to be a prefix of the view's ruler that is long enough to cover
        // the label, yet shorter than the whole. Its length therefore depends on the window's
        // width and not on that of the longest line.
        QVERIFY(shown.size() * w >= wide->PositionBar()->Ruler()->width());
        QVERIFY(shown.size() < 297);
    }

    void pointerPosition() {
        Application& app = Start();
        QByteArray bytes;
        for (int i = 0; i < 100; ++i) bytes += "line\r\n";
        DocumentWindow* frame = OpenLines(bytes);
        DocumentView* view = frame->View();
        const int w = view->CharWidth(), h = view->CharHeight();
        QLabel* pane = app.MainFrame()->MessagePane();
        // The pane shows column and line, both counted from 1, so the top left pixel is "1,1".
        // Position 4 * w + 1 lies in the fifth cell and 2 * h + 1 in the third row, giving "5,3".
        SendMouse(view->viewport(), QEvent::MouseMove, QPoint(0, 0), Qt::NoButton);
        QCOMPARE(pane->text(), QString("1,1"));
        SendMouse(view->viewport(), QEvent::MouseMove, QPoint(4 * w + 1, 2 * h + 1), Qt::NoButton);
        QCOMPARE(pane->text(), QString("5,3"));
        view->ScrollToPosition(QPoint(0, 10 * h));
        SendMouse(view->viewport(), QEvent::MouseMove, QPoint(0, 0), Qt::NoButton);
        QCOMPARE(pane->text(), QString("1,11"));
        QCOMPARE(display::PointerText(0, 0, 0, 10 * h, w, h), QString("1,11"));
    }

    // ---- mouse selection and the formatting menu ----

    void mouseSelection() {
        Start();
        // Ten lines numbered from 1, so line n of the target range holds the text n and the END
        // row is row 11.
        QByteArray bytes;
        for (int i = 1; i <= 10; ++i) bytes += QByteArray::number(i) + "\r\n";
        DocumentWindow* frame = OpenLines(bytes);
        DocumentView* view = frame->View();
        Document& doc = frame->GetDocument();
        QWidget* vp = view->viewport();
        const int h = view->CharHeight();
        auto at = [h](int line) { return QPoint(3, (line - 1) * h + h / 2); };

        SendMouse(vp, QEvent::MouseButtonPress, at(5), Qt::LeftButton);
        SendMouse(vp, QEvent::MouseButtonRelease, at(5), Qt::LeftButton);
        QCOMPARE(doc.Target().start(), 5);
        QCOMPARE(doc.Target().end(), 5);
        SendMouse(vp, QEvent::MouseButtonPress, at(2), Qt::LeftButton, Qt::ShiftModifier);
        SendMouse(vp, QEvent::MouseButtonRelease, at(2), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(doc.Target().start(), 2);
        QCOMPARE(doc.Target().end(), 5);

        // Drag from 3 to 7: the highlight follows while the button is held.
        SendMouse(vp, QEvent::MouseButtonPress, at(3), Qt::LeftButton);
        SendMouse(vp, QEvent::MouseMove, at(6), Qt::LeftButton);
        QCOMPARE(doc.Target().end(), 6);
        QVERIFY(doc.IsTargetLine(5));
        SendMouse(vp, QEvent::MouseMove, at(7), Qt::LeftButton);
        SendMouse(vp, QEvent::MouseButtonRelease, at(7), Qt::LeftButton);
        QCOMPARE(doc.Target().start(), 3);
        QCOMPARE(doc.Target().end(), 7);
        // After the release, moves no longer select.
        SendMouse(vp, QEvent::MouseMove, at(9), Qt::NoButton);
        QCOMPARE(doc.Target().end(), 7);

        // Upwards: the pair is in order once the button is released.
        SendMouse(vp, QEvent::MouseButtonPress, at(8), Qt::LeftButton);
        SendMouse(vp, QEvent::MouseMove, at(4), Qt::LeftButton);
        SendMouse(vp, QEvent::MouseButtonRelease, at(4), Qt::LeftButton);
        QCOMPARE(doc.Target().start(), 4);
        QCOMPARE(doc.Target().end(), 8);

        // Below END: a range without lines, nothing highlighted.
        SendMouse(vp, QEvent::MouseButtonPress, at(15), Qt::LeftButton);
        SendMouse(vp, QEvent::MouseButtonRelease, at(15), Qt::LeftButton);
        // The position is kept as clicked and not clamped to the ten lines. Code that uses a range
        // therefore has to expect a start past the last line, as the copy command does in
        // copyOfTheRange.
        QCOMPARE(doc.Target().start(), 15);
        for (std::size_t i = 0; i < doc.GetLineCount(); ++i) QVERIFY(!doc.IsTargetLine(i));
    }

    void contextMenuIsFormattingMenu_data() {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void contextMenuIsFormattingMenu() {
        QFETCH(bool, maximized);
        Application& app = Start();
        DocumentWindow* frame = OpenLines("a\r\n");
        if (maximized) frame->showMaximized();
        // Confirms that the wanted state was really reached, so that the maximised row cannot
        // quietly test a normal window.
        QCOMPARE(frame->isMaximized(), maximized);
        MainWindow* main = app.MainFrame();
        QVERIFY(main->FormatMenu());
        QCOMPARE(main->FormatMenu()->title(), QStringLiteral("整形(&F)"));
        QCOMPARE(main->Menu3().at(2), main->FormatMenu());
        // The menu opens on the press of the right button; no separate context menu event is sent.
        SendMouse(frame->View()->viewport(), QEvent::MouseButtonPress, QPoint(5, 5),
                  Qt::RightButton);
        QCOMPARE(frame->View()->LastContextMenu(), main->FormatMenu());
        // Waits with the event loop running, since the popup need not be visible when sendEvent
        // returns. It is hidden again at once so that no open popup is left for cleanup.
        QTRY_VERIFY(main->FormatMenu()->isVisible());
        main->FormatMenu()->hide();
    }

    // ---- scrolling ----

    void scrollingStopsAtTheEnds() {
        Start();
        QByteArray bytes;
        for (int i = 0; i < 200; ++i) bytes += "x\r\n";
        DocumentWindow* frame = OpenLines(bytes);
        DocumentView* view = frame->View();
        const int h = view->CharHeight();
        QScrollBar* vs = view->verticalScrollBar();
        QCOMPARE(view->TotalSize().height(), 201 * h);  // every line and the END line
        QCOMPARE(vs->maximum(), 201 * h - view->viewport()->height());
        // The command counts as handled even at the top, where there is nowhere to go; the
        // position simply stays at 0.
        QVERIFY(view->OnCommand(cmd::ID_VIEW_LINE_UP));
        QCOMPARE(vs->value(), 0);
        view->OnCommand(cmd::ID_VIEW_LINE_DOWN);
        QCOMPARE(vs->value(), h);
        view->OnCommand(cmd::ID_VIEW_PAGE_DOWN);
        // A page is ten lines whatever the window's height: from one line down it goes to 11. Two
        // pages up would then reach -9, and the position stops at 0.
        QCOMPARE(vs->value(), 11 * h);
        view->OnCommand(cmd::ID_VIEW_PAGE_UP);
        view->OnCommand(cmd::ID_VIEW_PAGE_UP);
        QCOMPARE(vs->value(), 0);
        vs->setValue(vs->maximum());
        // At the bottom neither a line nor a page may go past the maximum, which is the total
        // height less the viewport's.
        view->OnCommand(cmd::ID_VIEW_LINE_DOWN);
        QCOMPARE(vs->value(), vs->maximum());
        view->OnCommand(cmd::ID_VIEW_PAGE_DOWN);
        QCOMPARE(vs->value(), vs->maximum());
        QCOMPARE(view->ScrollPosition().x(), 0);
        // The accelerators reach the same commands through the main window.
        vs->setValue(0);
        QVERIFY(app_->MainFrame()->OnCommand(cmd::ID_VIEW_LINE_DOWN));
        QCOMPARE(vs->value(), h);
    }

    void acceleratorKeysScrollAndCopy() {
        Application& app = Start();
        QByteArray bytes;
        for (int i = 0; i < 200; ++i) bytes += "k\r\n";
        DocumentWindow* frame = OpenLines(bytes);
        DocumentView* view = frame->View();
        app.MainFrame()->activateWindow();
        // Qt matches shortcuts only in the active window, so key presses sent before activation
        // would have no effect.
        QVERIFY(QTest::qWaitForWindowActive(app.MainFrame()));
        const int h = view->CharHeight();
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->ScrollPosition().y(), h);
        QTest::keyClick(view, Qt::Key_PageDown);
        QCOMPARE(view->ScrollPosition().y(), 11 * h);
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(view->ScrollPosition().y(), 10 * h);
        frame->GetDocument().SetTarget(frame->GetDocument().Target().WithRange(1, 1));
        QGuiApplication::clipboard()->clear();
        // Ctrl+Insert copies the one target line and Shift+Insert pastes it, which opens a second
        // document window instead of inserting into the first.
        QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("k\r\n"));
        QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(app.MainFrame()->MdiArea()->subWindowList().size(), 2);
    }

    // ---- clipboard ----

    void copyOfTheRange() {
        Start();
        DocumentWindow* frame = OpenLines("a\r\nb\r\nc\r\nd\r\n");
        Document& doc = frame->GetDocument();
        doc.SetTarget(
            doc.Target().WithRange(2, 3).WithSearch("zz"));  // only the range counts for copy
        QClipboard* cb = QGuiApplication::clipboard();
        cb->setText("before");
        QVERIFY(app_->MainFrame()->OnCommand(cmd::ID_EDIT_COPY));
        QCOMPARE(cb->text(), QString("b\r\nc\r\n"));
        // A range without lines leaves the clipboard alone.
        cb->setText("kept");
        // The document has four lines, so a range of 9 to 9 selects none of them. Copy must then
        // leave the clipboard as it is and not replace it with empty text.
        doc.SetTarget(doc.Target().WithRange(9, 9));
        frame->View()->OnCommand(cmd::ID_EDIT_COPY);
        QCOMPARE(cb->text(), QString("kept"));
        // Shift-JIS is decoded for the clipboard.
        DocumentWindow* jp = OpenLines(Sjis("日本語ｶﾅ\r\n"), "jp.txt");
        jp->View()->OnCommand(cmd::ID_EDIT_COPY);
        QCOMPARE(cb->text(), QStringLiteral("日本語ｶﾅ\r\n"));
    }

    void pasteMakesNewDocuments() {
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        QClipboard* cb = QGuiApplication::clipboard();
        // Mixes an LF, two CR LF and a last line with no line end: these are four lines, the third
        // of them empty.
        cb->setText(QStringLiteral("あい\n☃x😀\r\n\r\nz"));
        QVERIFY(main->OnCommand(cmd::ID_EDIT_PASTE));
        DocumentWindow* first = main->ActiveFrame();
        QVERIFY(first);
        QCOMPARE(ShownTitle(first), QString("NewTxt1"));
        Document& doc = first->GetDocument();
        // LF alone (as other programs here write it) and CR LF both end a line.
        QCOMPARE(doc.GetLineCount(), std::size_t{4});
        QCOMPARE(QByteArray(doc.GetLine(0).data(), int(doc.GetLine(0).size())), Sjis("あい"));
        // ☃ and 😀 take table codes, and are themselves again on the way out.
        QCOMPARE(codes::LineToUtf8(doc.GetLine(1), &doc.Codes()), std::string("☃x😀"));
        // The table belongs to the document and gains an entry for each character beyond code page
        // 932, here two.
        QCOMPARE(doc.Codes().size(), std::size_t{2});
        QCOMPARE(std::string(doc.GetLine(2)), std::string(""));
        QCOMPARE(std::string(doc.GetLine(3)), std::string("z"));
        // A new document has all its lines as the target range, 1 to 4 here, and starts out
        // unmodified although it was never saved.
        QCOMPARE(doc.Target().start(), 1);
        QCOMPARE(doc.Target().end(), 4);
        QVERIFY(!doc.IsModified());
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
        QCOMPARE(main->CurrentMenu(), 3);

        // Another paste: a second window, the first document unchanged.
        cb->setText("plain");
        main->OnCommand(cmd::ID_EDIT_PASTE);
        QCOMPARE(main->MdiArea()->subWindowList().size(), 2);
        QCOMPARE(ShownTitle(main->ActiveFrame()), QString("NewTxt2"));
        QCOMPARE(doc.GetLineCount(), std::size_t{4});
        QVERIFY(messages_.isEmpty());

        cb->clear();
        // Pasting with an empty clipboard still opens a window and uses up the next number. The
        // document has no lines, so its target range ends at 0.
        main->OnCommand(cmd::ID_EDIT_PASTE);
        QCOMPARE(ShownTitle(main->ActiveFrame()), QString("NewTxt3"));
        QCOMPARE(main->ActiveFrame()->GetDocument().GetLineCount(), std::size_t{0});
        QCOMPARE(main->ActiveFrame()->GetDocument().Target().end(), 0);
    }

    // Pasted text keeps these eight as they were; saved as Shift-JIS they take the forms other
    // programs here write for them, without a question (nothing becomes 〓).
    void pasteTakesTheOneWayForms() {
        Application& app = Start();
        const QString eight = QStringLiteral("〜—−‖¢£¬¥");
        QGuiApplication::clipboard()->setText(eight);
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_EDIT_PASTE));
        Document& doc = app.MainFrame()->ActiveFrame()->GetDocument();
        QCOMPARE(QString::fromStdString(codes::LineToUtf8(doc.GetLine(0), &doc.Codes())), eight);
        // Gives the name in place of the save dialog. The hook is static and holds `this`, so it
        // is cleared before the result is checked: a failing QVERIFY returns at once and would
        // leave it set for later tests.
        Application::g_saveFileNameHook = [this](const QString&) { return File("eight.txt"); };
        const bool saved = app.DoSave(doc, false);
        Application::g_saveFileNameHook = nullptr;
        QVERIFY(saved);
        QFile f(File("eight.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Seven characters take two bytes each, from 81 60 for the wave dash to 81 CA for the not
        // sign. The yen sign becomes the single byte 5C, and 0D 0A ends the line.
        QCOMPARE(f.readAll().toHex(' '),
                 QByteArray("81 60 81 5c 81 7c 81 61 81 91 81 92 81 ca 5c 0d 0a"));
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
    }

    // ---- encodings ----

    // The status bar names the guess after open, each conversion and revert; a conversion that
    // leaves characters says how many and where the first is.
    void encodingPaneAndUnconvertibleMessage() {
        Application& app = Start();
        // The explicit conversions are for documents held as bytes.
        app.Profile().WriteInt("System", "OpenEncoding", 1);
        MainWindow* main = app.MainFrame();
        // With no document open there is nothing to name and the pane is empty.
        QCOMPARE(main->EncodingText(), QString());
        OpenLines("abc\r\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\r\n", "u8.txt");
        QCOMPARE(main->EncodingText(), QString("UTF-8"));
        // The conversion's question is recorded by the hook and answered with OK. No second
        // message may follow, since every character here has a Shift-JIS form.
        QVERIFY(main->OnCommand(cmd::ID_CONVERT_UTF8_TO_SJIS));
        QCOMPARE(messages_, QStringList{QString::fromUtf8("UTF-8をシフトJISに変換します")});
        QCOMPARE(main->EncodingText(), QString::fromUtf8("シフトJIS"));
        QVERIFY(main->OnCommand(cmd::ID_CONVERT_SJIS_TO_JIS));
        QCOMPARE(main->EncodingText(), QString("JIS"));
        QVERIFY(main->OnCommand(cmd::ID_FILE_REVERT));
        QCOMPARE(main->EncodingText(), QString("UTF-8"));
        QCOMPARE(messages_.size(), 3);  // the questions alone: everything was converted

        messages_.clear();
        OpenLines("abc\r\n\xe6\x97\xa5 \xf0\x9f\x98\x80 \xff\r\n", "emoji.txt");
        QVERIFY(main->OnCommand(cmd::ID_CONVERT_UTF8_TO_SJIS));
        QCOMPARE(
            messages_,
            (QStringList{QString::fromUtf8("UTF-8をシフトJISに変換します"),
                         QString::fromUtf8("変換できない文字が 2 個あります (最初は 2 行 4 桁)")}));
        const Document& doc = main->ActiveFrame()->GetDocument();
        // The emoji and the stray byte are not dropped: each gets a table code of its own,
        // numbered in the order met, 85 40 and then 85 41.
        QCOMPARE(QByteArray(doc.GetLine(1).data(), int(doc.GetLine(1).size())),
                 QByteArray("\x93\xfa \x85\x40 \x85\x41"));  // table codes
        // The active document's guess follows the window.
        OpenLines(Sjis("シフトJISの文書\r\n"), "sj.txt");
        QCOMPARE(main->EncodingText(), QString::fromUtf8("シフトJIS"));
    }

    void utf16OpensDecoded_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("pane");
        // "あa" then a line with an emoji, which has no Shift-JIS form.
        const QByteArray le = QByteArray::fromHex("fffe423061000d000a003dd801de0d000a00");
        // Has no byte order mark, so both the encoding and the byte order must come from the
        // content. The pane uses the guessed form for the marked file as well.
        const QByteArray be = QByteArray::fromHex("30420061000d000ad83dde01000d000a");
        const QString guessed = QString::fromUtf8(res::kEncodingGuessed);
        QTest::newRow("le_bom") << le << guessed.arg(QString::fromUtf8(res::kEncodingUtf16Le));
        QTest::newRow("be_guessed") << be << guessed.arg(QString::fromUtf8(res::kEncodingUtf16Be));
    }
    // Follows one file through open, display and save. In memory the lines are Shift-JIS bytes
    // plus table codes; on saving the document must return to the UTF-16 form it came in, mark or
    // no mark, without asking anything.
    void utf16OpensDecoded() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, pane);
        Application& app = Start();
        DocumentWindow* frame = OpenLines(bytes, "u16.txt");
        QVERIFY(frame);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
        const Document& doc = frame->GetDocument();
        QCOMPARE(doc.GetLineCount(), std::size_t{2});
        // The literal is split because a hex escape takes every hex digit after it: written
        // together, the "a" would become part of the escape and not a character.
        QCOMPARE(std::string(doc.GetLine(0)), std::string("\x82\xa0"
                                                          "a"));
        // The emoji is the document's first table code.
        QCOMPARE(std::string(doc.GetLine(1)), std::string("\x85\x40"));
        QCOMPARE(codes::LineToUtf8(doc.GetLine(1), &doc.Codes()), std::string("\xf0\x9f\x98\x81"));
        QVERIFY(!doc.IsModified());
        QCOMPARE(app.MainFrame()->EncodingText(), pane);
        // Saved back as it came: the same bytes, byte order mark and CR LF.
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE));
        QFile f(File("u16.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().toHex(' '), bytes.toHex(' '));
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
    }

    void bytesTheLoadRulesDropWarnOnce_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("firstLine");  // as the load rules read it
        // The length 12 is given because the literal contains NULs and would otherwise end at the
        // first. Two NULs are reported, and the line reads "ab": what follows the first NUL on
        // that line is dropped.
        QTest::newRow("nul") << QByteArray("ab\0cd\0\r\nef\r\n", 12)
                             << QString::fromUtf8(res::kMsgNulBytes).arg(2) << "ab";
        QTest::newRow("early_eof")
            << QByteArray("x\r\n\x1ay") << QString::fromUtf8(res::kMsgEarlyEnd).arg(3) << "x";
        // An end-of-file byte 1A with nothing behind it loses no text, so no message is due. In
        // the row above, "y" follows it, and the warning carries 3, the number of bytes that stand
        // before the 1A.
        QTest::newRow("final_eof_is_fine") << QByteArray("x\r\n\x1a") << QString() << "x";
    }
    void bytesTheLoadRulesDropWarnOnce() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, warning);
        QFETCH(QString, firstLine);
        Start();
        DocumentWindow* frame = OpenLines(bytes, "nul.txt");
        QVERIFY(frame);
        QCOMPARE(std::string(frame->GetDocument().GetLine(0)), firstLine.toStdString());
        // Compares the full list, so a file with two NULs must give one message and not two. The
        // document also stays unmodified although it differs from the file.
        QCOMPARE(messages_, warning.isEmpty() ? QStringList() : QStringList{warning});
        QVERIFY(!frame->GetDocument().IsModified());
    }

    // ---- document windows ----

    void showStateFollowsMaximiseAndRestore() {
        Start();
        DocumentWindow* a = OpenLines("a\r\n", "a.txt");
        QVERIFY(!a->isMaximized());
        a->showMaximized();
        // g_showCmd is shared by all document windows: 3 after one is maximised, 1 after one is
        // restored. The next window to open takes its state from it, which is why b comes up
        // maximised.
        QCOMPARE(DocumentWindow::g_showCmd, 3);
        DocumentWindow* b = OpenLines("b\r\n", "b.txt");
        QVERIFY(b->isMaximized());
        b->showNormal();
        QCOMPARE(DocumentWindow::g_showCmd, 1);
        // Minimising is not remembered. The value stays at whatever it was before, shown here with
        // 1 and further down with 3.
        b->showMinimized();
        QCOMPARE(DocumentWindow::g_showCmd, 1);
        a->showNormal();
        a->showMaximized();
        QCOMPARE(DocumentWindow::g_showCmd, 3);
        a->showMinimized();
        QCOMPARE(DocumentWindow::g_showCmd, 3);
        // A hidden window's size changes say nothing.
        a->showNormal();
        QCOMPARE(DocumentWindow::g_showCmd, 1);
        // Set to 3 by hand while the window is in its normal state. If the resize below were
        // handled although the window is hidden, the value would go back to 1 and the ruler's
        // geometry would change.
        DocumentWindow::g_showCmd = 3;
        const QRect ruler = a->PositionBar()->Ruler()->geometry();
        a->hide();
        a->resize(a->size() + QSize(10, 10));
        QCOMPARE(DocumentWindow::g_showCmd, 3);
        QCOMPARE(a->PositionBar()->Ruler()->geometry(), ruler);
    }

    void storedShowCmdOpensMaximisedAndIsNeverWritten() {
        // Written before Start, because the stored value decides how the first document window
        // opens.
        IniSettings(ConfPath().toStdString()).WriteInt("Settings", "ShowCmd", 3);
        Start();
        DocumentWindow* f = OpenLines("a\r\n");
        QVERIFY(f->isMaximized());
        // Changes the state for the running program only. After Stop the profile must still hold
        // 3, so the user's entry outlives whatever was done with the windows.
        f->showNormal();
        Stop();
        QCOMPARE(IniSettings(ConfPath().toStdString()).ReadInt("Settings", "ShowCmd", 0), 3);
    }

    void rulerFitsAfterResize() {
        Start();
        DocumentWindow* f = OpenLines("a\r\n");
        f->resize(f->width() + 37, f->height());
        QCOMPARE(f->PositionBar()->Ruler()->geometry(),
                 f->PositionBar()->rect().adjusted(1, 1, -1, -1));
    }

    void closingDocumentWindows() {
        Application& app = Start();
        DocumentWindow* f = OpenLines("a\r\n");
        Document* doc = &f->GetDocument();
        // A second window on the same document: closing one asks nothing.
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_WINDOW_NEW));
        // FramesOf lists the windows of one document in the order they were opened, and from the
        // second on the title carries the number: "doc.txt:2".
        QCOMPARE(app.FramesOf(*doc).size(), std::size_t{2});
        QCOMPARE(ShownTitle(app.FramesOf(*doc)[1]), QString("doc.txt:2"));
        doc->SetModifiedFlag(true);
        // The document is modified but still has another window, so nothing would be lost and no
        // question may come.
        QVERIFY(app.FramesOf(*doc)[1]->close());
        QVERIFY(messages_.isEmpty());
        QCOMPARE(app.FramesOf(*doc).size(), std::size_t{1});
        // The last one asks; Cancel keeps it.
        answer_ = ui::kIdCancel;
        // close returns false when the question is cancelled, and both window and document stay.
        // With the answer no, the last window closes and the document goes with it.
        QVERIFY(!f->close());
        QCOMPARE(messages_.size(), 1);
        answer_ = ui::kIdNo;
        QVERIFY(f->close());
        QVERIFY(app.Documents().empty());
        // Waits for the menu, because the switch back to set 2 may only happen once the event loop
        // has run.
        QTRY_COMPARE(app.MainFrame()->CurrentMenu(), 2);
    }

    void saveAndSaveAs() {
        Application& app = Start();
        DocumentWindow* f = OpenLines("a\r\n");
        Document& doc = f->GetDocument();
        const QString target = File("saved.txt");
        // The hook stands in for the file dialog and returns the path to save under. It refers to
        // this function's locals, so it must be cleared before the function ends.
        Application::g_saveFileNameHook = [&](const QString&) { return target; };
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE_AS));
        Application::g_saveFileNameHook = nullptr;
        QVERIFY(QFile::exists(target));
        QCOMPARE(ShownTitle(f), QString("saved.txt"));
        QCOMPARE(app.RecentFiles().value(0), target);
        // A folder in the way: the message, and the document stays modified.
        QDir(dir_->path()).mkdir("blocked.txt");
        doc.SetModifiedFlag(true);
        Application::g_saveFileNameHook = [&](const QString&) { return File("blocked.txt"); };
        app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE_AS);
        Application::g_saveFileNameHook = nullptr;
        // A failed save gives one message and nothing else changes: the flag stays set, so the
        // document still counts as unsaved.
        QCOMPARE(messages_, QStringList{QStringLiteral("ファイルに書き込めません")});
        QVERIFY(doc.IsModified());
    }

    // ---- main window placement ----

    void placementRoundTrip_data() {
        QTest::addColumn<int>("state");  // 1 normal, 2 minimised, 3 maximised
        QTest::newRow("normal") << 1;
        QTest::newRow("maximised") << 3;
        QTest::newRow("minimised") << 2;
    }
    // Stores the placement by closing, checks the stored text, then starts a second run on the
    // same profile and checks that the window comes back the same. The rectangle stored is the
    // normal one even when the window is closed maximised or minimised.
    void placementRoundTrip() {
        QFETCH(int, state);
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        main->setGeometry(40, 50, 640, 420);
        if (state == 3) main->showMaximized();
        if (state == 2) main->showMinimized();
        main->close();
        // Read after close but before Stop, while the application and its profile still exist.
        const std::string stored = app.Profile().ReadString("Settings", "WindowPos", "");
        std::optional<WindowPlacement> wp = MainWindow::ParsePlacement(stored);
        QVERIFY2(wp, stored.c_str());
        QCOMPARE(int(wp->showCmd), state);
        // The flag value 2 goes with the maximised state alone.
        QCOMPARE(wp->flags, state == 3 ? 2u : 0u);
        // right and bottom are stored as the first pixel outside, whereas a QRect built from two
        // points includes the second. With left 40 and right 680 the corner is 679, which gives
        // the width 640.
        QCOMPARE(QRect(QPoint(wp->left, wp->top), QPoint(wp->right - 1, wp->bottom - 1)),
                 QRect(40, 50, 640, 420));
        Stop();

        Application& again = Start();
        MainWindow* next = again.MainFrame();
        QCOMPARE(next->isMaximized(), state == 3);
        QCOMPARE(next->isMinimized(), state == 2);
        // A maximised or minimised window has to be restored first, because geometry would
        // otherwise give that state's rectangle and not the one stored.
        if (state == 3) next->showNormal();
        if (state == 2) next->showNormal();
        QCOMPARE(next->geometry(), QRect(40, 50, 640, 420));
    }

    void placementText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The ten numbers are flags, show state, four that are -1 here, then left, top, right and
        // bottom. Fewer than ten are refused as a whole, while anything after the tenth is
        // ignored, and blanks before a number do no harm.
        QTest::newRow("ten numbers") << "2,3,-1,-1,-1,-1,10,20,610,420" << true;
        QTest::newRow("nine numbers") << "0,1,-1,-1,-1,-1,10,20,610" << false;
        QTest::newRow("text after the tenth") << "0,1,-1,-1,-1,-1,10,20,610,420,99xyz" << true;
        QTest::newRow("blanks") << "0, 1,-1,-1,-1,-1,10,20,610,420" << true;
        QTest::newRow("not numbers") << "a,b" << false;
        QTest::newRow("empty") << "" << false;
    }
    void placementText() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(MainWindow::ParsePlacement(text.toStdString()).has_value(), valid);
    }

    void nineNumberPlacementIsIgnored() {
        IniSettings(ConfPath().toStdString())
            .WriteString("Settings", "WindowPos", "0,3,-1,-1,-1,-1,10,20,610");
        // The stored text asks for the maximised state but lacks its last number. None of it may
        // be used, neither the state nor the corner at 10,20.
        Application& app = Start();
        QVERIFY(app.MainFrame()->isVisible());
        QVERIFY(!app.MainFrame()->isMaximized());
        QVERIFY(app.MainFrame()->geometry() != QRect(10, 20, 600, 400));
        WindowPlacement wp;
        wp.flags = 2;
        wp.showCmd = 3;
        wp.left = 1;
        wp.top = 2;
        wp.right = 3;
        wp.bottom = 4;
        // Six fields are set above; the four in the middle keep their default of -1 and are
        // written out all the same, so that ParsePlacement finds its ten numbers.
        QCOMPARE(MainWindow::FormatPlacement(wp), std::string("2,3,-1,-1,-1,-1,1,2,3,4"));
    }

    // ---- painting ----

    void targetLinesWhiteOnNavyUnderTheTextOnly() {
        Start();
        // The display font, for the glyphs of the kanji.
        QUILLORY_QREQUIRE(quillory::testing::MissingFont("IPAGothic", "fonts-ipafont-gothic"));
        DocumentWindow* frame = OpenLines(Sjis("漢字AB\r\nCD\r\n"));
        DocumentView* view = frame->View();
        Document& doc = frame->GetDocument();
        // Only the first line is in the range, so one picture shows a target line and an ordinary
        // one to compare.
        doc.SetTarget(doc.Target().WithRange(1, 1));
        doc.UpdateAllViews();
        const int w = view->CharWidth(), h = view->CharHeight();
        QImage img(view->viewport()->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The painter lives in a block of its own, so drawing is finished before any pixel is
            // read.
            QPainter p(&img);
            view->Draw(p, img.rect());
        }
        // Counts exact matches of one colour. The loops include right and bottom, since QRect's
        // right and bottom name the last pixel inside.
        auto count = [&](QRect r, QColor c) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (img.pixelColor(x, y) == c) ++n;
            return n;
        };
        const QColor navy(0, 0, 128), white(255, 255, 255);
        // Every channel has to be below 100, so the navy background with its blue of 128 does not
        // count as ink.
        auto dark = [&](QRect r) {  // glyph ink, antialiased or not
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.red() < 100 && c.green() < 100 && c.blue() < 100) ++n;
                }
            return n;
        };
        const QRect text0(0, 0, 6 * w, h);  // 漢字AB: six bytes, six cells
        // The background must cover more than half of the text area, while the glyphs are found by
        // pure white. No black pixel may occur, because that would be text drawn in the ordinary
        // colour.
        QVERIFY(count(text0, navy) > text0.width() * text0.height() / 2);
        QVERIFY(count(text0, white) > 10);  // the glyphs
        QCOMPARE(count(text0, QColor(0, 0, 0)), 0);
        // Right of the line-end mark the row keeps the window's white.
        const QRect rest0(7 * w, 0, 20 * w, h);
        // The text takes cells 0 to 5 and the line-end mark cell 6, so the area from 7 * w on must
        // be white in every pixel.
        QCOMPARE(count(rest0, white), rest0.width() * rest0.height());
        // The line that is not a target: black on white.
        const QRect text1(0, h, 2 * w, h);
        QVERIFY(dark(text1) > 5);
        QCOMPARE(count(text1, navy), 0);
        // END in its own blue under the last line.
        QVERIFY(count(QRect(0, 2 * h, 3 * w, h), QColor(0, 128, 255)) > 5);
    }

    void undecodableBytesKeepTheirCells() {
        Start();
        // Written as two literals because the "B" is a hex digit and would otherwise be read as
        // part of the escape. The line is three bytes, the middle one not decodable.
        DocumentWindow* frame = OpenLines(
            "A\x80"
            "B\r\n");
        DocumentView* view = frame->View();
        const int w = view->CharWidth(), h = view->CharHeight();
        QImage img(view->viewport()->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            view->Draw(p, img.rect());
        }
        // Each of the three bytes draws inside its own cell only: ink in every cell.
        for (int cell = 0; cell < 3; ++cell) {
            int ink = 0;
            for (int y = 0; y < h; ++y)
                for (int x = cell * w; x < (cell + 1) * w; ++x)
                    if (img.pixelColor(x, y) != QColor(255, 255, 255)) ++ink;
            // The second cell is the one in question: a byte that cannot be decoded still has to
            // leave a visible mark in a cell of its own, or the columns after it would shift. The
            // message names the cell that was empty.
            QVERIFY2(ink > 0, qPrintable(QString::number(cell)));
        }
    }

    void clippedLinesPaintLikeWholeLines_data() {
        QTest::addColumn<int>("offsetCells");
        QTest::newRow("at a character") << 1000;
        QTest::newRow("inside a two-byte character") << 1001;
        QTest::newRow("near the start") << 1;
    }
    // Long lines can be drawn by handling only the part inside the given limits. That needs a
    // correct character start somewhere in the middle of the bytes, so the result is compared
    // pixel for pixel with drawing the line in full.
    void clippedLinesPaintLikeWholeLines() {
        QFETCH(int, offsetCells);
        Start();  // the display font needs the application
        // After the "a" the pattern x字字 repeats every five cells, for 3334 bytes in all. The
        // offsets 1000 and 1001 lie far from both ends, and between them the left edge falls once
        // inside a 字 and once on a character's start.
        std::string line = "a";
        for (int i = 0; i < 2000; ++i)
            line +=
                cp932::FromUtf8(i % 3 ? "字" : "x").bytes;  // 0x8E 0x9A: a trail that could lead
        const int w = display::FontMetrics().charWidth, h = display::FontMetrics().charHeight;
        const QSize size(60 * w, h);
        // Shifts the line left so that the wanted cell stands at x = 0 of an image 60 cells wide.
        // The two calls differ only in the limits 0 and the image's width.
        auto paint = [&](bool clipped) {
            QImage img(size, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            if (clipped)
                display::DrawLine(p, -offsetCells * w, 0, line, Qt::white, QColor(0, 0, 128), 0,
                                  size.width());
            else
                display::DrawLine(p, -offsetCells * w, 0, line, Qt::white, QColor(0, 0, 128));
            return img;
        };
        const QImage clipped = paint(true);
        QCOMPARE(clipped, paint(false));
        // Two blank images would also be equal, so this makes sure that something was drawn: on a
        // navy background at least one of two neighbouring pixels in the middle is not white.
        QVERIFY(clipped.pixelColor(size.width() / 2, h / 2) != QColor(Qt::white) ||
                clipped.pixelColor(size.width() / 2 + 1, h / 2) != QColor(Qt::white));
    }

    // ---- the text as it holds it ----

    // 0x5C is U+005C: drawn leaning like a backslash (ink high on the left, low on the right),
    // not as the symmetric yen the Japanese face has there; the setting brings the yen back.
    void backslashIsDrawnAsABackslash() {
        QUILLORY_QREQUIRE(testing::MissingFont("DejaVu Sans Mono", "fonts-dejavu-core"));
        Start();
        QVERIFY(!display::BackslashFamily().isEmpty());
        const int w = display::FontMetrics().charWidth, h = display::FontMetrics().charHeight;
        // Draws into an image of exactly one cell, so all the ink belongs to the one character.
        // The last argument chooses between the two shapes that the setting switches.
        auto paint = [&](std::string_view bytes, bool yen) {
            QImage img(QSize(w, h), QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            display::DrawLine(p, 0, 0, bytes, Qt::black, QColor(), 0, w, yen);
            return img;
        };
        // The mean column of the ink in the upper and the lower half of the cell.
        auto lean = [&](const QImage& img) {
            // Index 0 is the upper half and 1 the lower, chosen by the comparison y >= h / 2. The
            // result is the lower mean less the upper: ink around column 2 above and 5 below gives
            // 3.0, leaning down to the right. Without ink in one half it is 0.0, which fails the
            // backslash check.
            double sum[2] = {0, 0}, n[2] = {0, 0};
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (qGray(img.pixel(x, y)) < 128) {
                        sum[y >= h / 2] += x;
                        n[y >= h / 2] += 1;
                    }
            return n[0] && n[1] ? sum[1] / n[1] - sum[0] / n[0] : 0.0;
        };
        QVERIFY2(lean(paint("\\", false)) > 1.0, "\\ should lean down to the right");
        QVERIFY(qAbs(lean(paint("\\", true))) < 1.0);  // the yen stands upright
        // The tilde follows the same switch as the backslash, so its two drawings must differ as
        // well.
        QVERIFY(paint("~", false) != paint("~", true));
        // The setting is read at each paint, and the settings dialog writes it.
        DocumentWindow* f = OpenLines("C:\\dir ~user\r\n");
        QVERIFY(f);
        f->resize(400, 200);
        auto shown = [f] {
            QImage img(f->View()->viewport()->size(), QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            f->View()->Draw(p, img.rect());
            return img;
        };
        const QImage before = shown();
        // Takes the place of running the settings dialog: it finds the box by object name, checks
        // its label, ticks it and accepts. If the box is missing or labelled otherwise the dialog
        // is rejected, the setting stays at 0 and the check of YenSign fails.
        ui::SetDialogRunner([](QDialog& d) {
            auto* box = d.findChild<QCheckBox*>(QStringLiteral("120"));
            if (!box || box->text() != QString::fromUtf8("0x5C を ¥ で表示"))
                return int(QDialog::Rejected);
            box->setChecked(true);
            d.accept();
            return int(QDialog::Accepted);
        });
        app_->MainFrame()->OnCommand(cmd::ID_OPTIONS_SETTINGS);
        ui::SetDialogRunner({});
        QCOMPARE(app_->Profile().ReadInt("System", "YenSign", 0), 1);
        // shown paints the view again from the start, so the changed setting has to take effect
        // without reopening the document.
        QVERIFY(shown() != before);
        // Copying still gives the text's own characters.
        f->View()->RunOwnCommand(cmd::ID_EDIT_COPY);
        // The setting changes only the drawing: the clipboard gets the backslash and the tilde,
        // not the shapes shown for them.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("C:\\dir ~user\r\n"));
    }

    // ---- unsaved changes and closing ----

    void modifiedDocumentsAreMarked() {
        Start();
        // The two leading blanks give the trim command something to remove, so the document really
        // changes.
        DocumentWindow* f = OpenLines("  a\r\n");
        QVERIFY(f);
        MainWindow* main = app_->MainFrame();
        QCOMPARE(ShownTitle(f), QString("doc.txt"));
        QCOMPARE(ShownTitle(main), QString("Quillory - doc.txt"));
        main->OnCommand(cmd::ID_FORMAT_TRIM_LEADING);
        QCOMPARE(ShownTitle(f), QString("doc.txt*"));
        QCOMPARE(ShownTitle(main), QString("Quillory - doc.txt*"));
        main->OnCommand(cmd::ID_FILE_SAVE);
        QCOMPARE(ShownTitle(f), QString("doc.txt"));
        QCOMPARE(ShownTitle(main), QString("Quillory - doc.txt"));
        // Two windows on one document carry the mark together.
        main->OnCommand(cmd::ID_FORMAT_TRIM_LEADING);  // an operation always sets the flag
        main->OnCommand(cmd::ID_WINDOW_NEW);
        // With two windows each title also carries its window number, so the loop looks only at
        // how the title ends.
        QCOMPARE(app_->FramesOf(f->GetDocument()).size(), 2u);
        for (DocumentWindow* w : app_->FramesOf(f->GetDocument()))
            QVERIFY2(ShownTitle(w).endsWith(QLatin1Char('*')), qPrintable(ShownTitle(w)));
    }

    void closingActivatesTheWindowUsedLast() {
        Start();
        WriteBytes(File("a.txt"), "a\r\n");
        WriteBytes(File("b.txt"), "b\r\n");
        WriteBytes(File("c.txt"), "c\r\n");
        MainWindow* main = app_->MainFrame();
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) app_->OpenDocumentFile(File(name));
        // Gives an empty string when no window is active, so a failed comparison shows that case
        // instead of crashing on a null frame.
        auto active = [main] {
            return main->ActiveFrame() ? ShownTitle(main->ActiveFrame()) : QString();
        };
        // Picks the window by its title. A name that matches none does nothing, and the comparison
        // that follows would then fail.
        auto activate = [this, main](const QString& name) {
            for (QMdiSubWindow* w : main->MdiArea()->subWindowList())
                if (ShownTitle(w) == name) main->MdiArea()->setActiveSubWindow(w);
        };
        // Used last: b, then a, then the pasted one; closing goes back along that order.
        activate("b.txt");
        activate("a.txt");
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        main->OnCommand(cmd::ID_EDIT_PASTE);
        // The order of use is now NewTxt1, a, b, c. Going by the order of opening, c.txt would
        // come up after the pasted window, so the a.txt expected next tells the two rules apart.
        QCOMPARE(active(), QString("NewTxt1"));
        main->OnCommand(cmd::ID_FILE_CLOSE);
        QCOMPARE(active(), QString("a.txt"));
        main->OnCommand(cmd::ID_FILE_CLOSE);
        QCOMPARE(active(), QString("b.txt"));
        // Closed through its own window (the title bar's button) as well.
        activate("c.txt");
        activate("b.txt");
        main->ActiveFrame()->close();
        QCOMPARE(active(), QString("c.txt"));
    }

    // ---- the encoding pane ----

    // The pane changes with the operation, before its message, and names what a text the
    // guess calls binary mostly is.
    void encodingPaneFollowsTheOperation() {
        Start();
        QByteArray text;
        for (int i = 0; i < 40; ++i) text += Sjis("日本語の文章です。かな漢字まじり\r\n");
        text += Sjis("①髙\r\n");  // code page 932 only: no EUC form
        DocumentWindow* f = OpenLines(text);
        QVERIFY(f);
        MainWindow* main = app_->MainFrame();
        // Without the question the only message left is the report of what could not be converted,
        // so the hook below records the pane at exactly that moment.
        app_->Profile().WriteInt("System", "Verify", 0);  // no question first
        QCOMPARE(main->EncodingText(), QString::fromUtf8("シフトJIS"));
        QString seenAtMessage;
        ui::SetMessageHook([&](QWidget*, const QString& t, ui::MessageKind) {
            messages_ << t;
            seenAtMessage = main->EncodingText();
            return ui::kIdOk;
        });
        main->OnCommand(cmd::ID_CONVERT_SJIS_TO_EUC);
        QCOMPARE(messages_.size(), 1);  // the unconvertible character's report
        // The pane read inside the hook equals the pane after the command, so it had been updated
        // before the message appeared.
        QCOMPARE(seenAtMessage, main->EncodingText());
        // EUC throughout but for the bytes that had no EUC form: EUC (or mostly EUC where the
        // guess gives up), never binary.
        QVERIFY2(main->EncodingText().endsWith(QStringLiteral("EUC")),
                 qPrintable(main->EncodingText()));
        // Undone, it is Shift-JIS again at once.
        main->OnCommand(cmd::ID_EDIT_UNDO);
        QCOMPARE(main->EncodingText(), QString::fromUtf8("シフトJIS"));
        // The hook refers to this function's locals: closing must not reach it.
        ui::SetMessageHook([this](QWidget*, const QString& t, ui::MessageKind) {
            messages_ << t;
            return answer_;
        });
    }

    // What decides "mostly": more than half of the non-ASCII bytes, and no NUL anywhere.
    void mostlyEncodingNeedsAMajority_data() {
        QTest::addColumn<int>("eucLines");
        QTest::addColumn<QByteArray>("other");  // a line of its own
        QTest::addColumn<int>("otherLines");
        QTest::addColumn<QString>("expected");  // the pane
        // Of these three bytes 85 and A4 are not ASCII and form no EUC character, while 40 is
        // ASCII and does not count towards the majority.
        const QByteArray stray("\x85\x40\xA4");
        QTest::newRow("a few stray bytes after EUC")
            << 1 << stray << 1 << QString::fromUtf8("ほぼEUC");
        // The EUC line has 16 characters, or 32 non-ASCII bytes. One stray line adds 2, so EUC has
        // 32 of 34 and the majority. Six lines with three strays each add 36, and 32 of 68 is less
        // than half.
        QTest::newRow("broken lines outweigh")
            << 1 << stray + stray + stray << 6 << QString::fromUtf8("バイナリ");
        // The stray line of the first row with a NUL in it: not "mostly" anything.
        QTest::newRow("a NUL keeps it binary")
            << 1 << stray + QByteArray("ab\0cd", 5) << 1 << QString::fromUtf8("バイナリ");
    }
    void mostlyEncodingNeedsAMajority() {
        QFETCH(int, eucLines);
        QFETCH(QByteArray, other);
        QFETCH(int, otherLines);
        QFETCH(QString, expected);
        // Works on a Document alone, without starting the program. The profile is declared first,
        // so it is destroyed after the document that was built on it.
        MemorySettings profile;
        Document doc(profile);
        std::string euc;
        codes::SjisToEucLine(Sjis("日本語の文章です。かな漢字まじり").toStdString(), euc);
        std::string text;
        for (int i = 0; i < eucLines; ++i) text += euc + "\r\n";
        for (int i = 0; i < otherLines; ++i) text += other.toStdString() + "\r\n";
        doc.NewFromText(text);
        // States the precondition: the "mostly" wording matters only for a text whose guess is
        // binary. If the guess ever recognised these bytes, the pane check would no longer test
        // the majority rule.
        QCOMPARE(doc.Guess().encoding, codes::Encoding::Binary);  // what the guess gives up on
        QCOMPARE(ui::EncodingPaneText(doc), expected);
    }

    // ---- help ----

    void missingHelpFileIsNamed() {
        // An installed help file would open normally and no message would come, so the test cannot
        // run there.
        if (QFile::exists(HelpFilePath())) QSKIP("a help file is installed beside the tests");
        Application& app = Start();
        app.MainFrame()->OnCommand(cmd::ID_HELP_KEYWORD);
        QCOMPARE(messages_.size(), 1);
        QVERIFY(messages_[0].contains(QFileInfo(HelpFilePath()).fileName()));
    }

    void helpDescribesEveryMenuCommand() {
        HelpViewer help(nullptr);
        QVERIFY(help.Load(QStringLiteral(QUILLORY_HELP_SOURCE)));
        // The source is read a second time as raw text, because the check below searches the HTML
        // itself and not what the viewer shows.
        QFile f(QStringLiteral(QUILLORY_HELP_SOURCE));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        Application& app = Start();
        // Removes what belongs to the menu and not to the name: a mnemonic in brackets, the three
        // dots and a lone ampersand. "整形(&F)" becomes "整形".
        static const QRegularExpression decoration(QStringLiteral("\\(&.\\)|\\.\\.\\.|&"));
        QStringList missing;
        for (const auto* menus : {&app.MainFrame()->Menu2(), &app.MainFrame()->Menu3()}) {
            for (QMenu* top : *menus) {
                // Walks the sub-menus with a stack in place of recursion; each action that has a
                // menu puts it on the stack to be visited later.
                std::vector<QMenu*> pending{top};
                while (!pending.empty()) {
                    QMenu* m = pending.back();
                    pending.pop_back();
                    for (QAction* a : m->actions()) {
                        if (a->menu()) pending.push_back(a->menu());
                        // Recent file entries are skipped because their text is a file name, and
                        // an action with a sub-menu because its entries are looked at instead.
                        if (a->isSeparator() || a->menu() || a->property("mruEntry").toBool())
                            continue;
                        // A menu text carries its shortcut after a tab, and only the part before
                        // it is the command's name.
                        QString label = a->text().section('\t', 0, 0).remove(decoration).trimmed();
                        // The sub-menu's entries name their conversion together with it.
                        if (label.size() <= 4 && m != top) continue;
                        if (!html.contains(label)) missing << label;
                    }
                }
            }
        }
        // The missing labels are gathered first and reported together, so one run names every
        // command that still lacks a description.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        // The keyword index: filtering and opening a keyword.
        QVERIFY(help.Keywords()->count() > 40);
        help.ShowKeywordSearch(QStringLiteral("置換"));
        int shown = 0;
        // The search hides entries and does not remove them, so count stays the same and the
        // visible ones have to be counted one by one.
        for (int i = 0; i < help.Keywords()->count(); ++i)
            if (!help.Keywords()->item(i)->isHidden()) ++shown;
        QCOMPARE(shown, 2);
        // The search must also make a matching entry the current one, so that the keyword can be
        // opened without a further choice.
        QVERIFY(help.Keywords()->currentItem()->text().contains(QStringLiteral("置換")));
        QVERIFY(help.FindNext());
        help.close();
    }
};

// Supplies main, which creates the application object and runs the private slots as tests. The
// class is defined in a source file, so its moc output has to be included after it.
QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
