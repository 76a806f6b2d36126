// Saving: where the bytes go (the final target of a link, a stream, a regular file) and the two
// ways a regular file is written without ever being left half-written.
//
// Replacing (a new file, or a file with one link whose owner, group and extended attributes can
// be kept): the text goes into an unnamed temporary file in the same directory (O_TMPFILE), or,
// where the file system has none, into ".quillory-PID-N.tmp". It is given the old file's owner,
// group, extended attributes (access lists among them) and mode, synced, linked in under a
// temporary name and renamed over the target. A crash before the rename leaves the old file
// as it was; a named temporary file such a crash leaves behind is removed by the next save
// into that directory once its process is gone.
//
// Writing in place (more than one hard link, or an owner, group or attribute only the old file
// can keep): the old content is first copied to ".NAME.quillory-PID-N.orig" beside the file
// and synced, then the file itself is rewritten from its start, cut to the new length and
// synced, then the copy is removed. When a write fails part-way the copy is written back and
// removed. When even that fails, or the program dies part-way, the copy stays beside the file
// with the whole old text; the failure's reason names it, and
// `cat .NAME.quillory-PID-N.orig > NAME` puts it back (cat, not mv, so that the other links
// share the file again). Such copies are never removed automatically.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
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

bool WriteLines(Writer& w, const LineList& lines, std::string_view terminator) {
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
        if (p && within(p, n + tn) && std::memcmp(p + n, terminator.data(), tn) == 0) {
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

std::string DirName(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ClearNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Makes a rename or a new name in `dir` last (best effort: not every file system can).
void SyncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Follows symbolic links by name to the last one's target, which need not exist.
int ResolveLinks(const std::string& path, std::string& out) {
    std::string cur = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(cur.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            out = cur;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            out = cur;
            return 0;
        }
        if (hops == kMaxLinks) return ELOOP;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1,
                         '\0');
        for (;;) {
            ssize_t n = ::readlink(cur.c_str(), link.data(), link.size());
            if (n < 0) return errno;
            if (static_cast<std::size_t>(n) < link.size()) {
                link.resize(static_cast<std::size_t>(n));
                break;
            }
            link.resize(link.size() * 2);
        }
        cur = !link.empty() && link[0] == '/' ? link : DirName(cur) + "/" + link;
    }
}

bool ProcessGone(long pid) {
    if (pid <= 0 || pid > INT_MAX || pid == ::getpid()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// ".quillory-PID-N.tmp" -> PID, or 0 for every other name.
long TempFilePid(const char* name) {
    const std::size_t prefix = sizeof kTempPrefix - 1, suffix = sizeof kTempSuffix - 1;
    const std::size_t len = std::strlen(name);
    if (len <= prefix + suffix || std::strncmp(name, kTempPrefix, prefix) != 0 ||
        std::strcmp(name + len - suffix, kTempSuffix) != 0)
        return 0;
    const char* p = name + prefix;
    const char* end = name + len - suffix;
    long pid = 0;
    const char* digits = p;
    while (p < end && *p >= '0' && *p <= '9' && pid < INT_MAX) pid = pid * 10 + (*p++ - '0');
    if (p == digits || p == end || *p != '-') return 0;
    const char* n = ++p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    return p == n || p != end ? 0 : pid;
}

// Removes the temporary files earlier runs of this program left in `dir` when they died
// before their rename: only regular files of ours (any for root) whose process is gone.
void RemoveStaleTemporaries(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    const uid_t me = ::geteuid();
    while (dirent* e = ::readdir(d)) {
        const long pid = TempFilePid(e->d_name);
        if (!ProcessGone(pid)) continue;
        struct stat st {};
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (st.st_uid != me && me != 0) continue;
        ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

std::string RandomSuffix() {
    static std::random_device rd;
    return std::to_string(rd());
}

std::string TempName(const std::string& dir) {
    return dir + "/" + kTempPrefix + std::to_string(::getpid()) + "-" + RandomSuffix() +
           kTempSuffix;
}

// The new text's file until it takes the target's name: closed and unlinked unless handed over.
class TempFile {
  public:
    explicit TempFile(std::string dir) : dir_(std::move(dir)) {}
    ~TempFile() {
        if (fd_ >= 0) CurrentFileIo().Close(fd_);
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // An unnamed file where the file system has them, else a fresh name.
    bool Open(bool named, mode_t mode) {
        if (!named) {
            fd_ = CurrentFileIo().OpenUnnamed(dir_, mode);
            if (fd_ >= 0) return true;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = TempName(dir_);
            fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    int fd() const { return fd_; }
    bool unnamed() const { return name_.empty(); }

    // Gives an unnamed file a name to rename from; false (errno set) when neither way works.
    bool LinkIn() {
        if (!name_.empty()) return true;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = TempName(dir_);
            int r = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
            if (r != 0 && errno != EEXIST)
                r = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
            if (r == 0) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    int Close() {
        int r = CurrentFileIo().Close(fd_);
        fd_ = -1;
        return r;
    }
    // Renamed over `target`: nothing of ours is left to remove.
    bool RenameTo(const std::string& target) {
        if (::rename(name_.c_str(), target.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

  private:
    std::string dir_;
    std::string name_;
    int fd_ = -1;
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

enum class ReplaceOutcome { Done, Failed, KeepInPlace, RetryNamed };

// Writes the text into a temporary file and renames it over `target` (`old`: the file there,
// open as `oldFd`). KeepInPlace: the new file could not get the old one's owner, group or
// attributes.
ReplaceOutcome Replace(const std::string& target, const struct stat* old, int oldFd, bool named,
                       const LineList& lines, std::string_view terminator, FileResult& r) {
    const std::string dir = DirName(target);
    TempFile tmp(dir);
    if (!tmp.Open(named, 0600)) {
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
    if (tmp.Close() != 0 || !tmp.RenameTo(target)) {
        r = Fail(errno);
        return ReplaceOutcome::Failed;
    }
    SyncDir(dir);
    r = {};
    r.stamp = StampOf(now);
    return ReplaceOutcome::Done;
}

// The copy of the old content a write in place starts from. Once the file itself changes the
// copy stays unless it is dropped on purpose, so that no failure (not even one for memory)
// can take the only whole old text with it.
class Backup {
  public:
    Backup(const std::string& dir, const std::string& base) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = dir + "/." + base + ".quillory-" + std::to_string(::getpid()) + "-" +
                               RandomSuffix() + ".orig";
            fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                name_ = std::move(name);
                return;
            }
            if (errno != EEXIST) break;
        }
        err_ = errno;
    }
    ~Backup() {
        if (fd_ >= 0) ::close(fd_);
        if (!keep_ && !name_.empty()) ::unlink(name_.c_str());
    }
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    int fd() const { return fd_; }
    int error() const { return err_; }
    const std::string& name() const { return name_; }
    void Keep() { keep_ = true; }
    void Drop() { keep_ = false; }

  private:
    std::string name_;
    int fd_ = -1;
    int err_ = 0;
    bool keep_ = false;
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

// Rewrites the regular file open as `fd` (its status `old`, its name `target`) in place.
FileResult WriteInPlace(int fd, const struct stat& old, const std::string& target,
                        const LineList& lines, std::string_view terminator) {
    ClearNonBlocking(fd);
    std::vector<char> buf(1 << 20);
    Writer out(fd);
    std::string kept = "; the old text is kept in ";
    int rfd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (rfd < 0) return Fail(errno);
    struct stat rst {};
    if (::fstat(rfd, &rst) != 0 || !SameFile(rst, old)) {
        ::close(rfd);
        return Fail(EBUSY);  // the name went to another file while we looked
    }
    Backup backup(DirName(target), BaseName(target));
    if (backup.fd() < 0) {
        ::close(rfd);
        return Fail(backup.error());
    }
    // The copy is the owner's text: theirs to read should it have to stay.
    if (::fchown(backup.fd(), old.st_uid, old.st_gid) != 0) { /* ours then, mode 600 */
    }
    int err = CopyAll(rfd, backup.fd(), buf);
    ::close(rfd);
    if (err) return Fail(err);
    if (CurrentFileIo().Fsync(backup.fd()) != 0) return Fail(errno);
    SyncDir(DirName(target));
    kept += backup.name();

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
        r.keptCopy = backup.name();
    }
    return r;
}

// A FIFO, device or terminal: opened for writing and written directly.
FileResult WriteStream(const std::string& path, const struct stat& st, const LineList& lines,
                       std::string_view terminator, FileAccess access) {
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    // Only the batch tool waits for a FIFO's reader; without one the window gets ENXIO.
    if (access == FileAccess::Interactive || !S_ISFIFO(st.st_mode)) flags |= O_NONBLOCK;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) return Fail(errno);
    ClearNonBlocking(fd);
    Writer w(fd);
    bool ok = WriteLines(w, lines, terminator);
    int err = w.error();
    if (CurrentFileIo().Close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok ? FileResult{} : Fail(err);
}

FileResult Save(const std::string& path, const LineList& lines, std::string_view terminator,
                FileAccess access) {
    // The kernel's view first: it also follows links no name can spell (/proc/self/fd/N).
    struct stat st {};
    const bool reached = ::stat(path.c_str(), &st) == 0;
    if (!reached && errno != ENOENT) return Fail(errno);  // ELOOP, EACCES, ENOTDIR, ...
    if (reached && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (reached && !S_ISREG(st.st_mode)) return WriteStream(path, st, lines, terminator, access);

    std::string target;
    if (int err = ResolveLinks(path, target)) return Fail(err);
    RemoveStaleTemporaries(DirName(target));
    // Opening for writing is the shell's own check: a write-protected file is refused (root
    // may write it, as the shell lets root), and a file with other links is written here.
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat cur {};
    if (fd < 0) {
        if (errno != ENOENT) return Fail(errno);
        // The path reaches a file no name of its links spells (a deleted one behind
        // /proc/self/fd): there is nowhere to put a new file.
        if (reached) return Fail(ENOENT);
    } else if (::fstat(fd, &cur) != 0) {
        int err = errno;
        ::close(fd);
        return Fail(err);
    } else if (!S_ISREG(cur.st_mode)) {
        ::close(fd);
        return WriteStream(target, cur, lines, terminator, access);
    } else if (reached && !SameFile(cur, st)) {
        ::close(fd);
        return Fail(EBUSY);  // the name went to another file while we looked
    }

    FileResult r;
    const bool exists = fd >= 0;
    if (!exists || cur.st_nlink <= 1) {
        const struct stat* old = exists ? &cur : nullptr;
        ReplaceOutcome o = Replace(target, old, fd, false, lines, terminator, r);
        if (o == ReplaceOutcome::RetryNamed)
            o = Replace(target, old, fd, true, lines, terminator, r);
        if (o == ReplaceOutcome::RetryNamed) r = Fail(errno);
        if (o != ReplaceOutcome::KeepInPlace) {
            if (exists) ::close(fd);
            return r;
        }
    }
    r = WriteInPlace(fd, cur, target, lines, terminator);
    if (CurrentFileIo().Close(fd) != 0 && r.ok()) r = Fail(errno);
    return r;
}

}  // namespace

struct SafeSave::Temp {
    explicit Temp(std::string dir) : file(std::move(dir)) {}
    TempFile file;
};

SafeSave::SafeSave() = default;

SafeSave::~SafeSave() {
    Abort();
}

bool SafeSave::CanReplaceWhole(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return !S_ISDIR(st.st_mode);
    if (st.st_nlink > 1) return false;
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::geteuid() != 0) return false;
    return ::listxattr(path.c_str(), nullptr, 0) <= 0;
}

FileResult SafeSave::Open(const std::string& path) {
    Abort();
    if (path.empty()) return Fail(ENOENT);
    struct stat st {};
    const bool reached = ::stat(path.c_str(), &st) == 0;
    if (!reached && errno != ENOENT) return Fail(errno);
    if (reached && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (reached && !S_ISREG(st.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return fd_ < 0 ? Fail(errno) : FileResult{};
    }
    std::string target;
    if (int err = ResolveLinks(path, target)) return Fail(err);
    RemoveStaleTemporaries(DirName(target));
    int old = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat cur {};
    if (old < 0) {
        if (errno != ENOENT || reached) return Fail(errno);
    } else if (::fstat(old, &cur) != 0) {
        const int err = errno;
        ::close(old);
        return Fail(err);
    }
    auto temp = std::make_unique<Temp>(DirName(target));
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
    target_ = std::move(target);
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
    ::fchmod(temp->file.fd(), static_cast<mode_t>(mode_));
    if (CurrentFileIo().Fsync(temp->file.fd()) != 0) return Fail(errno);
    struct stat now {};
    ::fstat(temp->file.fd(), &now);
    if (!temp->file.LinkIn()) {
        // No way to name an unnamed file here: copy it into a named one.
        Temp named(DirName(target_));
        std::vector<char> buf(1 << 20);
        if (!named.file.Open(true, 0600) || ::lseek(temp->file.fd(), 0, SEEK_SET) != 0)
            return Fail(errno);
        if (int err = CopyAll(temp->file.fd(), named.file.fd(), buf)) return Fail(err);
        ::fchown(named.file.fd(), now.st_uid, now.st_gid);
        ::fchmod(named.file.fd(), static_cast<mode_t>(mode_));
        if (CurrentFileIo().Fsync(named.file.fd()) != 0) return Fail(errno);
        ::fstat(named.file.fd(), &now);
        if (named.file.Close() != 0 || !named.file.RenameTo(target_)) return Fail(errno);
    } else if (temp->file.Close() != 0 || !temp->file.RenameTo(target_)) {
        return Fail(errno);
    }
    SyncDir(DirName(target_));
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
