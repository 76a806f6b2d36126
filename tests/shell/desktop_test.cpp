// The windowed program as a Linux desktop user meets it, offscreen: the command line, dropped
// files, the file dialogs, the key file's place, Qt's own dialogs in Japanese, the display face,
// and the smaller window defects (title, drag, blank target lines, help, dialog placement).
#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

#include "convert/cp932.h"
#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/editor_dlg.h"
#include "shell/help.h"
#include "shell/mainframe.h"
#include "tests/support/program.h"
#include "tests/support/requirements.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/display.h"
#include "ui/display_font.h"
#include "ui/frame.h"
#include "ui/view.h"

using namespace quillory;

namespace {

// The file is opened without the text flag, so "\r\n" reaches the disk as exactly those two bytes,
// and an existing file is truncated. The destructor closes it, so the content is complete when the
// call returns. A failed QVERIFY leaves only this helper; the calling test runs on, already marked
// as failed.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Positions are in the widget's own coordinates. sendEvent delivers at once, without the event
// queue, so a test can check the result on the very next line.
void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The button set says what is still held after the event: on a release the button is already
    // up, while a move must carry it or the widget would not see a drag.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

// Runs `step` on the next modal window once it is up (the caller then runs what opens it).
void WhenModal(std::function<void(QWidget*)> step) {
    // The zero timer fires only when an event loop next runs, which is normally the loop of the
    // dialog that the caller opens right afterwards. If no modal window is up by then, the step
    // queues itself again. It is captured by value because this call has returned long before. The
    // step has to close the dialog, or the call that opened it stays blocked.
    QTimer::singleShot(0, [step] {
        if (QWidget* w = QApplication::activeModalWidget())
            step(w);
        else
            WhenModal(step);
    });
}

// Waits inside a running modal loop until `done` holds (at most five seconds).
bool Until(const std::function<bool()>& done) {
    // The callers run inside a dialog's callback, so sleeping alone would freeze the dialog they
    // wait for. Each pass handles pending events, which lets results from the file model's
    // background thread arrive.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Asking once more counts a condition that came true in the last pass. After a timeout the
    // result is false, and the caller's later comparison shows what was missing.
    return done();
}

// Reads the names through the view's own model and root index, so it sees just the rows the dialog
// shows for the current folder after its filter. Without a list view the result is empty.
QStringList ListedNames(QFileDialog* dialog) {
    QStringList names;
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!list || !list->model()) return names;
    const QModelIndex root = list->rootIndex();
    for (int r = 0; r < list->model()->rowCount(root); ++r)
        names << list->model()->index(r, 0, root).data().toString();
    // Sorting makes the comparisons independent of the order in which the dialog arranges or loads
    // its entries.
    names.sort();
    return names;
}

// True when the text holds only hiragana, katakana and spaces: "あんごう" passes, "削除" fails at its
// first character. An empty string passes too.
bool AllKana(const QString& s) {
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // The second range runs up to U+30FC, so the long-vowel mark in a word such as "コピー"
        // counts as kana.
        const bool kana = (u >= 0x3041 && u <= 0x3096) || (u >= 0x30A1 && u <= 0x30FC);
        if (!kana && c != QLatin1Char(' ') && u != 0x30FB) return false;
    }
    return true;
}

}  // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it, and does so
// for every data row as well. The fixture supplies the running program as app_, its folder as
// dir_, and the Start, Stop and File helpers. QObject must stay the first base class, as moc
// requires.
class DesktopTest : public QObject, protected quillory::testing::ProgramFixture {
    Q_OBJECT

  private:
    // Texts of the messages the program raised, in order. The list is emptied per test and not per
    // Start, so a test that starts the program twice sees the messages of both runs together.
    QStringList messages_;

    // Window titles in the order the windows were created, which is how the tests check the order
    // of opening. The program must be running, since app_ is used without a check.
    QStringList Titles() const {
        QStringList titles;
        for (QMdiSubWindow* w : app_->MainFrame()->MdiArea()->subWindowList())
            titles << ShownTitle(w);
        return titles;
    }

