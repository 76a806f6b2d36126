// The streamed run: a reader cuts the input into blocks of whole lines, a pool of threads runs
// the operations over the blocks, and the blocks are written in order. An operation whose
// state runs on from line to line takes it from the block before: found from that block's
// lines without waiting for its conversion where it can be (the JIS shift state, a blank run,
// the serial count), so every block converts at once and only the hand-over is in order.
#include "cli/stream.h"
#include "cli/line_ends.h"
#include "cli/messages.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "cli/batch_defaults.h"
#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "cli/stream_block.h"
#include "cli/stream_codec.h"
#include "res/strings.h"
#include "text/line_scan.h"
#include "text/textfile.h"

namespace quillory::cli {

namespace {

using stream::Carry;
using stream::Output;
using stream::Scratch;
using stream::Summary;

constexpr const char kProgram[] = "quillory-batch";
constexpr const char kMsgReplaced[] = "%d個の置換を行いました";
constexpr const char kMsgNotFound[] = "文字列が見つかりません";
constexpr std::size_t kMaxBlock = 1u << 20;
constexpr std::size_t kMinBlock = 256u << 10;
constexpr std::size_t kBlockBudget = 4u << 20;
constexpr unsigned kMaxThreads = 64;
// A run that chooses its own thread count starts this many workers (fewer than four were
// slower for most jobs here, more seldom faster) and adds one at a time while converting is
// what the run waits for and the one added last made it faster (Growth): workers beyond that
// only wait for the reader or the writer, or slow them, and cost memory.
constexpr unsigned kFirstWorkers = 4;
// Its blocks: large enough that handing one over costs little beside converting it, small
// enough that a pool as large as the cores stays within 64 MiB.
constexpr std::size_t kAutoBlock = 768u << 10;

// The cores this process may run on (taskset and cgroups included), not the machine's.
unsigned AvailableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void WriteAll(int fd, std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere left to report to
        s.remove_prefix(static_cast<std::size_t>(n));
    }
}

void FileError(int fd, const std::string& path, const char* message, int err) {
    std::string s = std::string(kProgram) + ": " + path + ": " + Utf8ToLocale(MessageText(message));
    if (err) s += std::string(" (") + std::strerror(err) + ")";
    WriteAll(fd, s + "\n");
}

// Reading a mapped file that another program truncates raises SIGBUS; a thread that scans a
// mapping sets a recovery point, and the signal returns there as a read failure instead of
// ending the program.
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

struct Block {
    std::unique_ptr<char[]> buf;
    std::size_t capacity = 0;
    std::size_t filled = 0;  // bytes read, the start of the next block's line included
    std::size_t size = 0;    // the whole lines: up to the last LF, or everything at the end
    bool last = false;       // the input ended in this block
    Block* before = nullptr;
    bool first = false;   // the input's first block
    std::string decoded;  // the block's lines decoded, when the run decodes
    std::size_t decodedSize = 0;
    codes::UnconvertibleInText encodeReport;  // by line of the block, when it encodes
    std::size_t lineCount = 0;
    bool ended = false;  // an 0x1A ended the text in this block
    bool done = false;
    // How long reading and converting it took, for the pool's size.
    std::chrono::steady_clock::duration readTime{};
    std::chrono::steady_clock::duration workTime{};
    std::chrono::steady_clock::duration waitTime{};  // of workTime, waiting for carries
    Output out;
    std::vector<long long> counts;
    std::vector<codes::UnconvertibleInText> unconvertible;  // each operation's, in this block
    std::vector<Carry> carry;  // each operation's state after this block
    std::vector<char> published;

    void Grow(std::size_t cap, bool keep) {
        if (cap <= capacity) return;
        std::unique_ptr<char[]> bigger(new char[cap]);
        if (keep && filled) std::memcpy(bigger.get(), buf.get(), filled);
        buf = std::move(bigger);
        capacity = cap;
    }
};

class Engine {
  public:
    Engine(const StreamPlan& plan, const StreamTuning& tuning, int in, int out)
        : plan_(plan),
          terminator_(plan.terminator),
          followInput_(plan.followInput),
          in_(in),
          out_(out) {
        adaptive_ = tuning.threads == 0;
        threads_ = std::min(adaptive_ ? AvailableCpus() : tuning.threads, kMaxThreads);
        // Every thread holds a few blocks' worth of memory: more threads, smaller blocks.
        block_ = tuning.blockBytes ? tuning.blockBytes
                 : adaptive_       ? kAutoBlock
                                   : std::clamp(kBlockBudget / threads_ / (64 << 10) * (64 << 10),
                                                kMinBlock, kMaxBlock);
        readMax_ = tuning.readBytes ? tuning.readBytes : std::max(block_, std::size_t{64} << 10);
        counts_.assign(plan.ops.size(), 0);
        unconvertible_.assign(plan.ops.size(), codes::UnconvertibleInText{});
    }

