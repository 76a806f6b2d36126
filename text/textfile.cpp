#include "text/textfile.h"

#include "text/line_scan.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <vector>

namespace quillory {

FileStamp StampOf(const struct stat& st) {
    FileStamp s;
    if (!S_ISREG(st.st_mode)) return s;
    s.valid = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    return s;
}

namespace {

FileIo g_realIo;
FileIo* g_io = &g_realIo;

std::string ErrnoText(int err) {
    return std::strerror(err);
}

FileResult Outcome(FileStatus status, std::string reason) {
    FileResult r;
    r.status = status;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

long FileIo::Read(int fd, void* buf, std::size_t n) {
    return ::read(fd, buf, n);
}
long FileIo::Write(int fd, const void* buf, std::size_t n) {
    return ::write(fd, buf, n);
}
long FileIo::Pread(int fd, void* buf, std::size_t n, off_t at) {
    return ::pread(fd, buf, n, at);
}
long FileIo::Writev(int fd, const struct ::iovec* iov, int count) {
    return ::writev(fd, iov, count);
}
long FileIo::CopyFileRange(int in, off_t* inAt, int out, std::size_t n) {
    return ::copy_file_range(in, inAt, out, nullptr, n, 0);
}
int FileIo::Fsync(int fd) {
    return ::fsync(fd);
}
int FileIo::Close(int fd) {
    return ::close(fd);
}
int FileIo::OpenUnnamed(int dir, mode_t mode) {
#ifdef O_TMPFILE
    return ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)dir, (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}
void SetFileIoForTesting(FileIo* io) {
    g_io = io ? io : &g_realIo;
}
FileIo& CurrentFileIo() {
    return *g_io;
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

namespace {

// Waits until a descriptor someone left non-blocking has bytes (or an end) to read.
bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int r = ::poll(&p, 1, -1);
        if (r >= 0) return true;
        if (errno != EINTR) return false;
    }
}

// Reads `fd` to its end into storage from `alloc(capacity)`; any read error is returned as
// the errno it gave, and what was read is then dropped by the caller.
template <class Buffer, class Grow>
int ReadAll(int fd, std::size_t cap, Buffer& buf, std::size_t& size, Grow&& grow) {
    size = 0;
    for (;;) {
        if (size == cap) cap = grow(buf, size, cap * 2);
        long n = g_io->Read(fd, grow.data(buf) + size, cap - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitReadable(fd)) continue;
            return errno;
        }
        if (n == 0) return 0;
        size += static_cast<std::size_t>(n);
    }
}

struct GrowReadBuffer {
    std::size_t operator()(LineList::ReadBuffer& buf, std::size_t size, std::size_t want) {
        buf.Grow(want, size);
        return buf.capacity();
    }
    char* data(LineList::ReadBuffer& buf) { return buf.data(); }
};

struct GrowString {
    std::size_t operator()(std::string& buf, std::size_t, std::size_t want) {
        buf.resize(want);
        return buf.size();
    }
    char* data(std::string& buf) { return buf.data(); }
};

// Opens `path` for reading. Interactive access opens without waiting (a FIFO would wait for
// a writer) and takes regular files only.
FileResult OpenForReading(const std::string& path, FileAccess access, int& fd, struct stat& st) {
    fd = -1;
    if (path.empty()) return Outcome(FileStatus::NotFound, ErrnoText(ENOENT));
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    fd = ::open(path.c_str(), access == FileAccess::Interactive ? flags | O_NONBLOCK : flags);
    if (fd < 0) return Outcome(FileStatus::NotFound, ErrnoText(errno));
    FileResult r;
    if (::fstat(fd, &st) != 0) {
        r = Outcome(FileStatus::NotFound, ErrnoText(errno));
    } else if (S_ISDIR(st.st_mode)) {
        r = Outcome(FileStatus::NotFound, ErrnoText(EISDIR));
    } else if (access == FileAccess::Interactive && !S_ISREG(st.st_mode)) {
        r = Outcome(FileStatus::NotRegular, "not a regular file");
    } else {
        if (access == FileAccess::Interactive)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        r.stamp = StampOf(st);
        return r;
    }
    g_io->Close(fd);
    fd = -1;
    return r;
}

FileResult ReadFailure(int err) {
    return Outcome(FileStatus::ReadError, ErrnoText(err));
}

FileResult OutOfMemory() {
    return Outcome(FileStatus::OutOfMemory, ErrnoText(ENOMEM));
}

}  // namespace

namespace {
std::string FirstBreakBytes(std::string_view text) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos || text.substr(0, lf).find('\x1A') != std::string_view::npos)
        return {};
    return lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}
}  // namespace

