// The file layer against the faults that used to lose text: read errors, streams and devices
// where a regular file was expected, links, owners, write protection, hard links, memory, and
// temporary files left by a killed save.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/doc.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_doc.h"
#include "text/textfile.h"

namespace quillory {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Lines = std::vector<std::string>;

LineList MakeLines(const Lines& lines) {
    LineList l;
    for (const auto& s : lines) l.push_back(s);
    return l;
}

std::set<std::string> Entries(const TempDir& dir) {
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        names.insert(e.path().filename().string());
    return names;
}

struct stat Lstat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Runs `body` in a child process and returns its exit status (128 + signal when killed).
int InChild(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

// Fails reads of one file after `after` bytes, and writes to one file after `after` bytes (or
// every write to it), by inode; everything else passes through.
struct FaultyIo : FileIo {
    ino_t readIno = 0, writeIno = 0;
    long readAfter = 0, writeAfter = 0;
    long readDone = 0, writeDone = 0;
    bool writeFailsOnce = false;  // the writes after the failed one go through again
    int unnamedErr = 0;           // nonzero: no O_TMPFILE here
    int unnamedOpened = 0;

    static ino_t InodeOf(int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
    }
    long Read(int fd, void* buf, std::size_t n) override {
        if (readIno && InodeOf(fd) == readIno) {
            if (readDone >= readAfter) {
                errno = EIO;
                return -1;
            }
            n = std::min<std::size_t>(n, static_cast<std::size_t>(readAfter - readDone));
            long r = FileIo::Read(fd, buf, n);
            if (r > 0) readDone += r;
            return r;
        }
        return FileIo::Read(fd, buf, n);
    }
    long Write(int fd, const void* buf, std::size_t n) override {
        if (writeIno && InodeOf(fd) == writeIno) {
            if (writeDone >= writeAfter) {
                if (writeFailsOnce) writeIno = 0;
                errno = ENOSPC;
                return -1;
            }
            n = std::min<std::size_t>(n, static_cast<std::size_t>(writeAfter - writeDone));
            long r = FileIo::Write(fd, buf, n);
            if (r > 0) writeDone += r;
            return r;
        }
        return FileIo::Write(fd, buf, n);
    }
    int OpenUnnamed(int dir, mode_t mode) override {
        if (unnamedErr) {
            errno = unnamedErr;
            return -1;
        }
        int fd = FileIo::OpenUnnamed(dir, mode);
        if (fd >= 0) ++unnamedOpened;
        return fd;
    }
};

class IoScope {
  public:
    explicit IoScope(FileIo& io) { SetFileIoForTesting(&io); }
    ~IoScope() { SetFileIoForTesting(nullptr); }
};

std::string BigText() {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += "line " + std::to_string(i) + " of the old text\r\n";
    return s;
}

// ---- read errors ----

TEST(ReadErrors, AFailedReadKeepsNothingAndSaysSo) {
    TempDir dir;
    const std::string file = dir.File("big.txt");
    WriteFile(file, BigText());
    FaultyIo io;
    io.readIno = Lstat(file).st_ino;
    io.readAfter = 1000;
    IoScope scope(io);

    LineList out = MakeLines({"untouched"});
    FileResult r = ReadTextFile(file, out);
    EXPECT_EQ(r.status, FileStatus::ReadError);
    EXPECT_NE(r.reason.find("Input/output error"), std::string::npos) << r.reason;
    EXPECT_EQ(out.ToStrings(), Lines{"untouched"});

    // The document: neither open nor revert leaves a text that looks complete.
    MemorySettings profile;
    Document doc(profile);
    doc.NewFromText("mine\r\n");
    EXPECT_EQ(doc.Open(file).status, FileStatus::ReadError);
    EXPECT_EQ(doc.Lines().ToStrings(), Lines{"mine"});
    EXPECT_TRUE(doc.GetPathName().empty());

    io.readIno = 0;
    ASSERT_TRUE(doc.Open(file).ok());
    testing::EditLine(doc, 0, "edited");
    const Lines undo = doc.UndoLines().ToStrings();
    io.readIno = Lstat(file).st_ino;
    io.readDone = 0;
    EXPECT_EQ(doc.ReloadFile().status, FileStatus::ReadError);
    EXPECT_EQ(doc.Lines()[0], "edited");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.UndoLines().ToStrings(), undo);  // no snapshot of its own
}

TEST(ReadErrors, RealFaultsOfTheSystem) {
    // A directory as standard input and /proc/self/mem (unreadable at offset 0) as a file.
    LineList out = MakeLines({"x"});
    int fd = ::open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadTextFd(fd, out).status, FileStatus::ReadError);
    ::close(fd);
    if (::access("/proc/self/mem", R_OK) == 0) {
        EXPECT_EQ(ReadTextFile("/proc/self/mem", out).status, FileStatus::ReadError);
    }
    EXPECT_EQ(out.ToStrings(), Lines{"x"});
}

