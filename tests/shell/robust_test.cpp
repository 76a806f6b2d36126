// The window against files that are no regular files, read errors, a file changed by another
// program, a damaged settings file and memory running out.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/doc.h"
#include "res/strings.h"
#include "settings/settings_store.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "tests/support/program.h"
#include "tests/support/test_doc.h"
#include "text/textfile.h"
#include "ui/command_dispatch.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/frame.h"

using namespace quillory;

namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The marker keeps a file that can't be opened from passing for an empty one in a comparison.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QString Utf8(const char* s) {
    return QString::fromUtf8(s);
}

// Reads of one file fail with EIO after `after` bytes.
struct FailingReads : FileIo {
    // The file is known by its inode, since Read gets a descriptor and no path. Zero matches
    // nothing and so switches the failures off.
    ino_t ino = 0;
    // The count in done runs on across calls and across openings of the file; a test that wants
    // another partial read sets it back to 0.
    long after = 0, done = 0;
    long Read(int fd, void* buf, std::size_t n) override {
        struct stat st {};
        if (ino && ::fstat(fd, &st) == 0 && st.st_ino == ino) {
            if (done >= after) {
                errno = EIO;
                return -1;
            }
            // Cuts the request so that the bytes before the failure arrive normally. With after at
            // 1000, a first request for 4096 bytes gets at most 1000, and once 1000 have been
            // delivered the next call fails with EIO.
            n = std::min<std::size_t>(n, static_cast<std::size_t>(after - done));
            long r = FileIo::Read(fd, buf, n);
            if (r > 0) done += r;
            return r;
        }
        return FileIo::Read(fd, buf, n);
    }
};

}  // namespace

// Each test puts hostile files or settings in a fresh directory, starts the program and compares
// the messages it raised with what is left in the document and on disk. Message boxes are answered
// by a hook, so none is shown.
class RobustTest : public QObject, protected quillory::testing::ProgramFixture {
    Q_OBJECT