DroppedBytes FindDroppedBytes(std::string_view raw) {
    DroppedBytes d;
    std::size_t end = raw.size();
    if (const void* eof = raw.empty() ? nullptr : std::memchr(raw.data(), 0x1A, raw.size())) {
        end = static_cast<std::size_t>(static_cast<const char*>(eof) - raw.data());
        if (end + 1 < raw.size()) d.earlyEnd = end;
    }
    if (const void* nul = end ? std::memchr(raw.data(), 0, end) : nullptr)
        d.nul = static_cast<std::size_t>(static_cast<const char*>(nul) - raw.data());
    return d;
}

// A regular file the batch tool reads is mapped instead of copied: the lines point into the
// page cache, and neither a copy nor freshly zeroed memory is paid for. Another program may cut
// the file while it is mapped; touching a page past the new end raises SIGBUS, which here puts
// zero pages over the rest of the mapping and counts the fault, and the run reports its input
// unreadable (see MappedInputFaults). The window reads instead: its document lives for long,
// and another program writing the file in place must not change it under the user.
namespace mapped {

constexpr int kSlots = 8;
struct Range {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
};
Range g_ranges[kSlots];
std::atomic<std::uint64_t> g_faults{0};
struct sigaction g_previous {};
std::uintptr_t g_page = 4096;

void OnBusError(int sig, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Range& r : g_ranges) {
        const std::uintptr_t begin = r.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = r.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end) continue;
        const std::uintptr_t page = at & ~(g_page - 1);
        void* zero = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zero == MAP_FAILED) break;
        g_faults.fetch_add(1, std::memory_order_relaxed);
        return;  // the access is tried again and reads zeros
    }
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(sig, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
    } else {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }
}

// Makes sure our handler is the one SIGBUS reaches (another may have been put in place since
// the last mapping; it is chained for faults elsewhere).
void Guard() {
    struct sigaction current {};
    ::sigaction(SIGBUS, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnBusError) return;
    struct sigaction sa {};
    sa.sa_sigaction = OnBusError;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGBUS, &sa, &g_previous);
}

bool Watch(const char* base, std::size_t bytes) {
    for (Range& r : g_ranges) {
        std::uintptr_t none = 0;
        if (r.begin.load() != 0) continue;
        r.end.store(reinterpret_cast<std::uintptr_t>(base) + bytes, std::memory_order_release);
        if (r.begin.compare_exchange_strong(none, reinterpret_cast<std::uintptr_t>(base)))
            return true;
    }
    return false;  // too many mappings at once: the caller reads instead
}

void Release(const char* base, std::size_t bytes) {
    for (Range& r : g_ranges)
        if (r.begin.load() == reinterpret_cast<std::uintptr_t>(base)) {
            r.begin.store(0, std::memory_order_release);
            r.end.store(0, std::memory_order_release);
        }
    ::munmap(const_cast<char*>(base), bytes);
}

// Maps `size` bytes of `fd` from `offset` read-only, followed by at least one zero page (a
// kernel that reads a little past the last line finds zeros, not the end of the mapping).
// nullptr when the file cannot be mapped.
const char* Map(int fd, off_t offset, std::size_t size, std::size_t& bytes, std::size_t& skip) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    g_page = page;
    skip = static_cast<std::size_t>(offset) % page;
    const std::size_t fileBytes = skip + size;
    bytes = (fileBytes + page - 1) / page * page + page;
    void* room = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return nullptr;
    void* file = ::mmap(room, fileBytes, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd,
                        offset - static_cast<off_t>(skip));
    if (file == MAP_FAILED || !Watch(static_cast<char*>(room), bytes)) {
        ::munmap(room, bytes);
        return nullptr;
    }
    Guard();
    return static_cast<const char*>(room);
}

}  // namespace mapped

std::uint64_t MappedInputFaults() {
    return mapped::g_faults.load(std::memory_order_relaxed);
}