    int readError = 0;
    int writeError = 0;
    DroppedBytes cut;  // input the load rules would cut, found without --allow-cut
    std::atomic<bool> outOfMemory{false};
    // Reading stops after this many bytes: the output is the input file itself (appended to),
    // and the text ends where it ended when the run began, as when it is loaded whole first.
    std::optional<std::size_t> inputLeft_;
    std::vector<codes::UnconvertibleInText> unconvertible_;  // of each operation, summed
    std::size_t streamRead_ = 0;               // bytes read so far, for offsets in a pipe
    std::size_t eofAt_ = DroppedBytes::kNone;  // the first 0x1A read
    const std::vector<long long>& counts() const { return counts_; }
    const std::vector<codes::UnconvertibleInText>& unconvertible() const { return unconvertible_; }

    // The input's encoding and the result's, when the run decodes or encodes (the lines then
    // hold table codes of `table`).
    void UseEdges(std::optional<codes::Encoding> decode, std::optional<codes::OutputForm> encode) {
        decode_ = decode;
        encode_ = encode;
        if (decode_ && !encode_) encode_ = codes::OutputForm();  // table codes made Shift-JIS
        // The UTF-8 %-form gives table codes to what code page 932 lacks: written as the
        // document writes them.
        for (const StreamOp& op : plan_.ops)
            if (op.kernel->givesCodes && !encode_) encode_ = codes::OutputForm();
    }
    codes::CodeTable table;
    codes::UnconvertibleInText encoded;  // what the output encoding could not hold

    // The input's line end, found before the run (a file's first break).
    void UseLineEnd(FirstBreak first) {
        followInput_ = false;
        if (first == FirstBreak::CrLf) terminator_ = "\r\n";
        if (first == FirstBreak::Lf) terminator_ = "\n";
    }

    void Run() {
        const bool same = !decode_ && !encode_;
        if (same && plan_.ops.empty() && !followInput_ && CopyPlainText()) return;
        auto first = NewBlock();
        if (!Fill(*first, nullptr)) return;
        // A block holds whole lines, so the first break, if the text has one, is in it.
        if (followInput_)
            UseLineEnd(FindFirstBreak(std::string_view(first->buf.get(), first->filled)));
        if (threads_ <= 1 || first->last)
            RunOnOneThread(std::move(first));
        else
            RunOnPool(std::move(first));
    }

  private:
    // With nothing to change, a file's text that reads and writes back as it is (most text)
    // goes to the output without passing through this program's memory: each window of the
    // file is mapped read-only to check it, and the kernel copies what was checked, while the
    // next window is checked on a thread of its own. True when the whole input was taken (or
    // failed); false leaves the input at the start of the first line that needs the lines
    // cut, for the blocks to go on from.
    bool CopyPlainText() {
        struct stat st {};
        if (::fstat(in_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        const off_t start = ::lseek(in_, 0, SEEK_CUR);
        if (start < 0 || start >= st.st_size) return false;
        const off_t end = st.st_size;
        GuardMappedReads();

        // The checker: how far the text is known to be plain, and why it stopped.
        std::mutex m;
        std::condition_variable cv;
        off_t checked = start;
        bool checkDone = false;
        bool checkFailed = false;
        bool stop = false;
        auto check = [&] {
            PlainWindows windows(in_, start, end, terminator_);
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
        if (threads_ > 1)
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
            const ssize_t k =
                ::copy_file_range(in_, &at, out_, nullptr, static_cast<std::size_t>(upTo - pos), 0);
            if (k < 0 && errno == EINTR) continue;
            if (k < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == EBADF)) {
                // Not between these two: write the checked text from a mapping of it.
                finish();
                if (!WriteMapped(pos, upTo)) return true;
                pos = upTo;
                continue;  // the checker is done: only what it checked is taken
            }
            if (k <= 0) {
                finish();
                if (k < 0)
                    writeError = errno;
                else
                    readError = EIO;  // the file ended early
                return true;
            }
            pos += k;
        }
        finish();
        if (checkFailed) {
            readError = EIO;  // the file was cut short under us
            return true;
        }
        if (pos == end) {
            ::lseek(in_, end, SEEK_SET);
            return true;
        }
        if (::lseek(in_, pos, SEEK_SET) != pos) {
            readError = errno;
            return true;
        }
        return false;
    }

    // Maps the file from `from` in windows and tells how far its text is plain, a line at a
    // time: every window ends at its last LF.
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
    bool WriteMapped(off_t from, off_t to) {
        const auto page = static_cast<off_t>(::sysconf(_SC_PAGESIZE));
        while (from < to) {
            const off_t base = from / page * page;
            const auto length = static_cast<std::size_t>(std::min<off_t>(to - base, 4 << 20));
            void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, in_, base);
            if (map == MAP_FAILED) {
                readError = errno;
                return false;
            }
            const bool ok = WriteBytes(static_cast<const char*>(map) + (from - base),
                                       length - static_cast<std::size_t>(from - base));
            ::munmap(map, length);
            if (!ok) return false;
            from = base + static_cast<off_t>(length);
        }
        return true;
    }