  private slots:
    // Every test gets a new empty folder, so files and settings from one test cannot reach the
    // next. The message hook records each text and answers OK in place of a user.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        messages_.clear();
        ui::SetMessageHook([this](QWidget*, const QString& text, ui::MessageKind) {
            messages_ << text;
            return ui::kIdOk;
        });
    }
    // Runs after failed tests too, so an early return does not leave the hooks set. Stop comes
    // first, while the message hook is still in place, so a message raised during shutdown still
    // goes to the recorder.
    void cleanup() {
        Stop();
        ui::SetMessageHook({});
        // These two hooks are static and outlive the application object, so they have to be
        // cleared by hand.
        Application::g_openFileNameHook = nullptr;
        Application::g_saveFileNameHook = nullptr;
    }

    // ---- the command line ----

    void commandLineWords_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<bool>("error");
        QTest::newRow("files") << QStringList{"a.txt", "b.txt"} << QStringList{"a.txt", "b.txt"}
                               << false << false << false;
        QTest::newRow("help") << QStringList{"--help"} << QStringList{} << true << false << false;
        // An option counts wherever it stands, and the words around it are still collected.
        QTest::newRow("-h") << QStringList{"a", "-h"} << QStringList{"a"} << true << false << false;
        QTest::newRow("version") << QStringList{"--version"} << QStringList{} << false << true
                                 << false;
        // Everything after "--" is a word even if it starts with a dash, and the "--" itself is
        // dropped.
        QTest::newRow("after --") << QStringList{"--", "--help", "-x"}
                                  << QStringList{"--help", "-x"} << false << false << false;
        QTest::newRow("standard input name")
            << QStringList{"-"} << QStringList{"-"} << false << false << false;
        // An unknown option sets the error but does not stop the parsing: "a" is still returned as
        // a word.
        QTest::newRow("unknown option")
            << QStringList{"--bogus", "a"} << QStringList{"a"} << false << false << true;
    }
    void commandLineWords() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, words);
        const CommandLine c = ParseCommandLine(args);
        QCOMPARE(c.words, words);
        QTEST(c.help, "help");
        QTEST(c.version, "version");
        // Only the presence of an error text is checked, so its wording can change without
        // touching the data rows.
        QTEST(!c.error.isEmpty(), "error");
    }

    void eachWordOpensItsFile() {
        WriteBytes(File("a.txt"), "a\r\n");
        WriteBytes(File("b.txt"), "b\r\n");
        Application& app = Start({File("a.txt"), File("b.txt")});
        QCOMPARE(Titles(), (QStringList{"a.txt", "b.txt"}));
        // Files open from left to right and the last one ends up active.
        QCOMPARE(ShownTitle(app.MainFrame()->ActiveFrame()), QString("b.txt"));
        QVERIFY(messages_.isEmpty());
        // A word that names nothing is reported and the others still open.
        Start({File("a.txt"), File("missing.txt")});
        QCOMPARE(Titles(), QStringList{"a.txt"});
        // The first run reported nothing, so the single message in the list belongs to the missing
        // file of the second run.
        QCOMPARE(messages_, QStringList{QStringLiteral("ファイルが見つかりません")});
    }

    void joinedWordsOnlyWhenTheyAloneNameAFile() {
        // "my file.txt" split by the shell: the old one-path form.
        WriteBytes(File("my file.txt"), "m\r\n");
        // The split gives one word ending in "my" and a second word "file.txt". Neither names a
        // file, but joined again with a space they do, so one window opens.
        Start(File("my file.txt").split(QLatin1Char(' ')));
        QCOMPARE(Titles(), QStringList{"my file.txt"});
        QVERIFY(messages_.isEmpty());
        // When a word names a file by itself, every word is its own path.
        WriteBytes(File("x.txt"), "x\r\n");
        WriteBytes(File("x.txt y.txt"), "xy\r\n");
        // Joined, these words would name the existing "x.txt y.txt". Because the first word is a
        // file by itself, joining is not tried: x.txt opens, and y.txt, which is relative and does
        // not exist, gives the one message.
        Start({File("x.txt"), QStringLiteral("y.txt")});
        QCOMPARE(Titles(), QStringList{"x.txt"});
        QCOMPARE(messages_.size(), 1);
        // No arguments give no paths, not one empty path.
        QCOMPARE(DocumentPaths({}), QStringList{});
    }

    void programAnswersHelpAndVersionWithoutADisplay() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With these variables gone the child process has no display to connect to, and creating a
        // GUI application would abort it. The platform variable goes as well, since one inherited
        // from an offscreen test run would hide such a mistake.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUILLORY_PROGRAM), {QStringLiteral("--version")});
        // This also fails when the program could not be started at all.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().startsWith("quillory (Quillory) "));
        // The help option comes after a file name here and still wins: the usage is printed and
        // the process ends without opening a.txt.
        p.start(QStringLiteral(QUILLORY_PROGRAM),
                {QStringLiteral("a.txt"), QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("Usage: quillory"));
        // The run with the bad option gets the offscreen platform, so the exit code 2 checked
        // below cannot be confused with a failure to find a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUILLORY_PROGRAM), {QStringLiteral("--bogus")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("'--bogus'"));
    }

    // ---- dropped files ----

    void droppedFilesOpenLikeOpen() {
        WriteBytes(File("d1.txt"), "1\r\n");
        WriteBytes(File("d2.txt"), "2\r\n");
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        QMimeData data;
        // The web address is mixed in to show that it is skipped. It opens no window, and the
        // exact message list at the end of the test proves that it is not reported either.
        data.setUrls({QUrl::fromLocalFile(File("d1.txt")), QUrl::fromLocalFile(File("d2.txt")),
                      QUrl(QStringLiteral("https://example.com/x.txt"))});
        // Dropped anywhere, the empty window area included.
        QWidget* target = main->MdiArea()->viewport();
        const QPoint at(20, 20);
        // In a real drag Qt delivers the drop only if the enter event was accepted. These events
        // are sent directly, so acceptance has to be checked separately for each.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(Titles(), (QStringList{"d1.txt", "d2.txt"}));
        // The recent list has the newest file first, and d2.txt was opened last.
        QCOMPARE(app.RecentFiles().value(0), File("d2.txt"));
        // Text that names no file is not taken.
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QDragEnterEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        // Starting from the ignored state means that only a handler could turn this event into an
        // accepted one.
        other.ignore();
        QCoreApplication::sendEvent(target, &other);
        QVERIFY(!other.isAccepted());
        // A dropped file that is gone is reported like one chosen in the open dialog.
        QMimeData goneData;
        goneData.setUrls({QUrl::fromLocalFile(File("gone.txt"))});
        QDragEnterEvent goneEnter(at, Qt::CopyAction, &goneData, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &goneEnter);
        QDropEvent gone(QPointF(at), Qt::CopyAction, &goneData, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &gone);
        QCOMPARE(messages_, QStringList{QStringLiteral("ファイルが見つかりません")});
    }

    // ---- file dialogs ----

    void fileDialogsOfferTextFilesFirst() {
        Application& app = Start();
        const QStringList filters{QStringLiteral("テキストファイル (*.txt)"),
                                  QStringLiteral("すべてのファイル (*)")};
        QStringList shown, labels;
        // The step is set up before the command because OnCommand blocks in the dialog. That
        // blocking also makes the captures by reference valid: the locals outlive the dialog.
        WhenModal([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            QVERIFY(dlg);
            shown = dlg->nameFilters();
            for (auto* l : dlg->findChildren<QLabel*>()) labels << l->text();
            // Rejecting ends the dialog's loop and lets OnCommand return; the texts must be read
            // before that.
            dlg->reject();
        });
        app.MainFrame()->OnCommand(cmd::ID_FILE_OPEN);
        QCOMPARE(shown, filters);
        QVERIFY2(labels.contains(QStringLiteral("ファイルの種類:")), qPrintable(labels.join('|')));

        // Pasting with no document open creates an unnamed one, which the save dialog then needs a
        // name for.
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        app.MainFrame()->OnCommand(cmd::ID_EDIT_PASTE);
        QString proposed;
        WhenModal([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            QVERIFY(dlg);
            shown = dlg->nameFilters();
            // selectedFiles gives full paths, so the folder is cut off and just the proposed name
            // is compared.
            proposed = QFileInfo(dlg->selectedFiles().value(0)).fileName();
            dlg->reject();
        });
        app.MainFrame()->OnCommand(cmd::ID_FILE_SAVE_AS);
        QCOMPARE(shown, filters);
        QCOMPARE(proposed, QStringLiteral("NewTxt1.txt"));
        // Cancelling the dialog must leave the document without a path; the proposed name is not
        // taken over.
        QVERIFY(app.MainFrame()->ActiveFrame()->GetDocument().GetPathName().empty());
    }

    // ---- the key-definition file ----

    void keyFileDefaultsToTheSettingsFolder() {
        // Remembered before the start, to prove later that finding the key file does not change
        // the working directory.
        const QString elsewhere = QDir::currentPath();
        Application& app = Start();
        QCOMPARE(QString::fromStdString(app.KeyBindings().GetPath()), File("quillory.key"));
        // The settings file is read only after the program has stopped, when the default path must
        // have been stored in it.
        Stop();
        QCOMPARE(QString::fromStdString(
                     IniSettings(ConfPath().toStdString()).ReadString("System", "Keycust", "")),
                 File("quillory.key"));
        QCOMPARE(QDir::currentPath(), elsewhere);
        // A stored path is used as it stands.
        IniSettings(ConfPath().toStdString())
            .WriteString("System", "Keycust", "/somewhere/else/mine.key");
        Application& again = Start();
        // This path does not exist, yet it is kept instead of falling back to the settings folder.
        QCOMPARE(again.KeyBindings().GetPath(), std::string("/somewhere/else/mine.key"));
    }

    // ---- Qt's own dialogs ----

    void qtDialogsSpeakJapanese() {
        Application& app = Start();
        // The box is created after Start because standard buttons take their text when they are
        // made, and the translations have to be installed by then.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                             QDialogButtonBox::Yes | QDialogButtonBox::No);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("はい(&Y)"));
        QCOMPARE(box.button(QDialogButtonBox::No)->text(), QStringLiteral("いいえ(&N)"));

        // The preview of a pasted document carries its name.
        QGuiApplication::clipboard()->setText(QStringLiteral("p"));
        // Three pastes make NewTxt1 to NewTxt3, and the last is active, so the preview title must
        // carry the number 3.
        for (int i = 0; i < 3; ++i) app.MainFrame()->OnCommand(cmd::ID_EDIT_PASTE);
        QString title;
        // The runner stands in for showing the dialog: it notes the preview's title and returns as
        // if it had been cancelled. It refers to a local variable, so the previous runner is put
        // back before the test ends.
        ui::DialogRunner old = ui::SetDialogRunner([&title](QDialog& d) {
            if (qobject_cast<QPrintPreviewDialog*>(&d)) title = d.windowTitle();
            return int(QDialog::Rejected);
        });
        app.MainFrame()->OnCommand(cmd::ID_FILE_PRINT_PREVIEW);
        QCOMPARE(title, QStringLiteral("印刷のプレビュー: NewTxt3"));
        WriteBytes(File("ops.txt"), "o\r\n");
        app.OpenDocumentFile(File("ops.txt"));
        app.MainFrame()->OnCommand(cmd::ID_FILE_PRINT_PREVIEW);
        // A document with a file shows its full name with extension, while the pasted one above
        // appears without any.
        QCOMPARE(title, QStringLiteral("印刷のプレビュー: ops.txt"));
        ui::SetDialogRunner(old);
    }

    // Every text of the print dialog's tabs is Japanese: those qtbase_ja lacks come from our
    // own translation, installed after it.
    void printDialogLeavesNoEnglish() {
        Start();
        QPrinter printer;
        // With PDF output the dialog does not depend on a printer being installed.
        printer.setOutputFormat(QPrinter::PdfFormat);
        QPrintDialog dialog(&printer);
        QStringList english;
        // Matches texts made up entirely of Latin letters, spaces and mnemonic ampersands.
        // "&Options" would be listed; "コピー(&C)" is not, nor is "A4", because of its digit, nor an
        // empty text.
        static const QRegularExpression latinWord(QStringLiteral("^[A-Za-z &]+$"));
        auto look = [&](const QString& text) {
            if (latinWord.match(text).hasMatch()) english << text;
        };
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) look(b->text());
        for (QGroupBox* g : dialog.findChildren<QGroupBox*>()) look(g->title());
        for (QLabel* l : dialog.findChildren<QLabel*>()) look(l->text());
        // Tab captions are not widgets of their own, so the searches above do not find them and
        // they are read from the tab widget.
        for (QTabWidget* t : dialog.findChildren<QTabWidget*>())
            for (int i = 0; i < t->count(); ++i) look(t->tabText(i));
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(", "))));
        QCOMPARE(QCoreApplication::translate("QPrintSettingsOutput", "Double Sided Printing"),
                 QString::fromUtf8("両面印刷"));
        // Qt's own texts still come from qtbase_ja.
        QCOMPARE(QCoreApplication::translate("QPrintSettingsOutput", "Collate"),
                 QString::fromUtf8("丁合い"));
    }

    // The open dialog's types, sizes and dates are Japanese in any locale, its columns hold
    // their texts, and choosing a file still opens it.
    void fileDialogColumnsFitInJapanese() {
        Start();
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
        WriteBytes(File("some.txt"), "x\r\n");
        QStringList shown;  // type of the folder; type, size and date of the file
        bool fits = false;
        // Runs inside the loop of the dialog opened by OnFileOpen further down. On an early exit
        // the results stay empty and the size check after the dialog fails.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            d->setDirectory(dir_->path());
            auto* files = d->findChild<QFileSystemModel*>();
            auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            // Rejecting the dialog here ends the blocking call, so the test fails on its checks
            // and does not hang.
            if (!files || !tree) return d->reject();
            // What the list shows goes through the dialog's proxy, if any.
            QAbstractItemModel* model = tree->model();
            auto* proxy = qobject_cast<QAbstractProxyModel*>(model);
            auto at = [&](const QString& path, int column) {
                // The index is looked up by path in the file model and then mapped, because an
                // index may be used only with the model it belongs to.
                const QModelIndex i = files->index(path, column);
                return proxy ? proxy->mapFromSource(i) : i;
            };
            // The folder loads in the background. The loop waits up to 500 times 10 ms, about five
            // seconds, for the file's type text to appear.
            for (int i = 0; i < 500 && model->data(at(File("some.txt"), 2)).toString().isEmpty();
                 ++i)
                QTest::qWait(10);
            QTest::qWait(100);  // the columns are fitted once the folder has loaded
            shown << model->data(at(File("sub"), 2)).toString();
            // The file model's columns are size 1, type 2 and date 3; this order puts type, size
            // and date at positions 1 to 3 of the results.
            for (int column : {2, 1, 3})
                shown << model->data(at(File("some.txt"), column)).toString();
            const QFontMetrics fm(tree->font());
            // Set to true only now, so leaving the callback early counts as not fitting. Both rows
            // are then checked in columns 1 to 3, and each text must be strictly narrower than its
            // column.
            fits = true;
            for (const QString& name : {File("sub"), File("some.txt")})
                for (int column = 1; column < 4; ++column)
                    fits = fits && fm.horizontalAdvance(model->data(at(name, column)).toString()) <
                                       tree->columnWidth(column);
            // As a user types the name and presses 開く.
            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QStringLiteral("some.txt"));
            // Clicking the button takes the same path as a user, in which the dialog itself
            // resolves the typed name against the folder it shows.
            if (auto* buttons = d->findChild<QDialogButtonBox*>())
                if (QPushButton* open = buttons->button(QDialogButtonBox::Open)) open->click();
        });
        // Whatever happens above, the dialog does not stay open.
        QTimer::singleShot(10000, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        app_->OnFileOpen();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0], QString::fromUtf8("フォルダー"));
        QCOMPARE(shown[1], QString::fromUtf8("TXT ファイル"));
        // The file holds "x\r\n", which is three bytes.
        QCOMPARE(shown[2], QString::fromUtf8("3 バイト"));
        const QDateTime modified = QFileInfo(File("some.txt")).lastModified();
        // The hour has no leading zero, so nine o'clock appears as 9:00.
        QCOMPARE(shown[3], modified.toString(QStringLiteral("yyyy/MM/dd H:mm")));
        QVERIFY(fits);
        // Checked first because the title comparison below needs an active window.
        QVERIFY(app_->MainFrame()->ActiveFrame());
        QCOMPARE(ShownTitle(app_->MainFrame()->ActiveFrame()), QString("some.txt"));
    }

    // ---- the display face ----

    void displayFaceHasEvenCells() {
        using quillory::testing::MissingFont;
        // The expected choices below hold only where these faces are installed; the second
        // argument names the package that supplies each.
        QUILLORY_QREQUIRE(MissingFont("IPAGothic", "fonts-ipafont-gothic"));
        QUILLORY_QREQUIRE(MissingFont("IPAPGothic", "fonts-ipafont-gothic"));
        QUILLORY_QREQUIRE(MissingFont("Noto Sans CJK JP", "fonts-noto-cjk"));
        QUILLORY_QREQUIRE(MissingFont("Noto Sans Mono CJK JP", "fonts-noto-cjk"));
        QUILLORY_QREQUIRE(MissingFont("DejaVu Sans", "fonts-dejavu-core"));
        Start();
        // Cell widths are compared in whole pixels, so the faces are judged at the size the
        // program really uses.
        const int px = display::DisplayFont().pixelSize();
        QVERIFY(display::HasDoubleWidthCells(display::DisplayFont().family(), px));
        QCOMPARE(display::ChooseDisplayFamily(px), QStringLiteral("IPAGothic"));
        // Proportional faces, Japanese ones whose letters are wider than half, and faces
        // without kana never qualify.
        for (const char* face : {"IPAPGothic", "Noto Sans CJK JP", "DejaVu Sans", "no such face"})
            QVERIFY2(!display::HasDoubleWidthCells(QString::fromUtf8(face), px), face);
        // Without IPAGothic: a monospace face made for Japanese, before other regions' forms
        // and before serif faces.
        QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
        // Taking the preferred face out of the list imitates a system that lacks it.
        families.removeAll(QStringLiteral("IPAGothic"));
        QCOMPARE(display::ChooseDisplayFamily(px, families),
                 QStringLiteral("Noto Sans Mono CJK JP"));
        // When no offered face qualifies, the result is an empty name and not the least bad one.
        QCOMPARE(display::ChooseDisplayFamily(px, {"IPAPGothic", "DejaVu Sans"}), QString());
    }

    // ---- the window ----

    void maximisedTitleNamesTheDocumentOnce() {
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        WriteBytes(File("ops.txt"), "o\r\n");
        WriteBytes(File("two.txt"), "t\r\n");
        DocumentWindow* f = app.OpenDocumentFile(File("ops.txt"));
        // Qt adds a maximised child's title to that of the main window by itself. A program that
        // also writes the document name would show it twice.
        f->showMaximized();
        QCOMPARE(ShownTitle(main), QStringLiteral("Quillory - ops.txt"));
        app.OpenDocumentFile(File("two.txt"));  // opens maximised as well
        QVERIFY(main->ActiveFrame()->isMaximized());
        QCOMPARE(ShownTitle(main), QStringLiteral("Quillory - two.txt"));
        main->ActiveFrame()->showNormal();
        // Restoring the window must leave the title as it was while maximised.
        QCOMPARE(ShownTitle(main), QStringLiteral("Quillory - two.txt"));
    }

    void dragUpwardsIsHighlightedWhileDragging() {
        Start();
        QByteArray bytes;
        for (int i = 1; i <= 12; ++i) bytes += QByteArray::number(i) + "\r\n";
        WriteBytes(File("d.txt"), bytes);
        DocumentWindow* frame = app_->OpenDocumentFile(File("d.txt"));
        Document& doc = frame->GetDocument();
        QWidget* vp = frame->View()->viewport();
        const int h = frame->View()->CharHeight();
        auto at = [h](int line) { return QPoint(3, (line - 1) * h + h / 2); };
        auto targets = [&doc] {
            QList<int> lines;
            // IsTargetLine counts from 0, while the expected lists and the target's start and end
            // count from 1.
            for (std::size_t i = 0; i < doc.GetLineCount(); ++i)
                if (doc.IsTargetLine(i)) lines << int(i) + 1;
            return lines;
        };
        SendMouse(vp, QEvent::MouseButtonPress, at(8), Qt::LeftButton);
        SendMouse(vp, QEvent::MouseMove, at(5), Qt::LeftButton);
        QCOMPARE(targets(), (QList<int>{5, 6, 7, 8}));             // before the release
        SendMouse(vp, QEvent::MouseMove, at(10), Qt::LeftButton);  // back past the start
        QCOMPARE(targets(), (QList<int>{8, 9, 10}));
        SendMouse(vp, QEvent::MouseMove, at(2), Qt::LeftButton);
        SendMouse(vp, QEvent::MouseButtonRelease, at(2), Qt::LeftButton);
        QCOMPARE(doc.Target().start(), 2);
        QCOMPARE(doc.Target().end(), 8);
        // Shift+press moves the end it is nearer in order; the other end stays for the drag.
        SendMouse(vp, QEvent::MouseButtonPress, at(11), Qt::LeftButton, Qt::ShiftModifier);
        SendMouse(vp, QEvent::MouseMove, at(1), Qt::LeftButton, Qt::ShiftModifier);
        // The target was 2 to 8. The press at 11 is nearer to 8, so that end moves and 2 stays
        // fixed; dragging on to 1 then turns the range round to 1 to 2.
        QCOMPARE(targets(), (QList<int>{1, 2}));
        SendMouse(vp, QEvent::MouseButtonRelease, at(1), Qt::LeftButton);
    }

    void emptyTargetLineShowsANarrowCell() {
        Start();
        WriteBytes(File("e.txt"), "a\r\n\r\nb\r\n");
        DocumentWindow* frame = app_->OpenDocumentFile(File("e.txt"));
        DocumentView* view = frame->View();
        Document& doc = frame->GetDocument();
        const int w = view->CharWidth(), h = view->CharHeight();
        const QColor navy(0, 0, 128);
        // Draws into an image in place of the window. The white fill comes first so that pixels
        // the view leaves alone have a known colour.
        auto paint = [&] {
            QImage img(view->viewport()->size(), QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            view->Draw(p, img.rect());
            return img;
        };
        doc.SetTarget(doc.Target().WithRange(2, 2));
        QImage img = paint();
        // The middle and a point near the top of the row are both navy, so the cell is at least
        // two pixels wide and is not just a short mark.
        QCOMPARE(img.pixelColor(0, h + h / 2), navy);
        QCOMPARE(img.pixelColor(1, h + 2), navy);
        // Narrow: the rest of the first cell shows the line-end mark on white.
        QCOMPARE(img.pixelColor(w - 1, h + 2), QColor(Qt::white));
        // Counts the navy pixels of the line-end mark, starting at half a character so that the
        // narrow cell is left out. The limit is low because the exact number depends on the font
        // and its smoothing.
        int markInk = 0;
        for (int x = w / 2; x < 2 * w; ++x)
            for (int y = h; y < 2 * h; ++y)
                if (img.pixelColor(x, y) == navy) ++markInk;
        QVERIFY(markInk > 2);
        // Not a target: no cell at all.
        doc.SetTarget(doc.Target().WithRange(1, 1));
        // The image is a snapshot, so a changed target shows only after painting again.
        img = paint();
        QCOMPARE(img.pixelColor(0, h + h / 2), QColor(Qt::white));
    }

    void helpKeywordsAreInReadingOrder() {
        HelpViewer help(nullptr);
        QVERIFY(help.Load(QStringLiteral(QUILLORY_HELP_SOURCE)));
        QListWidget* list = help.Keywords();
        // Guards the loop below, which would pass without checking anything if the list came out
        // empty.
        QVERIFY(list->count() > 40);
        // Japanese collation sorts hiragana and katakana together by sound; comparing character
        // codes would put all katakana last.
        QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
        QStringList unread;
        for (int i = 0; i < list->count(); ++i) {
            const QString reading = list->item(i)->data(HelpViewer::kReadingRole).toString();
            // Kanji and letters sort only by a reading written in kana.
            if (!AllKana(reading)) unread << list->item(i)->text();
            if (i > 0) {
                const QString before = list->item(i - 1)->data(HelpViewer::kReadingRole).toString();
                // Equal readings are allowed, since different keywords can sound the same.
                QVERIFY2(collator.compare(before, reading) <= 0,
                         qPrintable(list->item(i - 1)->text() + " > " + list->item(i)->text()));
            }
        }
        QVERIFY2(unread.isEmpty(), qPrintable(unread.join(", ")));

        // A list written out of order is shown in order.
        WriteBytes(File("h.html"),
                   "<ul id=\"index\">\n"
                   "<li><a href=\"#d\" data-reading=\"さくじょ\">削除</a></li>\n"
                   "<li><a href=\"#k\">コピー</a></li>\n"
                   "<li><a href=\"#a\" data-reading=\"あんごう\">暗号</a></li>\n"
                   "<li><a href=\"#g\" data-reading=\"かいぎょう\">改行</a></li>\n"
                   "</ul>\n");
        // Loading again replaces the entries, and the same list widget is still valid.
        QVERIFY(help.Load(File("h.html")));
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        // "コピー" has no reading attribute, so its own text serves as the reading. By sound the
        // order is あんごう, かいぎょう, コピー, さくじょ.
        QCOMPARE(shown, (QStringList{"暗号", "改行", "コピー", "削除"}));
        // The item keeps the target of its link without the leading "#".
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("a"));
    }

    void helpClosesWithEscapeAndCtrlW() {
        Start();
        HelpViewer help(nullptr);
        QVERIFY(help.Load(QStringLiteral(QUILLORY_HELP_SOURCE)));
        for (const QKeyCombination key :
             {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
            // The second round shows the same viewer again, so closing must only hide it and leave
            // it usable.
            help.ShowKeywordSearch(QString());
            QVERIFY(QTest::qWaitForWindowActive(&help));
            QVERIFY(help.isVisible());
            // The key goes to the search field, where a user would be typing, so the field must
            // not swallow either key.
            QTest::keyClick(help.SearchField(), key.key(), key.keyboardModifiers());
            QVERIFY(!help.isVisible());
        }
    }

    void editorDialogOpensBelowTheBars() {
        Application& app = Start();
        MainWindow* main = app.MainFrame();
        EditorDialog dlg(main);
        dlg.show();
        // The central widget starts where the menu bar and tool bars end, so its corner in screen
        // coordinates is the expected place.
        const QPoint area = main->centralWidget()->mapToGlobal(QPoint(0, 0));
        QCOMPARE(dlg.pos(), area);
        // Checks separately that the dialog leaves the menu bar uncovered, whatever the central
        // widget's position is.
        QVERIFY(dlg.geometry().top() >=
                main->menuBar()->mapToGlobal(QPoint(0, 0)).y() + main->menuBar()->height());
        dlg.reject();
    }

    void editorBrowseListsProgramsAndFolders() {
        Start();
        QDir(dir_->path()).mkdir(QStringLiteral("sub"));
        WriteBytes(File("prog"), "#!/bin/sh\n");
        // The owner's execute permission is what makes this file a program; notes.txt does not get
        // it and must stay out of the first list.
        QFile::setPermissions(File("prog"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteBytes(File("notes.txt"), "n\n");
        EditorDialog dlg(app_->MainFrame());
        dlg.SetEditor(File("prog").toStdString());
        dlg.show();  // the field names the program: browsing starts in its folder
        QStringList programs, all, bin;
        WhenModal([&](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            QVERIFY(fd);
            // Two entries are expected under the program filter, prog and sub. The other filter
            // adds notes.txt, hence the wait for three further down.
            Until([&] { return ListedNames(fd).size() >= 2; });
            programs = ListedNames(fd);
            fd->selectNameFilter(fd->nameFilters().value(1));
            // Qt emits this signal when a user picks a filter, not when code selects one, so it is
            // sent by hand for whatever listens to it.
            emit fd->filterSelected(fd->nameFilters().value(1));
            Until([&] { return ListedNames(fd).size() >= 3; });
            all = ListedNames(fd);
            fd->selectNameFilter(fd->nameFilters().value(0));
            emit fd->filterSelected(fd->nameFilters().value(0));
            // On many Linux systems sh is a symbolic link to another shell, so this also covers
            // programs reached through links.
            fd->setDirectory(QStringLiteral("/usr/bin"));
            Until([&] { return ListedNames(fd).contains(QStringLiteral("sh")); });
            bin = ListedNames(fd);
            fd->reject();
        });
        dlg.OnBrowse();
        // The exact comparison shows both that the folder is offered and that notes.txt is left
        // out.
        QCOMPARE(programs, (QStringList{"prog", "sub"}));
        QVERIFY(all.contains(QStringLiteral("notes.txt")));
        QVERIFY2(bin.contains(QStringLiteral("sh")), qPrintable(bin.join(',')));
    }
};

// Creates the QApplication and runs the slots. The class is declared in a source file, so the moc
// output has to be included after it.
QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