namespace {

// Loads a regular file from the descriptor's offset through a mapping; false (nothing done)
// where it cannot be mapped.
bool ReadMapped(int fd, const struct stat& st, LineList& out, std::string* firstBreak,
                const RawBytesSeen& seen, FileResult& r) {
    constexpr off_t kSmallest = 1 << 20;  // below this a copy costs less than the mapping
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (offset < 0 || st.st_size - offset < kSmallest) return false;
    std::size_t size = static_cast<std::size_t>(st.st_size - offset);
    std::size_t bytes = 0, skip = 0;
    const char* room = mapped::Map(fd, offset, size, bytes, skip);
    if (!room) return false;
    const std::uint64_t faults = MappedInputFaults();
    struct Unmap {
        const char* room;
        std::size_t bytes;
        ~Unmap() {
            if (room) mapped::Release(room, bytes);
        }
    } unmap{room, bytes};
    const char* text = room + skip;
    const std::string_view raw(text, size);
    if (firstBreak) *firstBreak = FirstBreakBytes(raw);
    if (seen) seen(raw);
    r.dropped = FindDroppedBytes(raw);
    std::vector<std::string_view> lines = SplitTextMode(text, size);
    if (MappedInputFaults() != faults) {
        r = ReadFailure(EIO);  // cut while it was read
        return true;
    }
    LineList list =
        LineList::AdoptMapped(room, bytes, skip + size, std::move(lines), mapped::Release);
    unmap.room = nullptr;
    ::lseek(fd, st.st_size, SEEK_SET);  // as reading to the end leaves it
    out = std::move(list);
    return true;
}

}  // namespace

FileResult ReadTextFd(int fd, LineList& out, std::string* firstBreak, const RawBytesSeen& seen) {
    return ReadTextFd(fd, FileAccess::Stream, out, firstBreak, seen);
}

FileResult ReadTextFd(int fd, FileAccess access, LineList& out, std::string* firstBreak,
                      const RawBytesSeen& seen) {
    try {
        struct stat st {};
        std::size_t cap = 1 << 20;
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (regular && access == FileAccess::Stream) {
            FileResult r;
            if (ReadMapped(fd, st, out, firstBreak, seen, r)) return r;
        }
        if (regular && st.st_size > 0) cap = static_cast<std::size_t>(st.st_size) + 1;
        LineList::ReadBuffer buf(cap);
        std::size_t size = 0;
        if (int err = ReadAll(fd, buf.capacity(), buf, size, GrowReadBuffer{}))
            return ReadFailure(err);
        const std::string_view raw(buf.data(), size);
        if (firstBreak) *firstBreak = FirstBreakBytes(raw);
        if (seen) seen(raw);
        FileResult r;
        r.dropped = FindDroppedBytes(raw);
        out = ParseTextMode(std::move(buf), size);
        return r;
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    } catch (const std::length_error&) {
        return OutOfMemory();
    }
}

FileResult ReadTextFile(const std::string& path, LineList& out, FileAccess access,
                        const RawBytesSeen& seen) {
    if (path == "-") return ReadTextFd(0, access, out, nullptr, seen);
    int fd = -1;
    struct stat st {};
    FileResult r = OpenForReading(path, access, fd, st);
    if (!r.ok()) return r;
    FileStamp stamp = r.stamp;
    r = ReadTextFd(fd, access, out, nullptr, seen);
    g_io->Close(fd);
    if (r.ok()) r.stamp = stamp;
    return r;
}

FileResult ReadFileBytes(const std::string& path, std::string& out) {
    int fd = -1;
    struct stat st {};
    FileResult r = OpenForReading(path, FileAccess::Interactive, fd, st);
    if (!r.ok()) return r;
    try {
        std::string buf(static_cast<std::size_t>(st.st_size) + 1, '\0');
        std::size_t size = 0;
        if (int err = ReadAll(fd, buf.size(), buf, size, GrowString{})) {
            r = ReadFailure(err);
        } else {
            buf.resize(size);
            out = std::move(buf);
        }
    } catch (const std::bad_alloc&) {
        r = OutOfMemory();
    } catch (const std::length_error&) {
        r = OutOfMemory();
    }
    g_io->Close(fd);
    return r;
}

bool ChangedSince(const std::string& path, const FileStamp& stamp) {
    if (!stamp.valid) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return !(StampOf(st) == stamp);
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

}  // namespace quillory