    bool WriteBytes(const char* p, std::size_t n) {
        while (n) {
            const ssize_t k = ::write(out_, p, n);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) {
                // A mapping the file no longer backs reads as EFAULT here.
                if (k < 0 && errno == EFAULT)
                    readError = EIO;
                else
                    writeError = k < 0 ? errno : ENOSPC;
                return false;
            }
            p += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }

    std::unique_ptr<Block> NewBlock() {
        auto b = std::make_unique<Block>();
        b->Grow(2 * block_, false);
        return b;
    }

    void Reset(Block& b) {
        const std::size_t n = plan_.ops.size();
        b.ended = b.done = false;
        b.counts.assign(n, 0);
        b.unconvertible.assign(n, codes::UnconvertibleInText{});
        b.carry.assign(n, Carry{});
        b.published.assign(n, 0);
    }

    // Reads the next block: the unfinished line `before` left, then input up to a block's
    // worth and on to the end of a line. False on a read error.
    bool Fill(Block& b, const Block* before) {
        try {
            if (!FillBlock(b, before)) return false;
            // Decoded here, in the order of the text, so that each character gets the code
            // the whole document gives it whatever the threads (an operation that cuts a
            // two-byte character shows the code's bytes).
            if (decode_)
                b.decodedSize = stream::DecodeBlock(std::string_view(b.buf.get(), b.size), *decode_,
                                                    b.first && plan_.skipBom, table, b.decoded)
                                    .size();
            return true;
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        outOfMemory = true;
        return false;
    }

    bool FillBlock(Block& b, const Block* before) {
        Reset(b);
        b.before = nullptr;
        b.first = before == nullptr;
        b.last = false;
        const std::size_t tail = before ? before->filled - before->size : 0;
        b.filled = 0;
        b.Grow(std::max(2 * block_, tail + block_), false);
        if (tail) std::memcpy(b.buf.get(), before->buf.get() + before->size, tail);
        b.filled = tail;
        std::size_t searched = tail;  // the unfinished line holds no LF
        std::size_t want = std::max(block_, tail + 1);
        for (;;) {
            while (b.filled < want && !eof_) {
                if (b.filled == b.capacity) b.Grow(2 * b.capacity, true);
                std::size_t room = std::min(b.capacity - b.filled, readMax_);
                if (inputLeft_) room = std::min<std::size_t>(room, *inputLeft_);
                const off_t here = plan_.allowCut ? -1 : ::lseek(in_, 0, SEEK_CUR);
                const ssize_t n = room ? ::read(in_, b.buf.get() + b.filled, room) : 0;
                if (n < 0) {
                    if (errno == EINTR) continue;
                    readError = errno;
                    return false;
                }
                if (n == 0) {
                    eof_ = true;
                    break;
                }
                if (!plan_.allowCut &&
                    FindCut(b.buf.get() + b.filled, static_cast<std::size_t>(n),
                            here >= 0 ? static_cast<std::size_t>(here) : streamRead_)) {
                    readError = EILSEQ;
                    return false;
                }
                streamRead_ += static_cast<std::size_t>(n);
                b.filled += static_cast<std::size_t>(n);
                if (inputLeft_) *inputLeft_ -= static_cast<std::size_t>(n);
            }
            if (eof_) {
                b.size = b.filled;
                b.last = true;
                return true;
            }
            if (const void* lf = ::memrchr(b.buf.get() + searched, '\n', b.filled - searched)) {
                b.size = static_cast<std::size_t>(static_cast<const char*>(lf) - b.buf.get()) + 1;
                return true;
            }
            // A line longer than a block: read on to its end.
            searched = b.filled;
            want = b.filled + block_;
        }
    }

    // Reads the rest after an 0x1A ended the text, as loading a whole file does.
    void Drain() {
        std::unique_ptr<char[]> sink(new char[64 << 10]);
        while (!eof_) {
            const ssize_t n = ::read(in_, sink.get(), 64 << 10);
            if (n < 0) {
                if (errno == EINTR) continue;
                readError = errno;
                return;
            }
            if (n == 0) eof_ = true;
            if (n > 0 && !plan_.allowCut && eofAt_ != DroppedBytes::kNone) {
                cut.earlyEnd = eofAt_;
                readError = EILSEQ;
                return;
            }
        }
    }

    // The load rules' cuts in bytes just read at file offset `base`: a NUL before the first
    // 0x1A, or anything after it. True (and `cut` set) when there is one.
    bool FindCut(const char* data, std::size_t n, std::size_t base) {
        if (eofAt_ != DroppedBytes::kNone) {
            cut.earlyEnd = eofAt_;
            return true;
        }
        const char* eof = static_cast<const char*>(std::memchr(data, 0x1A, n));
        const std::size_t limit = eof ? static_cast<std::size_t>(eof - data) : n;
        if (const void* nul = limit ? std::memchr(data, 0, limit) : nullptr) {
            cut.nul = base + static_cast<std::size_t>(static_cast<const char*>(nul) - data);
            return true;
        }
        if (eof) {
            eofAt_ = base + limit;
            if (limit + 1 < n) {
                cut.earlyEnd = eofAt_;
                return true;
            }
        }
        return false;
    }

    // The carry of operation k from the block before `b`; the wait is not `b`'s work.
    Carry WaitCarry(Block& b, std::size_t k) {
        const Block* before = b.before;
        if (!before) return {};
        const auto t0 = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(mutex_);
        carried_.wait(lock, [&] { return before->published[k] || abort_; });
        b.waitTime += std::chrono::steady_clock::now() - t0;
        return before->carry[k];
    }

    void Publish(Block& b, std::size_t k, const Carry& c) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            b.carry[k] = c;
            b.published[k] = 1;
        }
        carried_.notify_all();
    }