// ---- what the window opens: regular files only, never waiting ----

TEST(NonRegular, InteractiveReadsRefuseFifosAndDevicesAtOnce) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        FileStatus status;
    };
    const std::vector<Case> cases = {
        {fifo, FileStatus::NotRegular},         // no writer: a blocking open would hang
        {"/dev/zero", FileStatus::NotRegular},  // endless
        {"/dev/null", FileStatus::NotRegular},  // a device, even an empty one
        {dir.path().string(), FileStatus::NotFound},
    };
    for (const auto& c : cases) {
        LineList out;
        EXPECT_EQ(ReadTextFile(c.path, out, FileAccess::Interactive).status, c.status) << c.path;
        std::string bytes;
        EXPECT_EQ(ReadFileBytes(c.path, bytes).status, c.status) << c.path;
    }
    MemorySettings profile;
    Document doc(profile);  // the window's document
    EXPECT_EQ(doc.Open(fifo).status, FileStatus::NotRegular);
}

TEST(NonRegular, StreamReadsTakeAFifoWhole) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
        int fd = ::open(fifo.c_str(), O_WRONLY);
        for (int i = 0; i < 1000; ++i) ::write(fd, "0123456789\n", 11);
        ::_exit(0);
    }
    LineList out;
    FileResult r = ReadTextFile(fifo, out, FileAccess::Stream);
    ::waitpid(writer, nullptr, 0);
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_FALSE(r.stamp.valid);
}

// ---- save targets that are no regular files, and links ----

TEST(SaveTargets, StreamsAreWrittenDirectlyAndStayWhatTheyAre) {
    TempDir dir;
    const LineList lines = MakeLines({"a", "b"});
    // A FIFO with a reader.
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t reader = ::fork();
    if (reader == 0) {
        ::close(fds[0]);
        int fd = ::open(fifo.c_str(), O_RDONLY);
        char buf[64];
        long n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) ::write(fds[1], buf, n);
        ::_exit(0);
    }
    ::close(fds[1]);
    ASSERT_TRUE(SaveTextFile(fifo, lines, "\n", FileAccess::Stream).ok());
    ::waitpid(reader, nullptr, 0);
    char got[64] = {};
    EXPECT_EQ(::read(fds[0], got, sizeof got), 4);
    EXPECT_STREQ(got, "a\nb\n");
    ::close(fds[0]);
    EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode));

    // The window does not wait for a reader that is not there.
    FileResult r = SaveTextFile(fifo, lines, "\n", FileAccess::Interactive);
    EXPECT_EQ(r.status, FileStatus::CannotWrite);
    EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode));

    // A symbolic link to a descriptor: the pipe gets the text, the link stays a link.
    ASSERT_EQ(::pipe(fds), 0);
    const std::string link = dir.File("to_fd");
    ASSERT_EQ(::symlink(("/proc/self/fd/" + std::to_string(fds[1])).c_str(), link.c_str()), 0);
    ASSERT_TRUE(SaveTextFile(link, lines, "\r\n").ok());
    ::close(fds[1]);
    char piped[64] = {};
    EXPECT_EQ(::read(fds[0], piped, sizeof piped), 6);
    EXPECT_STREQ(piped, "a\r\nb\r\n");
    ::close(fds[0]);
    EXPECT_TRUE(S_ISLNK(Lstat(link).st_mode));

    // A character device of our own (the null device's numbers), where we may make one.
    std::set<std::string> expected{"fifo", "to_fd"};
    const std::string dev = dir.File("null");
    if (::mknod(dev.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        expected.insert("null");
        ASSERT_TRUE(SaveTextFile(dev, lines, "\n").ok());
        struct stat st = Lstat(dev);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }
    EXPECT_EQ(Entries(dir), expected);
}