  private:
    QStringList messages_;  // both kinds of message box
    // The hook reads this at the moment of each message, so a test can change the answer between
    // two saves.
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
    ui::MessageHook previousHook_;

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        messages_.clear();
        answer_ = QMessageBox::Ok;
        previousHook_ = ui::SetMessageHook([this](QWidget*, const QString& text, ui::MessageKind) {
            messages_ << text;
            return answer_ == QMessageBox::Ok ? ui::kIdOk : ui::kIdCancel;
        });
    }
    void cleanup() {
        // The program stops while the hook is still in place, because closing can raise messages
        // too; only then are the hook and the file reads put back.
        Stop();
        ui::SetMessageHook(previousHook_);
        SetFileIoForTesting(nullptr);
    }

    // ---- the window opens regular files only, and never waits ----

    void fifosAndDevicesAreRefusedWithAMessage() {
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here, so a program that simply opened it would hang the test.
        const QString fifo = File("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        IniSettings(ConfPath().toStdString())
            .WriteString("Recent File List", "File1", fifo.toStdString());
        Application& app = Start();
        // /dev/zero is the opposite case: it opens at once but its data never ends.
        for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
            messages_.clear();
            QVERIFY(!app.OpenDocumentFile(path));
            QCOMPARE(messages_, QStringList{Utf8(res::kMsgNotRegularFile)});
        }
        // From the recent-file list alike.
        WriteBytes(File("real.txt"), "r\r\n");
        messages_.clear();
        app.AddToRecentFileList(fifo);
        // The command counts as handled even though the open is refused, so the refusal shows in
        // the message and in the empty window list.
        QVERIFY(app.MainFrame()->OnCommand(cmd::ID_FILE_MRU_FILE1));
        QCOMPARE(messages_, QStringList{Utf8(res::kMsgNotRegularFile)});
        QVERIFY(app.MainFrame()->MdiArea()->subWindowList().isEmpty());
    }

    void aFifoAsTheStoredKeyFileDoesNotBlockStartUp() {
        const QString fifo = File("keys.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        IniSettings(ConfPath().toStdString()).WriteString("System", "Keycust", fifo.toStdString());
        Application& app = Start();
        QVERIFY(app.MainFrame()->isVisible());
        // A key file that can't be used leaves the bindings empty, and the window still comes up.
        QCOMPARE(app.KeyBindings().GetSize(), 0);
    }

    // ---- read errors on open and revert ----

    void readErrorsLeaveNoDocumentThatLooksComplete() {
        QByteArray text;
        for (int i = 0; i < 5000; ++i) text += "line " + QByteArray::number(i) + "\r\n";
        const QString path = File("big.txt");
        WriteBytes(path, text);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        FailingReads io;
        io.ino = st.st_ino;
        io.after = 1000;
        Application& app = Start();
        SetFileIoForTesting(&io);
        // Takes the pointer to io back on every way out, including a failed check. It is declared
        // after io and so destroyed before it.
        struct Restore {
            ~Restore() { SetFileIoForTesting(nullptr); }
        } restore;
        QVERIFY(!app.OpenDocumentFile(path));
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].startsWith(Utf8(res::kMsgCannotReadAll)), qPrintable(messages_[0]));
        QVERIFY(app.Documents().empty());

        // Revert: the message, and the document as it was.
        io.ino = 0;
        // With ino at 0 the whole file is read, which gives the revert a complete document to
        // lose.
        DocumentWindow* f = app.OpenDocumentFile(path);
        QVERIFY(f);
        Document& doc = f->GetDocument();
        testing::EditLine(doc, 0, "edited");
        doc.SetModifiedFlag(true);
        io.ino = st.st_ino;
        // The first open used up the 1000 bytes. Without the reset the revert would fail on its
        // first read and not partway through the text.
        io.done = 0;
        doc.Profile().WriteInt("System", "Verify", 0);
        messages_.clear();
        app.MainFrame()->OnCommand(ui::ID_FILE_REVERT);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].startsWith(Utf8(res::kMsgCannotReadAll)), qPrintable(messages_[0]));
        QVERIFY(messages_[0].contains(QStringLiteral("(")));  // the system's reason
        QCOMPARE(doc.Lines()[0], std::string_view("edited"));
        // A revert that replaced the lines while reading would leave fewer than 5000 here.
        QCOMPARE(doc.GetLineCount(), std::size_t(5000));
        QVERIFY(doc.IsModified());
    }

    // ---- a file changed by another program since it was read or saved ----

    void savingOverAChangedFileAsksFirst() {
        const QString path = File("shared.txt");
        WriteBytes(path, "mine\r\n");
        Application& app = Start();
        DocumentWindow* f = app.OpenDocumentFile(path);
        QVERIFY(f);
        Document& doc = f->GetDocument();
        testing::EditLine(doc, 0, "my edit");
        doc.SetModifiedFlag(true);
        // Another program writes the file (another size).
        WriteBytes(path, "theirs, longer\r\n");
        answer_ = QMessageBox::Cancel;
        // Cancel makes the save report failure, and both their file and the modified flag must
        // stay as they were.
        QVERIFY(!app.DoSave(doc, false));
        QCOMPARE(messages_, QStringList{Utf8(res::kMsgChangedOnDisk)});
        QCOMPARE(ReadBytes(path), QByteArray("theirs, longer\r\n"));
        QVERIFY(doc.IsModified());
        // Revert stays available and takes their text; a save after it does not ask.
        doc.Profile().WriteInt("System", "Verify", 0);
        ui::CommandState state =
            ui::UpdateCommand({&doc, f->View(), f->View()}, ui::ID_FILE_REVERT);
        QVERIFY(state.enabled);
        app.MainFrame()->OnCommand(ui::ID_FILE_REVERT);
        QCOMPARE(doc.Lines()[0], std::string_view("theirs, longer"));
        messages_.clear();
        testing::EditLine(doc, 0, "merged");
        // The revert took in the file's present state, so this save finds no difference and asks
        // nothing.
        QVERIFY(app.DoSave(doc, false));
        QVERIFY(messages_.isEmpty());
        QCOMPARE(ReadBytes(path), QByteArray("merged\r\n"));
        // Changed again (same size, another time): OK overwrites.
        WriteBytes(path, "Merged\r\n");
        // "Merged" and "merged" have the same length, so only the time can give the change away.
        // The first entry leaves the access time alone; the second puts the modification time 3
        // seconds past the one the document remembers, as a quick rewrite might otherwise carry
        // the same time.
        struct timespec later[2] = {{0, UTIME_OMIT}, {doc.Stamp().mtimeSec + 3, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
        answer_ = QMessageBox::Ok;
        QVERIFY(app.DoSave(doc, false));
        QCOMPARE(messages_, QStringList{Utf8(res::kMsgChangedOnDisk)});
        QCOMPARE(ReadBytes(path), QByteArray("merged\r\n"));
    }

    // ---- a damaged settings file survives a session ----

    void aMalformedSettingsFileKeepsTheUsersEntries() {
        // The section line without its closing bracket sits between two good sections, so entries
        // before and after the damage must both be read.
        const QByteArray text = "[System]\nCrLf=2\n[Broken\nFoo=1\n[Recent%20File%20List]\nFile1=" +
                                QFile::encodeName(File("a.txt")) + "\n";
        WriteBytes(File("a.txt"), "a\r\n");
        WriteBytes(ConfPath(), text);
        Application& app = Start();
        QCOMPARE(app.Profile().ReadInt("System", "CrLf", 0), 2);
        QCOMPARE(app.RecentFiles(), QStringList{File("a.txt")});
        Stop();
        const QByteArray after = ReadBytes(ConfPath());
        for (const QByteArray& line : text.split('\n'))
            QVERIFY2(after.contains(line), line.constData());
        // The copy must match byte for byte, whereas the settings file itself may gain lines as
        // long as the old ones are still in it.
        QCOMPARE(ReadBytes(ConfPath() + ".bak"), text);
    }

    // ---- stored values at the ends of their range ----

    void outOfRangePlacementStillGivesAWindow() {
        // The corners are the ends of the int range; the width between them, 4294967295, doesn't
        // fit an int.
        IniSettings(ConfPath().toStdString())
            .WriteString("Settings", "WindowPos",
                         "0,1,-1,-1,-1,-1,-2147483648,-2147483648,2147483647,2147483647");
        Application& app = Start();
        QVERIFY(app.MainFrame()->isVisible());
        QVERIFY(app.MainFrame()->geometry().isValid());
        QVERIFY(app.MainFrame()->width() <= QWIDGETSIZE_MAX);
    }

    // ---- out of memory: a message, the document as it was ----

    void anOperationOutOfMemoryIsUndone() {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the address sanitizer's shadow memory does not fit an address-space limit");
#endif
        // In a child: the limit must not reach the test run. Joining 160 lines of 1 MB needs
        // 160 MB more than the limit leaves, after the snapshot was taken.
        pid_t pid = ::fork();
        if (pid == 0) {
            MemorySettings profile;
            profile.WriteInt("System", "Verify", 0);
            Document doc(profile);
            LineList lines;
            for (int i = 0; i < 160; ++i) lines.push_back(std::string(1 << 20, 'a' + i % 26));
            doc.SetLines(std::move(lines));
            // Cleared before the command, so that a flag set afterwards can only come from the
            // failed join.
            doc.SetModifiedFlag(false);
            QStringList seen;
            ui::SetMessageHook([&](QWidget*, const QString& text, ui::MessageKind) {
                seen << text;
                return ui::kIdOk;
            });
            std::ifstream status("/proc/self/status");
            std::string line;
            long vmKb = 0;
            while (std::getline(status, line))
                if (line.rfind("VmSize:", 0) == 0) vmKb = std::stol(line.substr(7));
            // Allows 64 MB beyond what the child already uses. With vmKb at 300000 the limit is
            // (300000 + 65536) * 1024, or 374308864 bytes.
            rlimit rl{static_cast<rlim_t>(vmKb + 64 * 1024) * 1024,
                      static_cast<rlim_t>(vmKb + 64 * 1024) * 1024};
            // _exit ends the child without running exit handlers or destructors, which belong to
            // the test process it was copied from.
            if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(10);
            ui::HandleViewCommand(doc, ui::ID_FORMAT_JOIN_LINES, nullptr);
            const bool same = doc.GetLineCount() == 160 && doc.GetLine(0).size() == (1u << 20) &&
                              doc.GetLine(159)[0] == 'a' + 159 % 26;
            // The exit code names the first check that failed: 11 for changed lines, 12 for the
            // wrong messages, 13 for a set modified flag. 10 means that the limit could not be
            // set.
            const bool message = seen == QStringList{Utf8(res::kMsgOutOfMemory)};
            ::_exit(!same ? 11 : !message ? 12 : doc.IsModified() ? 13 : 0);
        }
        int ws = 0;
        ::waitpid(pid, &ws, 0);
        // Checked first, since an exit status has a meaning only for a child that exited by itself
        // and not through a signal.
        QVERIFY2(WIFEXITED(ws), "the child was killed");
        QCOMPARE(WEXITSTATUS(ws), 0);
    }
};

QTEST_MAIN(RobustTest)
#include "robust_test.moc"