    // Out of memory in a block ends the run like a read error: nothing more is written, and
    // the caller commits nothing.
    void Process(Block& b, Scratch& scratch) {
        try {
            ProcessBlock(b, scratch);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        } catch (const std::length_error&) {
            outOfMemory = true;
        }
    }

    void ProcessBlock(Block& b, Scratch& scratch) {
        const char* base = b.buf.get();
        std::size_t size = b.size;
        if (decode_) base = b.decoded.data(), size = b.decodedSize;
        if (!decode_ && !encode_ && plan_.ops.empty() &&
            IsPlainText(b.buf.get(), b.size, terminator_)) {
            // Nothing to change, and the text reads and writes back as it is.
            b.out.bytes.clear();
            b.out.pieces.clear();
            if (b.size) b.out.pieces.push_back({true, 0, b.size});
            b.out.total = b.size;
            return;
        }
        std::vector<std::string_view> views;
        views.reserve(b.size / 40 + 16);
        const LineScan scan = ScanTextLines(base, size, b.last, views);
        b.ended = scan.ended;
        LineList lines = LineList::Borrow(std::move(views));
        // The searches read the block's input whole, the line ends between its lines too.
        scratch.input = std::string_view(base, size);
        struct Forget {
            Scratch& s;
            ~Forget() { s.input = {}; }
        } forget{scratch};
        stream::OutputBuilder out(b.out, base, size, terminator_);
        const std::size_t last = plan_.ops.size();
        for (std::size_t k = 0; k < last; ++k) {
            const StreamOp& op = plan_.ops[k];
            Carry in;
            if (op.kernel->sequential) {
                // A joined line may run on over blocks: its text is the carry, so the join
                // waits for the block before's.
                Carry after;
                lines = stream::JoinBlock(op, lines, WaitCarry(b, k), b.last || b.ended, after,
                                          scratch);
                Publish(b, k, after);
                continue;
            }
            if (op.carries) {
                // What this block hands on is found before waiting whenever the target test
                // needs no line number, so only the hand-over waits for the block before.
                const bool early = !op.targets.UsesIndex();
                Summary s;
                if (early) s = stream::Summarize(op, lines, 0, scratch);
                in = WaitCarry(b, k);
                if (!early) s = stream::Summarize(op, lines, in.index, scratch);
                Publish(b, k, stream::Compose(in, s));
            }
            struct NoteInto {
                Scratch& s;
                ~NoteInto() { s.unconvertible = nullptr; }
            } note{scratch};
            scratch.unconvertible = &b.unconvertible[k];
            // The last operation writes straight into the output when it can.
            if (k + 1 == last && !encode_ && stream::RunOpInto(op, lines, in, scratch, out)) return;
            lines = stream::RunOp(op, std::move(lines), in, b.counts[k], scratch);
        }
        if (encode_) {
            b.encodeReport = {};
            b.lineCount = lines.size();
            stream::EncodeBlock(lines, terminator_, *encode_, b.first, table, b.out,
                                b.encodeReport);
            return;
        }
        stream::Assemble(lines, out);
    }