TEST(SaveTargets, LinksAreFollowedToTheirFinalTarget) {
    TempDir dir;
    const LineList lines = MakeLines({"new"});
    std::filesystem::create_directory(dir.File("sub"));
    WriteFile(dir.File("sub/real.txt"), "old\r\n");
    // link1 -> sub/link2 -> real.txt (relative to sub/).
    ASSERT_EQ(::symlink("real.txt", dir.File("sub/link2").c_str()), 0);
    ASSERT_EQ(::symlink("sub/link2", dir.File("link1").c_str()), 0);
    ASSERT_TRUE(SaveTextFile(dir.File("link1"), lines, "\r\n").ok());
    EXPECT_EQ(ReadFile(dir.File("sub/real.txt")), "new\r\n");
    EXPECT_TRUE(S_ISLNK(Lstat(dir.File("link1")).st_mode));
    EXPECT_TRUE(S_ISLNK(Lstat(dir.File("sub/link2")).st_mode));

    // A dangling link creates its target.
    ASSERT_EQ(::symlink("sub/made.txt", dir.File("dangling").c_str()), 0);
    ASSERT_TRUE(SaveTextFile(dir.File("dangling"), lines, "\n").ok());
    EXPECT_EQ(ReadFile(dir.File("sub/made.txt")), "new\n");
    EXPECT_TRUE(S_ISLNK(Lstat(dir.File("dangling")).st_mode));

    // A loop is ELOOP, and both links stay.
    ASSERT_EQ(::symlink("loop_b", dir.File("loop_a").c_str()), 0);
    ASSERT_EQ(::symlink("loop_a", dir.File("loop_b").c_str()), 0);
    FileResult r = SaveTextFile(dir.File("loop_a"), lines, "\n");
    EXPECT_EQ(r.status, FileStatus::CannotWrite);
    EXPECT_EQ(r.reason, std::strerror(ELOOP));
    EXPECT_TRUE(S_ISLNK(Lstat(dir.File("loop_a")).st_mode));
    EXPECT_TRUE(S_ISLNK(Lstat(dir.File("loop_b")).st_mode));
    EXPECT_EQ(Entries(dir),
              (std::set<std::string>{"sub", "link1", "dangling", "loop_a", "loop_b"}));
}

