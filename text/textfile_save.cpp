// Saving: where the bytes go (the final target of a link, a stream, a regular file) and the two
// ways a regular file is written without ever being left half-written.
//
// The target is found one name at a time from directory descriptor to directory descriptor
// (Walk): links are opened without following, and one that another user made in a sticky
// directory anyone may write is refused, as the kernel's fs.protected_symlinks refuses it, on
// every machine. Every later step works on the directory found, never on a path again.
//
// Replacing (a new file, or a file with one link whose owner, group and extended attributes can
// be kept): the text goes into an unnamed temporary file in the same directory (O_TMPFILE), or,
// where the file system has none, into ".quillory-PID-R.tmp" (R: 16 random hex digits). It is
// given the old file's owner, group, extended attributes (access lists among them) and mode,
// synced, linked in under a temporary name and renamed over the target. A crash before the
// rename leaves the old file as it was. The writer holds a lock (flock) on its temporary file
// for as long as it lives; a named one a dead writer left is removed by a later process's first
// named save into that directory.
//
// Writing in place (more than one hard link, an owner, group or attribute only the old file
// can keep, or a directory that takes no new file): the old content is first copied to
// ".NAME.quillory-PID-R.orig" beside the file (or, where the directory takes no new file, to
// "NAME.quillory-PID-R.orig", mode 0600, in $XDG_RUNTIME_DIR, $TMPDIR or /tmp) and synced, then
// the file itself is rewritten from its start, cut to the new length and synced, then the copy
// is removed. When a write fails part-way the copy is written back and removed. When even that
// fails, or the program dies part-way, the copy stays with the whole old text; the failure's
// reason names it, and `cat COPY > NAME` puts it back (cat, not mv, so that the other links
// share the file again). Such copies are never removed automatically.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "text/textfile.h"