    bool Write(Block& b) {
        if (outOfMemory) return false;
        iov_.clear();
        for (const auto& p : b.out.pieces) {
            char* base = p.input ? b.buf.get() : b.out.bytes.data();
            iov_.push_back({base + p.offset, p.size});
        }
        std::size_t i = 0;
        while (i < iov_.size()) {
            const int count = static_cast<int>(std::min<std::size_t>(iov_.size() - i, IOV_MAX));
            ssize_t n = ::writev(out_, iov_.data() + i, count);
            if (n < 0) {
                if (errno == EINTR) continue;
                writeError = errno;
                return false;
            }
            if (n == 0) {
                writeError = ENOSPC;
                return false;
            }
            auto left = static_cast<std::size_t>(n);
            while (i < iov_.size() && left >= iov_[i].iov_len) left -= iov_[i++].iov_len;
            if (left) {
                iov_[i].iov_base = static_cast<char*>(iov_[i].iov_base) + left;
                iov_[i].iov_len -= left;
            }
        }
        if (encode_) {  // blocks are written in order: line numbers run on
            if (b.encodeReport.count && !encoded.count) {
                encoded = b.encodeReport;
                encoded.firstLine += linesWritten_;
            } else {
                encoded.count += b.encodeReport.count;
            }
            linesWritten_ += b.lineCount;
        }
        for (std::size_t k = 0; k < counts_.size(); ++k) {
            counts_[k] += b.counts[k];
            // Blocks are written in order: the first block that noted one has the first.
            const codes::UnconvertibleInText& u = b.unconvertible[k];
            if (u.count == 0) continue;
            if (unconvertible_[k].count == 0)
                unconvertible_[k] = u;
            else
                unconvertible_[k].count += u.count;
        }
        return true;
    }

    // Lists a block's operations build live no longer than the block.
    struct SmallChunks {
        explicit SmallChunks(std::size_t bytes) { LineList::SetChunkBytesForThisThread(bytes); }
        ~SmallChunks() { LineList::SetChunkBytesForThisThread(0); }
    };

    void RunOnOneThread(std::unique_ptr<Block> first) {
        SmallChunks small(2 * block_);
        auto second = NewBlock();
        Block* cur = first.get();
        Block* other = second.get();
        Block* before = nullptr;
        Scratch scratch;
        scratch.table = &table;
        for (;;) {
            cur->before = before;
            Process(*cur, scratch);
            if (!Write(*cur)) return;
            if (cur->ended) {
                Drain();
                return;
            }
            if (cur->last) return;
            if (!Fill(*other, cur)) return;
            before = cur;
            std::swap(cur, other);
        }
    }

    // When a pool that sizes itself takes one more worker: after each window of blocks
    // written, while converting takes more time than reading or writing (the slower) over as
    // many workers as there are, and as long as the worker added last made the writing faster.
    class Growth {
      public:
        // Counts a block written; true at the end of a window while the pool still grows.
        bool Next(const Block& b) {
            bytes_ += b.size;
            if (++blocks_ < kWindow) return false;
            const auto now = std::chrono::steady_clock::now();
            const double rate =
                static_cast<double>(bytes_) / static_cast<double>((now - start_).count() + 1);
            if (rate_ > 0 && rate < rate_ * 1.05) stopped_ = true;
            rate_ = rate;
            blocks_ = 0;
            bytes_ = 0;
            start_ = now;
            return !stopped_;
        }
        // Whether the work over the blocks so far wants more than `workers`.
        bool Wanted(std::chrono::steady_clock::duration work,
                    std::chrono::steady_clock::duration io, std::size_t workers) {
            const bool more = work.count() > io.count() * static_cast<long long>(workers);
            if (!more) rate_ = 0;  // no worker added: the next window is not its test
            return more;
        }

      private:
        static constexpr int kWindow = 8;
        std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
        std::size_t bytes_ = 0;
        int blocks_ = 0;
        double rate_ = 0;
        bool stopped_ = false;
    };

    void RunOnPool(std::unique_ptr<Block> first) {
        // A block is handed back once the one after it is written: that one reads its carry
        // and the start of its first line from it. Blocks are made as the reader needs them,
        // up to three more than there are workers.
        blocks_.push_back(std::move(first));
        Submit(blocks_.front().get());

        std::vector<std::thread> workers;
        const unsigned start = adaptive_ ? std::min(threads_, kFirstWorkers) : threads_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            blockLimit_ = start + 3;
        }
        for (unsigned i = 0; i < start; ++i) workers.emplace_back([this] { Work(); });
        std::thread reader([this, head = blocks_.front().get()] { Read(head); });