// Root saving through links in a sticky directory anyone may write (as /tmp is): another
// user's link there is not followed, as the kernel's fs.protected_symlinks would refuse it,
// whether or not the machine turns that on.
TEST(SaveTargets, AnotherUsersLinkInASharedStickyDirectoryIsNotFollowed) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string secret = dir.File("secret.txt");
    struct Case {
        const char* name;
        mode_t dirMode;
        bool dirNobodys;      // the directory belongs to nobody (else to root, the caller)
        bool linkNobodys;     // the link belongs to nobody
        const char* through;  // what is saved, below the directory
        bool followed;
    };
    const std::vector<Case> cases = {
        {"sticky_shared_foreign_link", 01777, false, true, "evil.txt", false},
        {"foreign_link_as_a_directory", 01777, false, true, "evil_dir/secret.txt", false},
        {"sticky_shared_own_link", 01777, false, false, "evil.txt", true},
        {"link_of_the_directory_owner", 01777, true, true, "evil.txt", true},
        {"shared_but_not_sticky", 0777, false, true, "evil.txt", true},
        {"sticky_not_shared", 01775, false, true, "evil.txt", true},
    };
    for (const auto& c : cases) {
        WriteFile(secret, "root's\n");
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        const std::string shared = dir.File(c.name);
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.dirMode), 0);
        if (c.dirNobodys) {
            ASSERT_EQ(::chown(shared.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        for (const char* link : {"evil.txt", "evil_dir"}) {
            const std::string at = shared + "/" + link;
            ASSERT_EQ(::symlink(link[5] == 'd' ? dir.path().c_str() : secret.c_str(), at.c_str()),
                      0);
            if (c.linkNobodys) {
                ASSERT_EQ(::lchown(at.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            }
        }
        const std::string path = shared + "/" + c.through;
        FileResult r = SaveTextFile(path, MakeLines({"overwritten"}), "\n");
        EXPECT_EQ(r.ok(), c.followed) << c.name << ": " << r.reason;
        EXPECT_EQ(ReadFile(secret), c.followed ? "overwritten\n" : "root's\n") << c.name;
        EXPECT_TRUE(S_ISLNK(Lstat(shared + "/evil.txt").st_mode)) << c.name;
        if (!c.followed) {
            EXPECT_NE(r.reason.find("symbolic link"), std::string::npos) << r.reason;
            // The batch tool's streamed save refuses it the same way.
            SafeSave save;
            EXPECT_FALSE(save.Open(path).ok()) << c.name;
        }
    }
}

// ---- owner, write protection ----
// ---- owner, write protection ----

TEST(Owner, RootKeepsTheOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    TempDir dir;
    const std::string file = dir.File("owned.txt");
    WriteFile(file, "old\r\n");
    ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(SaveTextFile(file, MakeLines({"new"}), "\r\n").ok());
    struct stat st = Lstat(file);
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(file), "new\r\n");
    EXPECT_EQ(Entries(dir), std::set<std::string>{"owned.txt"});
}

TEST(Owner, ExtendedAttributesStayWithTheFile) {
    TempDir dir;
    const std::string file = dir.File("x.txt");
    WriteFile(file, "old\r\n");
    if (::setxattr(file.c_str(), "user.quillory-test", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    ASSERT_TRUE(SaveTextFile(file, MakeLines({"new"}), "\r\n").ok());
    char value[16] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.quillory-test", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    EXPECT_EQ(ReadFile(file), "new\r\n");
    EXPECT_EQ(Entries(dir), std::set<std::string>{"x.txt"});
}

// As an ordinary user (root drops to nobody in a child), in a directory that user may write.
TEST(Owner, OrdinaryUserMeetsWriteProtectionAndForeignOwners) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root to become nobody";
    TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string ro = dir.File("ro.txt");
    const std::string shared = dir.File("shared.txt");
    WriteFile(ro, "protected\r\n");
    ASSERT_EQ(::chown(ro.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    // Root's file that nobody's group may write: it must stay root's.
    WriteFile(shared, "shared\r\n");
    ASSERT_EQ(::chown(shared.c_str(), 0, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);

    const int status = InChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
            ::setuid(nobody->pw_uid) != 0)
            return 10;
        FileResult r = SaveTextFile(ro, MakeLines({"overwritten"}), "\r\n");
        if (r.status != FileStatus::CannotWrite || r.reason != std::strerror(EACCES)) return 11;
        MemorySettings profile;
        Document doc(profile);
        doc.NewFromText("overwritten");
        if (doc.Save(ro).ok()) return 12;  // the window's save: the same routine
        if (!SaveTextFile(shared, MakeLines({"edited"}), "\r\n").ok()) return 13;
        // A file of one's own: created, then replaced (the unnamed file is linked in through
        // /proc, which needs no privilege).
        const std::string own = dir.File("own.txt");
        if (!SaveTextFile(own, MakeLines({"first"}), "\n").ok()) return 14;
        if (!SaveTextFile(own, MakeLines({"second"}), "\n").ok()) return 15;
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadFile(ro), "protected\r\n");
    EXPECT_EQ(Lstat(ro).st_mode & 07777, 0444u);
    EXPECT_EQ(ReadFile(shared), "edited\r\n");
    struct stat st = Lstat(shared);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(ReadFile(dir.File("own.txt")), "second\n");
    EXPECT_EQ(Lstat(dir.File("own.txt")).st_uid, nobody->pw_uid);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"ro.txt", "shared.txt", "own.txt"}));

    // Root writes a protected file, as the shell lets root.
    ASSERT_TRUE(SaveTextFile(ro, MakeLines({"by root"}), "\r\n").ok());
    EXPECT_EQ(ReadFile(ro), "by root\r\n");
    EXPECT_EQ(Lstat(ro).st_mode & 07777, 0444u);
}

// ---- hard links ----

TEST(HardLinks, TheTextIsWrittenThroughTheLink) {
    TempDir dir;
    const std::string h = dir.File("h.txt"), h2 = dir.File("h2.txt");
    WriteFile(h, BigText());
    ASSERT_EQ(::link(h.c_str(), h2.c_str()), 0);
    const ino_t ino = Lstat(h).st_ino;
    FileResult r = SaveTextFile(h, MakeLines({"short", "new"}), "\n");
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(ReadFile(h2), "short\nnew\n");
    EXPECT_EQ(Lstat(h).st_ino, ino);
    EXPECT_EQ(Lstat(h2).st_nlink, 2u);
    EXPECT_TRUE(r.stamp.valid);
    EXPECT_EQ(r.stamp.size, 10);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"h.txt", "h2.txt"}));
}

