#include "stream/plain_copy.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "text/line_scan.h"
#include "text/textfile.h"

namespace quillory::stream {

namespace {

// A thread that scans a mapping sets a recovery point; the signal returns there.
thread_local sigjmp_buf* t_mappedRead = nullptr;

void OnBusError(int sig, siginfo_t*, void*) {
    if (t_mappedRead) siglongjmp(*t_mappedRead, 1);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void GuardMappedReads() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = OnBusError;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGBUS, &sa, nullptr);
    });
}

// Maps the file from `from` in windows and tells how far its text is plain, a line at a time:
// every window ends at its last LF.
class PlainWindows {
  public:
    enum class Status { Plain, NotPlain, Failed };
    PlainWindows(int fd, off_t from, off_t end, std::string_view terminator)
        : fd_(fd),
          pos_(from),
          end_(end),
          terminator_(terminator),
          page_(static_cast<off_t>(::sysconf(_SC_PAGESIZE))) {}
    off_t checked() const { return pos_; }

    Status Next() {
        std::size_t window = 4u << 20;
        while (pos_ < end_) {
            const off_t from = pos_ / page_ * page_;
            const auto length = static_cast<std::size_t>(std::min<off_t>(end_ - from, window));
            void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, from);
            if (map == MAP_FAILED) return Status::NotPlain;
            const char* data = static_cast<const char*>(map) + (pos_ - from);
            const std::size_t n = length - static_cast<std::size_t>(pos_ - from);
            const Scan r = ScanMapped(data, n);
            ::munmap(map, length);
            if (r.failed) return Status::Failed;
            if (r.cut == 0 && from + static_cast<off_t>(length) < end_) {
                window *= 2;  // a line longer than the window
                continue;
            }
            if (!r.plain) return Status::NotPlain;
            pos_ += static_cast<off_t>(r.cut);
            return Status::Plain;
        }
        return Status::NotPlain;
    }

  private:
    struct Scan {
        std::size_t cut = 0;
        bool plain = false;
        bool failed = false;
    };
    // Kept apart from its caller so that nothing of the caller's lives across the jump.
    __attribute__((noinline)) Scan ScanMapped(const char* data, std::size_t n) {
        Scan r;
        sigjmp_buf recover;
        if (sigsetjmp(recover, 1) != 0) {
            t_mappedRead = nullptr;
            Scan failed;
            failed.failed = true;
            return failed;
        }
        t_mappedRead = &recover;
        if (const void* lf = ::memrchr(data, '\n', n)) {
            r.cut = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
            r.plain = IsPlainText(data, r.cut, terminator_);
        }
        t_mappedRead = nullptr;
        return r;
    }

    int fd_;
    off_t pos_;
    off_t end_;
    std::string_view terminator_;
    off_t page_;
};

// Writes file bytes [from, to) through a read-only mapping of them.
bool WriteMapped(int in, Writer& out, off_t from, off_t to, PlainCopy& r) {
    const auto page = static_cast<off_t>(::sysconf(_SC_PAGESIZE));
    while (from < to) {
        const off_t base = from / page * page;
        const auto length = static_cast<std::size_t>(std::min<off_t>(to - base, 4 << 20));
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, in, base);
        if (map == MAP_FAILED) {
            r.readError = errno;
            return false;
        }
        const bool ok = out.WriteMapped(static_cast<const char*>(map) + (from - base),
                                        length - static_cast<std::size_t>(from - base));
        ::munmap(map, length);
        if (!ok) {
            r.readError = out.readError();
            return false;
        }
        from = base + static_cast<off_t>(length);
    }
    return true;
}

}  // namespace

PlainCopy CopyPlainText(int in, Writer& out, std::string_view terminator, bool threaded) {
    PlainCopy r;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) return r;
    const off_t start = ::lseek(in, 0, SEEK_CUR);
    if (start < 0 || start >= st.st_size) return r;
    const off_t end = st.st_size;
    GuardMappedReads();
    r.taken = true;

    // The checker: how far the text is known to be plain, and why it stopped.
    std::mutex m;
    std::condition_variable cv;
    off_t checked = start;
    bool checkDone = false;
    bool checkFailed = false;
    bool stop = false;
    auto check = [&] {
        PlainWindows windows(in, start, end, terminator);
        for (;;) {
            const PlainWindows::Status status = windows.Next();
            std::lock_guard<std::mutex> lock(m);
            if (status == PlainWindows::Status::Plain && !stop) {
                checked = windows.checked();
                cv.notify_all();
                continue;
            }
            checkFailed = status == PlainWindows::Status::Failed;
            checkDone = true;
            cv.notify_all();
            return;
        }
    };
    std::thread checker;
    if (threaded)
        checker = std::thread(check);
    else
        check();
    auto finish = [&] {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        if (checker.joinable()) checker.join();
    };

    FileIo& io = CurrentFileIo();
    off_t pos = start;  // everything before is written; a line starts here
    for (;;) {
        off_t upTo;
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return checked > pos || checkDone; });
            upTo = checked;
            if (upTo == pos) break;  // the checker is done
        }
        off_t at = pos;
        const long k = io.CopyFileRange(in, &at, out.fd(), static_cast<std::size_t>(upTo - pos));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                      errno == EBADF)) {
            // Not between these two: write the checked text from a mapping of it.
            finish();
            if (!WriteMapped(in, out, pos, upTo, r)) return r;
            pos = upTo;
            continue;  // the checker is done: only what it checked is taken
        }
        if (k <= 0) {
            finish();
            if (k < 0)
                out.Fail(errno);
            else
                r.readError = EIO;  // the file ended early
            return r;
        }
        pos += k;
    }
    finish();
    if (checkFailed) {
        r.readError = EIO;  // the file was cut short under us
        return r;
    }
    if (pos == end) {
        ::lseek(in, end, SEEK_SET);
        return r;
    }
    if (::lseek(in, pos, SEEK_SET) != pos) {
        r.readError = errno;
        return r;
    }
    r.taken = false;
    return r;
}

}  // namespace quillory::stream