        Block* written = nullptr;
        std::chrono::steady_clock::duration read{}, write{}, work{};  // over the blocks written
        Growth growth;
        for (;;) {
            Block* b = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // A failed read ends the run at once: the blocks after it are not written.
                auto ready = [&] {
                    return readFailed_ || (!order_.empty() && order_.front()->done) ||
                           (readerDone_ && order_.empty());
                };
                finished_.wait(lock, ready);
                if (order_.empty() || readFailed_) break;
                b = order_.front();
                order_.pop_front();
            }
            // A read error stops the output where it stands.
            const auto t0 = std::chrono::steady_clock::now();
            if (!Write(*b)) break;
            read += b->readTime;
            write += std::chrono::steady_clock::now() - t0;
            work += b->workTime;
            const bool grow = adaptive_ && workers.size() < threads_ && growth.Next(*b) &&
                              growth.Wanted(work, std::max(read, write), workers.size());
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (grow) {
                    workers.emplace_back([this] { Work(); });
                    ++blockLimit_;
                }
                if (written) free_.push_back(written);
                written = b;
                if (b->ended) textEnded_ = true;
            }
            freed_.notify_all();
            if (b->ended) break;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            abort_ = true;
        }
        freed_.notify_all();
        carried_.notify_all();
        reader.join();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        queued_.notify_all();
        for (auto& w : workers) w.join();
    }

    void Submit(Block* b) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            work_.push_back(b);
            order_.push_back(b);
        }
        queued_.notify_one();
    }

    void Read(Block* head) {
        Block* before = head;
        bool failed = false;
        while (!before->last) {
            Block* b = nullptr;
            bool make = false;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                freed_.wait(lock, [&] {
                    return !free_.empty() || abort_ || blocks_.size() + made_ < blockLimit_;
                });
                if (abort_) break;
                if (!free_.empty()) {
                    b = free_.back();
                    free_.pop_back();
                } else {
                    make = true;
                    ++made_;  // counted now, listed once it is made
                }
            }
            if (make) {
                std::unique_ptr<Block> fresh;
                try {
                    fresh = NewBlock();
                } catch (const std::bad_alloc&) {
                    outOfMemory = true;
                    failed = true;
                    break;
                }
                b = fresh.get();
                std::lock_guard<std::mutex> lock(mutex_);
                blocks_.push_back(std::move(fresh));
                --made_;
            }
            const auto t0 = std::chrono::steady_clock::now();
            const bool filled = Fill(*b, before);
            b->readTime = std::chrono::steady_clock::now() - t0;
            if (!filled) {
                failed = true;
                break;
            }
            b->before = before;
            Submit(b);
            before = b;
        }
        bool drain = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (failed) {
                readFailed_ = true;
                abort_ = true;
            }
            readerDone_ = true;
            drain = textEnded_ && !failed;
        }
        finished_.notify_all();
        carried_.notify_all();
        if (drain) Drain();
    }

    void Work() {
        SmallChunks small(2 * block_);
        Scratch scratch;
        scratch.table = &table;
        for (;;) {
            Block* b = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                queued_.wait(lock, [&] { return !work_.empty() || quit_; });
                if (work_.empty()) return;
                b = work_.front();
                work_.pop_front();
                if (abort_) b->done = true;  // nobody writes it any more
            }
            if (b->done) {
                finished_.notify_all();
                continue;
            }
            const auto t0 = std::chrono::steady_clock::now();
            b->waitTime = {};
            Process(*b, scratch);
            b->workTime = std::chrono::steady_clock::now() - t0 - b->waitTime;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                b->done = true;
            }
            finished_.notify_all();
        }
    }

    const StreamPlan& plan_;
    std::string terminator_;
    bool followInput_;
    std::optional<codes::Encoding> decode_;
    std::optional<codes::OutputForm> encode_;
    std::size_t linesWritten_ = 0;
    int in_;
    int out_;
    std::size_t block_ = kMaxBlock;
    std::size_t readMax_ = kMaxBlock;
    unsigned threads_ = 1;   // the most workers
    bool adaptive_ = false;  // workers added as the run needs them, up to threads_
    bool eof_ = false;       // the reader's own
    std::vector<long long> counts_;
    std::vector<iovec> iov_;

    std::mutex mutex_;
    std::condition_variable queued_;    // work_ or quit_
    std::condition_variable finished_;  // a block done, or the reader done
    std::condition_variable freed_;     // free_ or abort_
    std::condition_variable carried_;   // a carry published, or abort_
    std::deque<Block*> work_;
    std::deque<Block*> order_;  // submitted, not yet written
    std::vector<Block*> free_;
    std::vector<std::unique_ptr<Block>> blocks_;  // every block the pool made
    std::size_t made_ = 0;                        // blocks being made, not yet in blocks_
    std::size_t blockLimit_ = 0;
    bool readerDone_ = false;
    bool readFailed_ = false;
    bool textEnded_ = false;
    bool abort_ = false;
    bool quit_ = false;
};