// A failed write in place: the old text comes back from the copy aside; when even that
// fails the copy stays, the reason names it and it puts the file back.
TEST(HardLinks, AWriteFailingHalfWayIsRecovered) {
    const std::string old = BigText();
    LineList longer;
    for (int i = 0; i < 60000; ++i)
        longer.push_back("a longer line of the new text " + std::to_string(i));
    struct Case {
        const char* name;
        long writeAfter;  // bytes the file takes before a write fails
        bool once;        // the restore's writes go through
    };
    const std::vector<Case> cases = {
        {"fails_at_once_restored", 0, true},
        {"fails_half_way_restored", 100000, true},
        {"restore_fails_too", 100000, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string h = dir.File("h.txt"), h2 = dir.File("h2.txt");
        WriteFile(h, old);
        ASSERT_EQ(::link(h.c_str(), h2.c_str()), 0);
        FaultyIo io;
        io.writeIno = Lstat(h).st_ino;
        io.writeAfter = c.writeAfter;
        io.writeFailsOnce = c.once;
        FileResult r;
        {
            IoScope scope(io);
            r = SaveTextFile(h, longer, "\r\n");
        }
        ASSERT_EQ(r.status, FileStatus::CannotWrite) << c.name;
        EXPECT_EQ(Lstat(h2).st_nlink, 2u) << c.name;
        std::string kept;
        for (const auto& n : Entries(dir))
            if (n.rfind(".h.txt.quillory-", 0) == 0) kept = dir.File(n);
        if (c.once) {
            EXPECT_EQ(ReadFile(h2), old) << c.name;
            EXPECT_EQ(r.reason, std::strerror(ENOSPC)) << c.name;
            EXPECT_EQ(Entries(dir), (std::set<std::string>{"h.txt", "h2.txt"})) << c.name;
            continue;
        }
        ASSERT_FALSE(kept.empty()) << c.name;
        EXPECT_NE(r.reason.find(kept), std::string::npos) << r.reason;
        EXPECT_EQ(r.keptCopy, kept);
        EXPECT_EQ(ReadFile(kept), old);
        EXPECT_NE(ReadFile(h2), old);
        // The recovery the note gives: cat the copy over the file, keeping its links.
        ASSERT_EQ(std::system(("cat '" + kept + "' > '" + h + "'").c_str()), 0);
        EXPECT_EQ(ReadFile(h2), old);
    }
}

// A file its user may write in a directory that takes no new file (as `echo x >> file` writes
// it): written in place, the old text copied meanwhile to a private file in the runtime
// directory, which a failure that cannot be undone leaves there and names.
TEST(ReadOnlyDirectory, AWritableFileIsWrittenInPlaceWithItsCopyElsewhere) {
    const passwd* nobody = ::getpwnam("nobody");
    const bool root = ::geteuid() == 0;
    if (root && !nobody)
        GTEST_SKIP() << "root needs the user nobody, to whom the directory is shut";
    TempDir dir, runtime;
    const std::string file = dir.File("w.txt"), link = dir.File("w2.txt");
    WriteFile(file, BigText());
    ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);  // a hard link needs its copy elsewhere too
    WriteFile(dir.File("one.txt"), "old\n");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
    if (root) {
        for (const auto& f : {file, dir.File("one.txt")})
            ASSERT_EQ(::chown(f.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::chown(runtime.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const ino_t ino = Lstat(dir.File("one.txt")).st_ino;
    const int status = InChild([&] {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                     ::setuid(nobody->pw_uid) != 0))
            return 10;
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        if (::access(dir.path().c_str(), W_OK) == 0) return 11;  // the directory must be shut
        if (SafeSave::CanReplaceWhole(dir.File("one.txt"))) return 12;
        if (!SaveTextFile(dir.File("one.txt"), MakeLines({"new"}), "\n").ok()) return 13;
        // A failure whose undoing fails too: the copy stays and the reason names it.
        FaultyIo io;
        io.writeIno = Lstat(file).st_ino;
        io.writeAfter = 100000;
        FileResult r;
        {
            IoScope scope(io);
            r = SaveTextFile(file, MakeLines({std::string(300000, 'n')}), "\n");
        }
        if (r.ok() || r.keptCopy.rfind(runtime.path().string() + "/w.txt.quillory-", 0) != 0)
            return 14;
        if (r.reason.find(r.keptCopy) == std::string::npos) return 15;
        struct stat st {};
        if (::stat(r.keptCopy.c_str(), &st) != 0 || (st.st_mode & 07777) != 0600 ||
            st.st_uid != ::geteuid())
            return 16;
        if (ReadFile(r.keptCopy) != BigText()) return 17;
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadFile(dir.File("one.txt")), "new\n");
    EXPECT_EQ(Lstat(dir.File("one.txt")).st_ino, ino);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"w.txt", "w2.txt", "one.txt"}));
    EXPECT_EQ(Entries(runtime).size(), 1u);  // the copy of the failed save only
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
}

