#include "text/textfile.h"

#include "text/line_scan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace quillory {

namespace {

FileIo g_realIo;
FileIo* g_io = &g_realIo;

std::string ErrnoText(int err) {
    return std::strerror(err);
}

}  // namespace

long FileIo::Write(int fd, const void* buf, std::size_t n) {
    return ::write(fd, buf, n);
}
int FileIo::Fsync(int fd) {
    return ::fsync(fd);
}
int FileIo::Close(int fd) {
    return ::close(fd);
}
void SetFileIoForTesting(FileIo* io) {
    g_io = io ? io : &g_realIo;
}

namespace {

// The views of a large text fill megabytes written once: in huge pages they cost a fault per
// 2 MiB instead of one per 4 KiB. Only whole huge pages inside the block are advised.
void AdviseHugePages(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = 2u << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

// Splits `size` bytes at `base` (which the caller keeps alive) into line views; `size` is left
// at the end of the text (an 0x1A ends it early).
std::vector<std::string_view> SplitTextMode(const char* base, std::size_t& size) {
    std::vector<std::string_view> lines;
    lines.reserve(size / 48 + 1);
    AdviseHugePages(lines.data(), lines.capacity() * sizeof(std::string_view));
    size = ScanTextLines(base, size, true, lines).taken;
    return lines;
}

}  // namespace

LineList ParseTextMode(std::unique_ptr<char[]> data, std::size_t size) {
    std::vector<std::string_view> lines = SplitTextMode(data.get(), size);
    return LineList::Adopt(std::move(data), size, std::move(lines));
}

LineList ParseTextMode(LineList::ReadBuffer&& data, std::size_t size) {
    std::vector<std::string_view> lines = SplitTextMode(data.data(), size);
    return LineList::Adopt(std::move(data), size, std::move(lines));
}

FileResult ReadTextFd(int fd, LineList& out) {
    struct stat st {};
    std::size_t cap = 1 << 20;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        cap = static_cast<std::size_t>(st.st_size) + 1;
    LineList::ReadBuffer buf(cap);
    cap = buf.capacity();
    std::size_t size = 0;
    for (;;) {
        if (size == cap) {
            LineList::ReadBuffer bigger(cap * 2);
            std::memcpy(bigger.data(), buf.data(), size);
            buf = std::move(bigger);
            cap = buf.capacity();
        }
        ssize_t n = ::read(fd, buf.data() + size, cap - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // a read error ends the text where it stands
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    out = ParseTextMode(std::move(buf), size);
    return {};
}

FileResult ReadTextFile(const std::string& path, LineList& out) {
    if (path == "-") return ReadTextFd(0, out);
    if (path.empty()) return {FileStatus::NotFound, ErrnoText(ENOENT)};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {FileStatus::NotFound, ErrnoText(errno)};
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return {FileStatus::NotFound, ErrnoText(EISDIR)};
    }
    FileResult r = ReadTextFd(fd, out);
    ::close(fd);
    return r;
}

LineList SplitAtCrLfPairs(std::string_view text) {
    LineList lines;
    while (!text.empty()) {
        std::size_t p = text.find("\r\n");
        if (p == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, p));
        text.remove_prefix(p + 2);
    }
    return lines;
}

namespace {

// Buffers output and reports the first failed write.
class Writer {
  public:
    explicit Writer(int fd) : fd_(fd) { buf_.reserve(kSize); }
    bool Put(std::string_view s) {
        if (buf_.size() + s.size() > kSize && !Flush()) return false;
        if (s.size() >= kSize) return WriteAll(s.data(), s.size());
        buf_.append(s);
        return true;
    }
    // Bytes that stay where they are until written: a long run is written from its place.
    bool PutSlice(const char* p, std::size_t n) {
        if (n < kSize / 4) return Put(std::string_view(p, n));
        return Flush() && WriteAll(p, n);
    }
    bool Flush() {
        bool ok = WriteAll(buf_.data(), buf_.size());
        buf_.clear();
        return ok;
    }
    int error() const { return err_; }

  private:
    static constexpr std::size_t kSize = 1 << 20;
    bool WriteAll(const char* p, std::size_t n) {
        while (n) {
            long w = g_io->Write(fd_, p, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                err_ = errno;
                return false;
            }
            if (w == 0) {
                err_ = ENOSPC;
                return false;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }
    int fd_;
    int err_ = 0;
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

}  // namespace

FileResult WriteTextFd(int fd, const LineList& lines, std::string_view terminator) {
    Writer w(fd);
    if (!WriteLines(w, lines, terminator)) return {FileStatus::CannotWrite, ErrnoText(w.error())};
    return {};
}

FileResult SafeSave::Open(const std::string& path) {
    Abort();
    if (path.empty()) return {FileStatus::CannotWrite, ErrnoText(ENOENT)};
    // Save through a symbolic link into the file it names.
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) target = resolved;
    }
    struct stat st {};
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return {FileStatus::CannotWrite, ErrnoText(EISDIR)};
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const std::string dir = DirName(target);
    std::string tmp;
    int fd = -1;
    std::random_device rd;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp =
            dir + "/.quillory-" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + ".tmp";
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return {FileStatus::CannotWrite, ErrnoText(errno)};
    target_ = target;
    tmp_ = tmp;
    mode_ = mode;
    fd_ = fd;
    return {};
}

FileResult SafeSave::Commit() {
    auto fail = [&](int err) {
        ::unlink(tmp_.c_str());
        fd_ = -1;
        return FileResult{FileStatus::CannotWrite, ErrnoText(err)};
    };
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) {
        /* permission bits are best effort on odd file systems */
    }
    if (g_io->Fsync(fd_) != 0) {
        int err = errno;
        g_io->Close(fd_);
        return fail(err);
    }
    if (g_io->Close(fd_) != 0) return fail(errno);
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) return fail(errno);
    fd_ = -1;
    return {};
}

void SafeSave::Abort() {
    if (fd_ < 0) return;
    g_io->Close(fd_);
    ::unlink(tmp_.c_str());
    fd_ = -1;
}

FileResult SaveTextFile(const std::string& path, const LineList& lines,
                        std::string_view terminator) {
    SafeSave save;
    if (FileResult r = save.Open(path); !r.ok()) return r;
    Writer w(save.fd());
    if (!WriteLines(w, lines, terminator)) {
        const int err = w.error();
        save.Abort();
        return {FileStatus::CannotWrite, ErrnoText(err)};
    }
    return save.Commit();
}

}  // namespace quillory