std::string Replaced(long long count) {
    std::string s(MessageText(kMsgReplaced));
    s.replace(s.find("%d"), 2, std::to_string(count));
    return s;
}

// What the load rules would cut from the rest of a regular file (a NUL, bytes after an early
// 0x1A), by file offset, found before anything is written: standard output cannot take back
// what it got, and the whole-document run writes nothing for such input either. A pipe can be
// read only once; it streams and stops where the cut turns up.
DroppedBytes CutInRegularInput(int in) {
    DroppedBytes cut;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) return cut;
    off_t at = ::lseek(in, 0, SEEK_CUR);
    if (at < 0) return cut;
    constexpr std::size_t kChunk = 1 << 20;
    std::unique_ptr<char[]> buf(new char[kChunk]);
    std::size_t eofAt = DroppedBytes::kNone;
    for (;;) {
        const ssize_t n = ::pread(in, buf.get(), kChunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return cut;  // a read error is the run's to meet and report
        if (eofAt != DroppedBytes::kNone) {
            cut.earlyEnd = eofAt;
            return cut;
        }
        const auto size = static_cast<std::size_t>(n);
        const char* eof = static_cast<const char*>(std::memchr(buf.get(), 0x1A, size));
        const std::size_t limit = eof ? static_cast<std::size_t>(eof - buf.get()) : size;
        if (const void* nul = limit ? std::memchr(buf.get(), 0, limit) : nullptr) {
            cut.nul = static_cast<std::size_t>(at) +
                      static_cast<std::size_t>(static_cast<const char*>(nul) - buf.get());
            return cut;
        }
        if (eof) {
            eofAt = static_cast<std::size_t>(at) + limit;
            if (limit + 1 < size) {
                cut.earlyEnd = eofAt;
                return cut;
            }
        }
        at += n;
    }
}