// ---- temporary files ----

TEST(TemporaryFiles, UnnamedWhereTheFileSystemAllowsAndNamedOtherwise) {
    for (int err : {0, EOPNOTSUPP}) {
        TempDir dir;
        const std::string file = dir.File("t.txt");
        WriteFile(file, "old\r\n");
        FaultyIo io;
        io.unnamedErr = err;
        {
            IoScope scope(io);
            ASSERT_TRUE(SaveTextFile(file, MakeLines({"new"}), "\r\n").ok()) << err;
        }
        if (err == 0 && io.unnamedOpened == 0)
            std::printf("(no O_TMPFILE on this file system: only the named form was tried)\n");
        EXPECT_EQ(ReadFile(file), "new\r\n");
        EXPECT_EQ(Entries(dir), std::set<std::string>{"t.txt"}) << err;
    }
}

// A process id that is certainly not running: a child that has exited and been reaped.
pid_t DeadPid() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A named save into `dir`, as on a file system without O_TMPFILE: the only kind that sweeps.
FileResult NamedSave(const std::string& file, const std::string& text) {
    FaultyIo io;
    io.unnamedErr = EOPNOTSUPP;
    IoScope scope(io);
    return SaveTextFile(file, MakeLines({text}), "\n");
}

// Holds a lock on `path` as a live writer does, in a child, until the returned pipe closes.
struct LockHolder {
    pid_t pid = -1;
    int release = -1;
    explicit LockHolder(const std::string& path) {
        int ready[2], go[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(go), 0);
        pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            int fd = ::open(path.c_str(), O_RDONLY);
            char c = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            ::write(ready[1], &c, 1);
            ::read(go[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(go[0]);
        release = go[1];
    }
    ~LockHolder() {
        ::close(release);
        ::waitpid(pid, nullptr, 0);
    }
};

TEST(TemporaryFiles, OnlyOurOwnWhoseWriterIsGoneAreRemoved) {
    TempDir dir;
    const std::string hex = "0123456789abcdef";
    const std::string dead = ".quillory-" + std::to_string(DeadPid()) + "-" + hex + ".tmp";
    // Its process id is no live one here: a writer in another PID namespace. Its lock tells.
    const std::string locked = ".quillory-" + std::to_string(DeadPid()) + "-fedcba9876543210.tmp";
    const std::string others = ".quillory-999999-00000000000000aa.tmp";
    const std::set<std::string> kept = {
        locked,
        ".quillory-notes.tmp",
        ".quillory-1-77.tmp",                // not our form: left to whoever made it
        ".quillory-1-0123456789ABCDEF.tmp",  // nor is this
        ".h.txt.quillory-1-0123456789abcdef.orig",
    };
    WriteFile(dir.File(dead), "x");
    for (const auto& n : kept) WriteFile(dir.File(n), "x");
    std::set<std::string> expected = kept;
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() == 0 && nobody) {
        // Another user's file of our form, in a sticky directory root may clean: it stays.
        WriteFile(dir.File(others), "x");
        ASSERT_EQ(::chown(dir.File(others).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        expected.insert(others);
    } else {
        std::printf("(not root: another user's file was not tried)\n");
    }
    LockHolder holder(dir.File(locked));
    ASSERT_TRUE(NamedSave(dir.File("t.txt"), "a").ok());
    expected.insert("t.txt");
    EXPECT_EQ(Entries(dir), expected);
}

TEST(TemporaryFiles, ADirectoryIsSweptOncePerProcessAndNotForUnnamedFiles) {
    TempDir dir;
    const std::string stale = ".quillory-" + std::to_string(DeadPid()) + "-00000000000000ff.tmp";
    WriteFile(dir.File(stale), "x");
    // An unnamed temporary file leaves nothing behind: no reason to read the directory.
    ASSERT_TRUE(SaveTextFile(dir.File("t.txt"), MakeLines({"a"}), "\n").ok());
    FaultyIo probe;
    {
        IoScope scope(probe);
        SaveTextFile(dir.File("t.txt"), MakeLines({"b"}), "\n");
    }
    if (probe.unnamedOpened == 0) GTEST_SKIP() << "no O_TMPFILE on this file system";
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"t.txt", stale}));
    ASSERT_TRUE(NamedSave(dir.File("t.txt"), "c").ok());
    EXPECT_EQ(Entries(dir), std::set<std::string>{"t.txt"});
    // The next named save into the same directory in this process does not read it again.
    WriteFile(dir.File(stale), "x");
    ASSERT_TRUE(NamedSave(dir.File("t.txt"), "d").ok());
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"t.txt", stale}));
    EXPECT_EQ(ReadFile(dir.File("t.txt")), "d\n");
}