namespace quillory {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path walk
constexpr char kTempPrefix[] = ".quillory-";
constexpr char kTempSuffix[] = ".tmp";

std::string ErrnoText(int err) {
    return std::strerror(err);
}

FileResult Outcome(FileStatus status, std::string reason) {
    FileResult r;
    r.status = status;
    r.reason = std::move(reason);
    return r;
}

FileResult Fail(int err) {
    return Outcome(FileStatus::CannotWrite, ErrnoText(err));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Every byte of `p` to `fd`, continuing after short writes: 0 or the errno of the failure.
int WriteAllTo(int fd, const char* p, std::size_t n, off_t* written = nullptr) {
    while (n) {
        long w = CurrentFileIo().Write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (w == 0) return ENOSPC;
        p += w;
        n -= static_cast<std::size_t>(w);
        if (written) *written += w;
    }
    return 0;
}

// Buffers output and reports the first failed write. Its buffer is taken when it is made, so
// nothing fails for memory once writing began.
class Writer {
  public:
    explicit Writer(int fd) : fd_(fd) { buf_.reserve(kSize); }
    bool Put(std::string_view s) {
        if (buf_.size() + s.size() > kSize && !Flush()) return false;
        if (s.size() >= kSize) return Direct(s.data(), s.size());
        buf_.append(s);
        return true;
    }
    bool Flush() {
        bool ok = Direct(buf_.data(), buf_.size());
        buf_.clear();
        return ok;
    }
    // Bytes that stay where they are until written: a long run is written from its place.
    bool PutSlice(const char* p, std::size_t n) {
        if (n < kSize / 4) return Put(std::string_view(p, n));
        return Flush() && Direct(p, n);
    }
    int error() const { return err_; }
    void Fail(int err) { err_ = err; }
    off_t written() const { return written_; }

  private:
    bool Direct(const char* p, std::size_t n) {
        err_ = WriteAllTo(fd_, p, n, &written_);
        return err_ == 0;
    }
    static constexpr std::size_t kSize = 1 << 20;
    int fd_;
    int err_ = 0;
    off_t written_ = 0;
    std::string buf_;
};

bool WriteLinesOnce(Writer& w, const LineList& lines, std::string_view terminator) {
    // Lines still where the file put them, each followed by the terminator there, go out as
    // one slice of that storage instead of through the buffer.
    const std::vector<std::string_view> storage = lines.StorageInUse();
    const std::string_view* range = nullptr;
    auto within = [&](const char* p, std::size_t n) {
        auto in = [&](const std::string_view& r) {
            return !std::less<const char*>()(p, r.data()) &&
                   !std::less<const char*>()(r.data() + r.size(), p + n);
        };
        if (range && in(*range)) return true;
        for (const auto& r : storage)
            if (in(r)) {
                range = &r;
                return true;
            }
        return false;
    };
    const std::size_t tn = terminator.size();
    const char* run = nullptr;
    std::size_t runLength = 0;
    auto endRun = [&] {
        bool ok = !run || w.PutSlice(run, runLength);
        run = nullptr;
        return ok;
    };
    for (auto line : lines) {
        const char* p = line.data();
        const std::size_t n = line.size();
        if (p && within(p, n + tn) && (tn == 0 || std::memcmp(p + n, terminator.data(), tn) == 0)) {
            if (run && p == run + runLength) {
                runLength += n + tn;
                continue;
            }
            if (!endRun()) return false;
            run = p;
            runLength = n + tn;
            continue;
        }
        if (!endRun() || !w.Put(line) || !w.Put(terminator)) return false;
    }
    return endRun() && w.Flush();
}

// Lines mapped from a file another program cut while they were written read as zeros: such a
// text is not the one the user has, so it must not replace the old file (EIO).
bool WriteLines(Writer& w, const LineList& lines, std::string_view terminator) {
    const std::uint64_t faults = MappedInputFaults();
    if (!WriteLinesOnce(w, lines, terminator)) return false;
    if (MappedInputFaults() == faults) return true;
    w.Fail(EIO);
    return false;
}

std::string DirName(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void ClearNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// An open descriptor, closed when it goes.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) Reset(std::exchange(o.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Makes a rename or a new name in `dir` last (best effort: not every file system can).
void SyncDir(int dir) {
    Fd d(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d) ::fsync(d.get());
}

// Where a save goes, found by the walk below: the directory that holds the final name, open,
// and that name (which need not exist yet). `object` instead is a file the kernel's own links
// reach that no name spells (a pipe behind /proc/self/fd/1).
struct Place {
    Fd dir;
    std::string name;
    Fd object;
    std::string shownDir;  // the directory's path, for messages only
};

bool OnProc(int dir) {
    struct statfs fs {};
    return ::fstatfs(dir, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The kernel's fs.protected_symlinks rule, kept whether or not the machine turns it on: in a
// sticky directory anyone may write, only the caller's links and the directory owner's are
// followed, so that nobody can point a name there at a file of ours.
bool MayFollow(int dir, const struct stat& link) {
    struct stat d {};
    if (::fstat(dir, &d) != 0) return false;
    if (!(d.st_mode & S_ISVTX) || !(d.st_mode & S_IWOTH)) return true;
    return link.st_uid == d.st_uid || link.st_uid == ::geteuid();
}

// The text of the link open (O_PATH) as `fd`: 0 or the errno of the failure.
int LinkText(int fd, std::size_t hint, std::string& out) {
    out.assign(std::max<std::size_t>(hint, 256) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(fd, "", out.data(), out.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) < out.size()) {
            out.resize(static_cast<std::size_t>(n));
            return 0;
        }
        out.resize(out.size() * 2);
    }
}

// Puts the parts of `path` before what is left to walk; true when it ends in '/' or "." (what
// it names must be a directory).
bool PushParts(std::string_view path, std::deque<std::string>& todo) {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i <= path.size();) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        const std::string_view part = path.substr(i, j - i);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        i = j + 1;
    }
    todo.insert(todo.begin(), parts.begin(), parts.end());
    return !path.empty() && (path.back() == '/' || path == "." ||
                             (path.size() >= 2 && path.substr(path.size() - 2) == "/."));
}

std::string ShownDir(int dir, const std::string& path) {
    std::string text;
    Fd self(
        ::open(("/proc/self/fd/" + std::to_string(dir)).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (self && LinkText(self.get(), PATH_MAX, text) == 0 && !text.empty() && text[0] == '/')
        return text;
    return DirName(path);
}

// Walks `path` one name at a time from descriptor to descriptor, so that what was checked is
// what gets written: every link is opened without following, checked by MayFollow and its text
// walked on from the directory that holds it. The kernel's own links (/proc/self/fd/N), whose
// text is no path, are followed by the kernel. A dangling last link leaves the name it points
// at, which the save then creates.
FileResult Walk(const std::string& path, Place& out) {
    Fd dir(::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return Fail(errno);
    std::deque<std::string> todo;
    bool mustBeDir = PushParts(path, todo);
    int links = 0;
    struct stat expect {};
    bool expecting = false;  // the last part must be this file (a /proc/self/fd link's target)
    while (!todo.empty()) {
        const std::string name = std::move(todo.front());
        todo.pop_front();
        const bool last = todo.empty();
        if (name == "..") {
            Fd up(::openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!up) return Fail(errno);
            dir = std::move(up);
            if (last) return Fail(EISDIR);
            continue;
        }
        Fd node(::openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!node) {
            if (errno != ENOENT || !last) return Fail(errno);
            if (mustBeDir) return Fail(EISDIR);
            // A file no name of its links spells any more: there is nowhere to put a new one.
            if (expecting) return Fail(ENOENT);
            out.shownDir = ShownDir(dir.get(), path);
            out.dir = std::move(dir);
            out.name = name;
            return {};
        }
        struct stat st {};
        if (::fstat(node.get(), &st) != 0) return Fail(errno);
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks) return Fail(ELOOP);
            if (!MayFollow(dir.get(), st))
                return Outcome(FileStatus::CannotWrite,
                               ErrnoText(EACCES) + ": " + ShownDir(dir.get(), path) + "/" + name +
                                   " is another user's symbolic link in a shared directory "
                                   "(sticky and writable by all) and is not followed");
            std::string text;
            if (int err = LinkText(node.get(), static_cast<std::size_t>(st.st_size), text))
                return Fail(err);
            if (text.empty()) return Fail(ENOENT);
            if (OnProc(dir.get())) {
                Fd to(::openat(dir.get(), name.c_str(), O_PATH | O_CLOEXEC));
                if (!to) return Fail(errno);
                struct stat ts {};
                if (::fstat(to.get(), &ts) != 0) return Fail(errno);
                if (S_ISDIR(ts.st_mode)) {
                    if (last) return Fail(EISDIR);
                    dir = std::move(to);
                    continue;
                }
                if (!last) return Fail(ENOTDIR);
                if (!S_ISREG(ts.st_mode)) {
                    out.object = std::move(to);
                    return {};
                }
                // A regular file: saved under the name the kernel reports, if it still is it.
                if (text[0] != '/') return Fail(ENOENT);
                expect = ts;
                expecting = true;
            }
            const bool dirOnly = PushParts(text, todo);
            if (last) mustBeDir |= dirOnly;
            if (text[0] == '/') {
                dir = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!dir) return Fail(errno);
            }
            if (todo.empty()) return Fail(EISDIR);  // a link to "/"
            continue;
        }
        if (last) {
            if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
            if (mustBeDir) return Fail(ENOTDIR);
            if (expecting && !SameFile(st, expect)) return Fail(ENOENT);
            out.shownDir = ShownDir(dir.get(), path);
            out.dir = std::move(dir);
            out.name = name;
            return {};
        }
        if (!S_ISDIR(st.st_mode)) return Fail(ENOTDIR);
        dir = std::move(node);
    }
    return Fail(EISDIR);  // "." or "/": a directory
}

// ".quillory-PID-R.tmp", R sixteen hex digits: the one form RemoveStaleTemporaries removes.
bool IsTempName(const char* name) {
    const std::size_t prefix = sizeof kTempPrefix - 1, suffix = sizeof kTempSuffix - 1;
    const std::size_t len = std::strlen(name);
    if (len <= prefix + suffix || std::strncmp(name, kTempPrefix, prefix) != 0 ||
        std::strcmp(name + len - suffix, kTempSuffix) != 0)
        return false;
    const char* p = name + prefix;
    const char* end = name + len - suffix;
    const char* digits = p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    if (p == digits || p == end || *p != '-') return false;
    const char* hex = ++p;
    while (p < end && ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) ++p;
    return p == end && end - hex == 16;
}

// Removes the named temporary files saves that died before their rename left in `dir`: only
// regular files of the caller's own (root's too) in our own name form whose writer is gone.
// A writer holds a lock on its temporary file for as long as it lives; a file whose lock can
// be taken has none, wherever (in whatever PID namespace) its writer ran. Each directory is
// read once per process: reading a large one for every save made many saves quadratic.
void RemoveStaleTemporaries(int dir, const std::string& shownDir) {
    static std::mutex mutex;
    static std::set<std::tuple<dev_t, ino_t, std::string>> swept;
    struct stat ds {};
    if (::fstat(dir, &ds) != 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!swept.emplace(ds.st_dev, ds.st_ino, shownDir).second) return;
    }
    int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    const uid_t me = ::geteuid();
    while (dirent* e = ::readdir(d)) {
        if (!IsTempName(e->d_name)) continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != me)
            continue;
        Fd f(::openat(fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!f) f = Fd(::openat(fd, e->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat now {};
        if (!f || ::fstat(f.get(), &now) != 0 || !SameFile(now, st) || now.st_uid != me) continue;
        // Unlinked while the lock is ours: a writer that just made the name and waits for the
        // lock finds its file without a link and takes another name.
        if (::flock(f.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(d);
}

std::string RandomSuffix() {
    static std::mutex mutex;
    static std::random_device rd;
    std::lock_guard<std::mutex> lock(mutex);
    const std::uint64_t v = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string TempName() {
    return kTempPrefix + std::to_string(::getpid()) + "-" + RandomSuffix() + kTempSuffix;
}

// The new text's file until it takes the target's name: closed and unlinked unless handed over.
// It is locked (flock) from before it has a name until it is renamed or removed, which is how
// RemoveStaleTemporaries tells a live writer's file from a dead one's.
class TempFile {
  public:
    TempFile(int dir, std::string shownDir)
        : dir_(::fcntl(dir, F_DUPFD_CLOEXEC, 0)), shownDir_(std::move(shownDir)) {}
    ~TempFile() {
        if (fd_ >= 0) CurrentFileIo().Close(fd_);
        if (!name_.empty()) ::unlinkat(dir_.get(), name_.c_str(), 0);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // An unnamed file where the file system has them, else a fresh name.
    bool Open(bool named, mode_t mode) {
        if (!dir_) return false;
        if (!named) {
            fd_ = CurrentFileIo().OpenUnnamed(dir_.get(), mode);
            if (fd_ >= 0) {
                Lock();
                return true;
            }
        }
        // Only a named file can be left behind, so only then is the directory swept.
        RemoveStaleTemporaries(dir_.get(), shownDir_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = TempName();
            fd_ = ::openat(dir_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ < 0) {
                if (errno != EEXIST) return false;
                continue;
            }
            struct stat st {};
            if (Lock() && ::fstat(fd_, &st) == 0 && st.st_nlink > 0) {
                name_ = std::move(name);
                return true;
            }
            // Taken for a dead writer's between its creation and the lock: try another name.
            CurrentFileIo().Close(fd_);
            fd_ = -1;
            lock_.Reset();
        }
        errno = EEXIST;
        return false;
    }
    int fd() const { return fd_; }

    // Gives an unnamed file a name to rename from; false (errno set) when neither way works.
    bool LinkIn() {
        if (!name_.empty()) return true;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = TempName();
            int r = ::linkat(fd_, "", dir_.get(), name.c_str(), AT_EMPTY_PATH);
            if (r != 0 && errno != EEXIST)
                r = ::linkat(AT_FDCWD, self.c_str(), dir_.get(), name.c_str(), AT_SYMLINK_FOLLOW);
            if (r == 0) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    // Closes the file (its errors are the write's); the lock stays until the rename.
    int Close() {
        int r = CurrentFileIo().Close(fd_);
        fd_ = -1;
        return r;
    }
    // Renamed over `target` in the same directory: nothing of ours is left to remove.
    bool RenameTo(const std::string& target) {
        if (::renameat(dir_.get(), name_.c_str(), dir_.get(), target.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

  private:
    bool Lock() {
        lock_ = Fd(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
        while (lock_ && ::flock(lock_.get(), LOCK_EX) != 0)
            if (errno != EINTR) return false;
        return static_cast<bool>(lock_);
    }
    Fd dir_;
    std::string shownDir_;
    std::string name_;
    int fd_ = -1;
    Fd lock_;  // a second descriptor of the file, so that closing fd_ keeps the lock
};

mode_t NewFileMode() {
    // Learned once: the only way to read the mask sets it, and saves on other threads must
    // never see it cleared.
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return 0666 & ~mask;
}

// Copies the extended attributes of `from` (access lists among them) to `to`; false when one
// could not be carried over, so that only the old file can keep them.
bool CopyAttributes(int from, int to) {
    ssize_t n = ::flistxattr(from, nullptr, 0);
    if (n < 0) return errno == ENOTSUP;  // none on this file system
    std::string names(static_cast<std::size_t>(n), '\0');
    n = ::flistxattr(from, names.data(), names.size());
    if (n < 0) return false;
    std::string value;
    for (const char* p = names.data(); p < names.data() + n; p += std::strlen(p) + 1) {
        ssize_t len = ::fgetxattr(from, p, nullptr, 0);
        if (len < 0) return false;
        value.resize(static_cast<std::size_t>(len));
        len = ::fgetxattr(from, p, value.data(), value.size());
        if (len < 0 || ::fsetxattr(to, p, value.data(), static_cast<std::size_t>(len), 0) != 0)
            return false;
    }
    return true;
}

// No new name may be made in the directory, though the file itself may be writable.
bool NoRoomBeside(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

enum class ReplaceOutcome { Done, Failed, KeepInPlace, RetryNamed };

// Writes the text into a temporary file and renames it over the place's name (`old`: the file
// there, open as `oldFd`). KeepInPlace: the new file could not get the old one's owner, group
// or attributes, or the directory takes no new name while the file may be written.
ReplaceOutcome Replace(const Place& place, const struct stat* old, int oldFd, bool named,
                       const LineList& lines, std::string_view terminator, FileResult& r) {
    TempFile tmp(place.dir.get(), place.shownDir);
    if (!tmp.Open(named, 0600)) {
        if (old && NoRoomBeside(errno)) return ReplaceOutcome::KeepInPlace;
        r = Fail(errno);
        return ReplaceOutcome::Failed;
    }
    Writer w(tmp.fd());
    if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
        ::fchown(tmp.fd(), old->st_uid, old->st_gid) != 0)
        return ReplaceOutcome::KeepInPlace;
    // After the owner: a change of owner drops some of them (file capabilities).
    if (old && !CopyAttributes(oldFd, tmp.fd())) return ReplaceOutcome::KeepInPlace;
    if (!WriteLines(w, lines, terminator)) {
        r = Fail(w.error());
        return ReplaceOutcome::Failed;
    }
    // After the owner: a change of owner clears the set-user and set-group bits.
    ::fchmod(tmp.fd(), old ? old->st_mode & 07777 : NewFileMode());
    if (CurrentFileIo().Fsync(tmp.fd()) != 0) {
        r = Fail(errno);
        return ReplaceOutcome::Failed;
    }
    struct stat now {};
    ::fstat(tmp.fd(), &now);
    if (!tmp.LinkIn()) return ReplaceOutcome::RetryNamed;
    if (tmp.Close() != 0 || !tmp.RenameTo(place.name)) {
        r = Fail(errno);
        return ReplaceOutcome::Failed;
    }
    SyncDir(place.dir.get());
    r = {};
    r.stamp = StampOf(now);
    return ReplaceOutcome::Done;
}

// Where a copy of the old text goes when its own directory takes no new file: the user's
// runtime directory, else the temporary directory.
std::vector<std::string> CopyDirectories() {
    std::vector<std::string> dirs;
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* v = std::getenv(var); v && v[0] == '/') dirs.emplace_back(v);
    dirs.emplace_back("/tmp");
    return dirs;
}

// The copy of the old content a write in place starts from, beside the file or, where its
// directory takes no new file, in a private file (0600) in CopyDirectories(). Once the file
// itself changes the copy stays unless it is dropped on purpose, so that no failure (not even
// one for memory) can take the only whole old text with it.
class Backup {
  public:
    Backup(const Place& place) {
        const std::string pid = std::to_string(::getpid());
        beside_ = true;
        if (Create(::fcntl(place.dir.get(), F_DUPFD_CLOEXEC, 0), place.shownDir,
                   "." + place.name + ".quillory-" + pid + "-"))
            return;
        beside_ = false;
        if (!NoRoomBeside(err_)) return;
        for (const std::string& d : CopyDirectories()) {
            if (Create(::open(d.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), d,
                       place.name + ".quillory-" + pid + "-"))
                return;
        }
    }
    ~Backup() {
        if (fd_ >= 0) ::close(fd_);
        if (!keep_ && !name_.empty()) ::unlinkat(dir_.get(), name_.c_str(), 0);
    }
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    int fd() const { return fd_; }
    int error() const { return err_; }
    const std::string& shown() const { return shown_; }  // its path, for messages
    void Keep() { keep_ = true; }
    void Drop() { keep_ = false; }
    // Beside the file it is the owner's text, theirs to read should it have to stay; elsewhere
    // it stays the caller's.
    bool beside() const { return beside_; }

  private:
    bool Create(int dir, const std::string& shownDir, const std::string& stem) {
        dir_ = Fd(dir);
        if (!dir_) {
            err_ = errno;
            return false;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = stem + RandomSuffix() + ".orig";
            fd_ = ::openat(dir_.get(), name.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                shown_ = (shownDir == "/" ? "" : shownDir) + "/" + name;
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) break;
        }
        err_ = errno;
        return false;
    }
    Fd dir_;
    std::string name_;
    std::string shown_;
    int fd_ = -1;
    int err_ = 0;
    bool keep_ = false;
    bool beside_ = false;
};

// Copies `from` (from its start) to `to` at its current offset: 0 or the errno of the failure.
int CopyAll(int from, int to, std::vector<char>& buf) {
    if (::lseek(from, 0, SEEK_SET) < 0) return errno;
    for (;;) {
        long n = CurrentFileIo().Read(from, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        if (int err = WriteAllTo(to, buf.data(), static_cast<std::size_t>(n))) return err;
    }
}

// Rewrites the regular file open as `fd` (its status `old`, at `place`) in place.
FileResult WriteInPlace(int fd, const struct stat& old, const Place& place, const LineList& lines,
                        std::string_view terminator) {
    ClearNonBlocking(fd);
    std::vector<char> buf(1 << 20);
    Writer out(fd);
    Fd rfd(::openat(place.dir.get(), place.name.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!rfd) return Fail(errno);
    struct stat rst {};
    if (::fstat(rfd.get(), &rst) != 0 || !SameFile(rst, old))
        return Fail(EBUSY);  // the name went to another file while we looked
    Backup backup(place);
    if (backup.fd() < 0) return Fail(backup.error());
    if (backup.beside() && ::fchown(backup.fd(), old.st_uid, old.st_gid) != 0) {
        /* ours then, mode 600 */
    }
    int err = CopyAll(rfd.get(), backup.fd(), buf);
    rfd.Reset();
    if (err) return Fail(err);
    if (CurrentFileIo().Fsync(backup.fd()) != 0) return Fail(errno);
    SyncDir(place.dir.get());
    const std::string kept = "; the old text is kept in " + backup.shown();

    // From here on the file changes; the copy is whole and on disk.
    backup.Keep();
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        err = errno;
    } else if (!WriteLines(out, lines, terminator)) {
        err = out.error();
    } else if (::ftruncate(fd, out.written()) != 0 || CurrentFileIo().Fsync(fd) != 0) {
        err = errno;
    }
    if (!err) {
        backup.Drop();
        struct stat now {};
        ::fstat(fd, &now);
        FileResult r;
        r.stamp = StampOf(now);
        return r;
    }
    // Put the old content back from the copy.
    const bool restored = ::lseek(fd, 0, SEEK_SET) == 0 && CopyAll(backup.fd(), fd, buf) == 0 &&
                          ::ftruncate(fd, old.st_size) == 0 && CurrentFileIo().Fsync(fd) == 0;
    if (restored) backup.Drop();
    FileResult r = Fail(err);
    if (!restored) {
        r.reason += kept;
        r.keptCopy = backup.shown();
    }
    return r;
}

// Opens for writing a FIFO, device or terminal the walk reached; -1 with errno on failure.
// Only the batch tool waits for a FIFO's reader; without one the window gets ENXIO.
int OpenStream(const std::string& path, const Place& place, const struct stat& st,
               FileAccess access) {
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    if (access == FileAccess::Interactive || !S_ISFIFO(st.st_mode)) flags |= O_NONBLOCK;
    // Behind a kernel link only the kernel can reach it again: by the same path, checked.
    const int fd = place.object ? ::open(path.c_str(), flags)
                                : ::openat(place.dir.get(), place.name.c_str(), flags | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat now {};
    if (::fstat(fd, &now) != 0 || !SameFile(now, st)) {
        ::close(fd);
        errno = EBUSY;  // the name went to another file while we looked
        return -1;
    }
    ClearNonBlocking(fd);
    return fd;
}

// A FIFO, device or terminal: written directly.
FileResult WriteStream(const std::string& path, const Place& place, const struct stat& st,
                       const LineList& lines, std::string_view terminator, FileAccess access) {
    const int fd = OpenStream(path, place, st, access);
    if (fd < 0) return Fail(errno);
    Writer w(fd);
    bool ok = WriteLines(w, lines, terminator);
    int err = w.error();
    if (CurrentFileIo().Close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok ? FileResult{} : Fail(err);
}

// The status of what the walk reached: false (errno ENOENT) when nothing is there yet.
bool StatPlace(const Place& place, struct stat& st) {
    if (place.object) return ::fstat(place.object.get(), &st) == 0;
    return ::fstatat(place.dir.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

FileResult Save(const std::string& path, const LineList& lines, std::string_view terminator,
                FileAccess access) {
    Place place;
    if (FileResult r = Walk(path, place); !r.ok()) return r;
    struct stat st {};
    const bool reached = StatPlace(place, st);
    if (!reached && errno != ENOENT) return Fail(errno);
    if (reached && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (reached && !S_ISREG(st.st_mode))
        return WriteStream(path, place, st, lines, terminator, access);

    // Opening for writing is the shell's own check: a write-protected file is refused (root
    // may write it, as the shell lets root), and a file with other links is written here.
    int fd = ::openat(place.dir.get(), place.name.c_str(),
                      O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    struct stat cur {};
    if (fd < 0) {
        if (errno != ENOENT || reached) return Fail(errno);
    } else if (::fstat(fd, &cur) != 0) {
        int err = errno;
        ::close(fd);
        return Fail(err);
    } else if (!S_ISREG(cur.st_mode) || !reached || !SameFile(cur, st)) {
        ::close(fd);
        return Fail(EBUSY);  // the name went to another file while we looked
    }

    FileResult r;
    const bool exists = fd >= 0;
    if (!exists || cur.st_nlink <= 1) {
        const struct stat* old = exists ? &cur : nullptr;
        ReplaceOutcome o = Replace(place, old, fd, false, lines, terminator, r);
        if (o == ReplaceOutcome::RetryNamed)
            o = Replace(place, old, fd, true, lines, terminator, r);
        if (o == ReplaceOutcome::RetryNamed) r = Fail(errno);
        if (o != ReplaceOutcome::KeepInPlace) {
            if (exists) ::close(fd);
            return r;
        }
    }
    r = WriteInPlace(fd, cur, place, lines, terminator);
    if (CurrentFileIo().Close(fd) != 0 && r.ok()) r = Fail(errno);
    return r;
}

}  // namespace

struct SafeSave::Temp {
    explicit Temp(Place p) : place(std::move(p)), file(place.dir.get(), place.shownDir) {}
    Place place;
    TempFile file;
};

SafeSave::SafeSave() = default;

SafeSave::~SafeSave() {
    Abort();
}

bool SafeSave::CanReplaceWhole(const std::string& path) {
    // Whatever fails here fails again in Open, which says why.
    Place place;
    if (path.empty() || !Walk(path, place).ok() || place.object) return true;
    struct stat st {};
    if (!StatPlace(place, st)) return true;
    if (!S_ISREG(st.st_mode)) return !S_ISDIR(st.st_mode);
    if (st.st_nlink > 1) return false;
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::geteuid() != 0) return false;
    // A directory that takes no new file: only writing in place can save it.
    if (::faccessat(place.dir.get(), ".", W_OK, AT_EACCESS) != 0) return false;
    Fd f(::openat(place.dir.get(), place.name.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return !f || ::flistxattr(f.get(), nullptr, 0) <= 0;
}

FileResult SafeSave::Open(const std::string& path) {
    Abort();
    if (path.empty()) return Fail(ENOENT);
    Place place;
    if (FileResult r = Walk(path, place); !r.ok()) return r;
    struct stat st {};
    const bool reached = StatPlace(place, st);
    if (!reached && errno != ENOENT) return Fail(errno);
    if (reached && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (reached && !S_ISREG(st.st_mode)) {
        fd_ = OpenStream(path, place, st, FileAccess::Stream);
        return fd_ < 0 ? Fail(errno) : FileResult{};
    }
    int old = ::openat(place.dir.get(), place.name.c_str(),
                       O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    struct stat cur {};
    if (old < 0) {
        if (errno != ENOENT || reached) return Fail(errno);
    } else if (::fstat(old, &cur) != 0) {
        const int err = errno;
        ::close(old);
        return Fail(err);
    }
    auto temp = std::make_unique<Temp>(std::move(place));
    int err = 0;
    if (!temp->file.Open(false, 0600)) {
        err = errno;
    } else if (old >= 0 && (cur.st_uid != ::geteuid() || cur.st_gid != ::getegid()) &&
               ::fchown(temp->file.fd(), cur.st_uid, cur.st_gid) != 0) {
        err = errno;
    } else if (old >= 0 && !CopyAttributes(old, temp->file.fd())) {
        err = ENOTSUP;
    }
    if (old >= 0) ::close(old);
    if (err) return Fail(err);
    mode_ = old >= 0 ? cur.st_mode & 07777 : NewFileMode();
    fd_ = temp->file.fd();
    temp_ = std::move(temp);
    return {};
}

FileResult SafeSave::Commit() {
    if (fd_ < 0) return Fail(EBADF);
    if (!temp_) {
        const int r = CurrentFileIo().Close(fd_);
        fd_ = -1;
        return r == 0 ? FileResult{} : Fail(errno);
    }
    std::unique_ptr<Temp> temp = std::move(temp_);
    fd_ = -1;
    const Place& place = temp->place;
    ::fchmod(temp->file.fd(), static_cast<mode_t>(mode_));
    if (CurrentFileIo().Fsync(temp->file.fd()) != 0) return Fail(errno);
    struct stat now {};
    ::fstat(temp->file.fd(), &now);
    if (!temp->file.LinkIn()) {
        // No way to name an unnamed file here: copy it into a named one.
        TempFile named(place.dir.get(), place.shownDir);
        std::vector<char> buf(1 << 20);
        if (!named.Open(true, 0600) || ::lseek(temp->file.fd(), 0, SEEK_SET) != 0)
            return Fail(errno);
        if (int err = CopyAll(temp->file.fd(), named.fd(), buf)) return Fail(err);
        ::fchown(named.fd(), now.st_uid, now.st_gid);
        ::fchmod(named.fd(), static_cast<mode_t>(mode_));
        if (CurrentFileIo().Fsync(named.fd()) != 0) return Fail(errno);
        ::fstat(named.fd(), &now);
        if (named.Close() != 0 || !named.RenameTo(place.name)) return Fail(errno);
    } else if (temp->file.Close() != 0 || !temp->file.RenameTo(place.name)) {
        return Fail(errno);
    }
    SyncDir(place.dir.get());
    FileResult r;
    r.stamp = StampOf(now);
    return r;
}

void SafeSave::Abort() {
    if (fd_ >= 0 && !temp_) CurrentFileIo().Close(fd_);
    temp_.reset();  // closes and removes the temporary file
    fd_ = -1;
}

FileResult WriteTextFd(int fd, const LineList& lines, std::string_view terminator) {
    try {
        Writer w(fd);
        if (!WriteLines(w, lines, terminator)) return Fail(w.error());
        return {};
    } catch (const std::bad_alloc&) {
        return Fail(ENOMEM);
    }
}

FileResult SaveTextFile(const std::string& path, const LineList& lines, std::string_view terminator,
                        FileAccess access) {
    if (path.empty()) return Fail(ENOENT);
    try {
        return Save(path, lines, terminator, access);
    } catch (const std::bad_alloc&) {
        return Fail(ENOMEM);
    } catch (const std::length_error&) {
        return Fail(ENOMEM);
    }
}

}  // namespace quillory