int RunOne(const StreamPlan& plan, const std::string& input, const std::string* output, bool named,
           const Streams& streams, const StreamTuning& tuning) {
    int in = streams.in;
    if (input != "-") {
        in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        int err = in < 0 ? errno : 0;
        struct stat st {};
        if (in >= 0 && ::fstat(in, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(in);
            in = -1;
            err = EISDIR;
        }
        if (in < 0) {
            FileError(streams.err, input, res::kMsgFileNotFound, err);
            return kExitFileError;
        }
    }
    struct CloseInput {
        int fd;
        bool own;
        ~CloseInput() {
            if (own) ::close(fd);
        }
    } closeInput{in, input != "-"};

    const std::string shownInput = input == "-" ? std::string("(standard input)") : input;
    if (!output && !plan.allowCut) {
        if (const DroppedBytes cut = CutInRegularInput(in); cut.any()) {
            WriteAll(streams.err, std::string(kProgram) + ": " + shownInput + ": " +
                                      Utf8ToLocale(RefusalMessage(cut)) + "\n");
            return kExitFileError;
        }
    }

    SafeSave save;
    int out = streams.out;
    const std::string outName = output ? *output : std::string("(standard output)");
    if (output) {
        if (FileResult r = save.Open(*output); !r.ok()) {
            WriteAll(streams.err, std::string(kProgram) + ": " + outName + ": " +
                                      Utf8ToLocale(MessageText(res::kMsgCannotWrite)) +
                                      (r.reason.empty() ? "" : " (" + r.reason + ")") + "\n");
            return kExitFileError;
        }
        out = save.fd();
    }

    Engine engine(plan, tuning, in, out);
    if (plan.followInput && input != "-") engine.UseLineEnd(FirstBreakOfFile(input));
    std::optional<codes::Encoding> decode = plan.decode;
    std::optional<codes::OutputForm> encode = plan.encode;
    if (plan.guessEach) {
        const auto known = plan.readings.find(input);
        const auto g = known != plan.readings.end() ? known->second : std::nullopt;
        if (g && DecodedByDefault(g->encoding)) {
            decode = g->encoding;
            if (!encode)
                encode =
                    plan.outputBytes ? codes::OutputForm() : codes::OutputForm(g->encoding, g->bom);
        }
    }
    engine.UseEdges(decode, encode);
    struct stat is {
    }, os{};
    if (::fstat(in, &is) == 0 && ::fstat(out, &os) == 0 && S_ISREG(is.st_mode) &&
        is.st_dev == os.st_dev && is.st_ino == os.st_ino) {
        const off_t at = ::lseek(in, 0, SEEK_CUR);
        engine.inputLeft_ =
            static_cast<std::size_t>(std::max<off_t>(0, is.st_size - std::max<off_t>(at, 0)));
    }
    try {
        engine.Run();
    } catch (const std::bad_alloc&) {
        engine.outOfMemory = true;
    } catch (const std::length_error&) {
        engine.outOfMemory = true;
    }
    if (engine.outOfMemory) {
        save.Abort();
        FileError(streams.err, input == "-" ? std::string("(standard input)") : input,
                  res::kMsgOutOfMemory, ENOMEM);
        return kExitFileError;
    }
    if (engine.cut.any()) {
        save.Abort();
        WriteAll(streams.err, std::string(kProgram) + ": " +
                                  (input == "-" ? std::string("(standard input)") : input) + ": " +
                                  Utf8ToLocale(RefusalMessage(engine.cut)) + "\n");
        return kExitFileError;
    }
    if (engine.readError) {
        save.Abort();
        FileError(streams.err, input == "-" ? std::string("(standard input)") : input,
                  res::kMsgCannotReadAll, engine.readError);
        return kExitFileError;
    }
    if (engine.writeError) {
        save.Abort();
        FileError(streams.err, outName, res::kMsgCannotWrite, engine.writeError);
        return kExitFileError;
    }
    const std::string prefix = named ? input + ": " : std::string();
    if (engine.table.Overflowed()) {
        save.Abort();
        WriteAll(streams.err, std::string(kProgram) + ": " +
                                  (input == "-" ? std::string("(standard input)") : input) + ": " +
                                  Utf8ToLocale(MessageText(res::kMsgCodeTableFull)) + "\n");
        return kExitFileError;
    }
    bool unconverted = false;
    for (std::size_t k = 0; k < plan.ops.size(); ++k) {
        const long long c = engine.counts()[k];
        if (const codes::UnconvertibleInText& u = engine.unconvertible()[k]; u.count != 0) {
            unconverted = true;
            if (streams.record) streams.record->Add(Outcome::NotConverted(u).unconvertible);
            WriteAll(
                streams.err,
                prefix +
                    Utf8ToLocale(UnconvertibleMessage(Outcome::NotConverted(u).unconvertible)) +
                    "\n");
        }
        switch (plan.ops[k].command->kind) {
            case commands::CommandKind::CountingReplace:
                WriteAll(streams.err,
                         prefix +
                             Utf8ToLocale(c > 0 ? Replaced(std::min<long long>(c, INT_MAX))
                                                : std::string(MessageText(kMsgNotFound))) +
                             "\n");
                break;
            case commands::CommandKind::CharCount:
                WriteAll(streams.err,
                         prefix + std::to_string(std::min<long long>(c, INT32_MAX)) + "\n");
                break;
            default:
                break;
        }
    }
    // What the output encoding could not hold comes last, as the whole document's run says it
    // when it writes the result.
    if (engine.encoded.count) {
        unconverted = true;
        WriteAll(streams.err, prefix +
                                  Utf8ToLocale(UnconvertibleMessage(
                                      Outcome::NotConverted(engine.encoded).unconvertible)) +
                                  "\n");
    }
    if (output) {
        if (FileResult r = save.Commit(); !r.ok()) {
            WriteAll(streams.err, std::string(kProgram) + ": " + outName + ": " +
                                      Utf8ToLocale(MessageText(res::kMsgCannotWrite)) +
                                      (r.reason.empty() ? "" : " (" + r.reason + ")") + "\n");
            return kExitFileError;
        }
    }
    return unconverted ? kExitUnconvertible : kExitOk;
}

}  // namespace

int RunStreamed(const StreamPlan& plan, const Invocation& inv, const Streams& streams,
                const StreamTuning& tuning) {
    // Every block allocates and frees the same few lists; memory the allocator gave back to
    // the system would come back as fresh pages, faulted in and zero-filled, every block.
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    if (inv.inPlace) {
        int status = kExitOk;
        const bool named = inv.files.size() > 1;
        for (const auto& f : inv.files) {
            const int one = RunOne(plan, f, &f, named, streams, tuning);
            if (one == kExitFileError || (one != kExitOk && status == kExitOk)) status = one;
        }
        return status;
    }
    const std::string input = inv.files.empty() ? std::string("-") : inv.files.front();
    return RunOne(plan, input, inv.output ? &*inv.output : nullptr, false, streams, tuning);
}

}  // namespace quillory::cli