// A write layer that stops the process in the middle of writing the text.
struct StallingIo : FileIo {
    int signalFd = -1;
    long Write(int fd, const void* buf, std::size_t n) override {
        long r = FileIo::Write(fd, buf, n);
        if (signalFd >= 0) {
            ::write(signalFd, "w", 1);
            ::pause();
        }
        return r;
    }
    int unnamedErr = 0;
    int OpenUnnamed(int dir, mode_t mode) override {
        if (unnamedErr) {
            errno = unnamedErr;
            return -1;
        }
        return FileIo::OpenUnnamed(dir, mode);
    }
};

TEST(TemporaryFiles, AKilledSaveLeavesTheOldFileAndNothingForLong) {
    for (int err : {0, EOPNOTSUPP}) {
        TempDir dir;
        const std::string file = dir.File("k.txt");
        WriteFile(file, "old\r\n");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        if (child == 0) {
            StallingIo io;
            io.signalFd = fds[1];
            io.unnamedErr = err;
            SetFileIoForTesting(&io);
            SaveTextFile(file, MakeLines({std::string(5000, 'n')}), "\r\n");
            ::_exit(0);
        }
        char c;
        ASSERT_EQ(::read(fds[0], &c, 1), 1);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(fds[0]);
        ::close(fds[1]);
        EXPECT_EQ(ReadFile(file), "old\r\n");
        const auto left = Entries(dir);
        if (err == 0) {
            EXPECT_EQ(left, std::set<std::string>{"k.txt"}) << "an unnamed file needs no cleanup";
        } else {
            EXPECT_EQ(left.size(), 2u);  // the named one stays until the next save here
        }
        // Its lock went with it: the next named save there removes it.
        ASSERT_TRUE(NamedSave(file, "next").ok());
        EXPECT_EQ(Entries(dir), std::set<std::string>{"k.txt"}) << err;
    }
}

// ---- changed on disk ----

TEST(Stamps, TellAChangeByAnotherProgram) {
    TempDir dir;
    const std::string file = dir.File("s.txt");
    WriteFile(file, "one\r\n");
    MemorySettings profile;
    Document doc(profile);
    ASSERT_TRUE(doc.Open(file).ok());
    ASSERT_TRUE(doc.Stamp().valid);
    EXPECT_FALSE(ChangedSince(file, doc.Stamp()));
    // Another writer: same size, later time.
    struct timespec later[2] = {{0, UTIME_OMIT}, {doc.Stamp().mtimeSec + 5, 0}};
    WriteFile(file, "two\r\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    EXPECT_TRUE(ChangedSince(file, doc.Stamp()));
    // Another size, the old time.
    ASSERT_TRUE(doc.ReloadFile().ok());
    struct timespec same[2] = {{0, UTIME_OMIT}, {doc.Stamp().mtimeSec, doc.Stamp().mtimeNsec}};
    WriteFile(file, "three\r\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), same, 0), 0);
    EXPECT_TRUE(ChangedSince(file, doc.Stamp()));
    // Our own save takes the new state; a vanished file is no change.
    ASSERT_TRUE(doc.Save(file).ok());
    EXPECT_FALSE(ChangedSince(file, doc.Stamp()));
    ::unlink(file.c_str());
    EXPECT_FALSE(ChangedSince(file, doc.Stamp()));
}

// ---- memory ----

TEST(Memory, AnEndlessStreamUnderALimitIsOutOfMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#endif
    // In a child with its address space limited, /dev/zero is read as a stream until memory
    // runs out: an outcome, no abort.
    const int status = InChild([] {
        rlimit rl{512u << 20, 512u << 20};
        if (::setrlimit(RLIMIT_AS, &rl) != 0) return 10;
        LineList out;
        FileResult r = ReadTextFile("/dev/zero", out, FileAccess::Stream);
        return r.status == FileStatus::OutOfMemory && out.empty() ? 0 : 11;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace quillory
