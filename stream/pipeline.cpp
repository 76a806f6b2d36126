#include "stream/pipeline.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <thread>

#include "text/line_list.h"

namespace quillory::stream {

namespace {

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

unsigned Threads(const PipelineTuning& t) {
    return std::min(t.threads == 0 ? AvailableCpus() : t.threads, kMaxThreads);
}

std::size_t BlockBytes(const PipelineTuning& t, unsigned threads) {
    // Every thread holds a few blocks' worth of memory: more threads, smaller blocks.
    return t.blockBytes ? t.blockBytes
           : t.threads == 0
               ? kAutoBlock
               : std::clamp(kBlockBudget / threads / (64 << 10) * (64 << 10), kMinBlock, kMaxBlock);
}

ReaderOptions ReadOptions(const PipelineTuning& t) {
    ReaderOptions o;
    o.blockBytes = BlockBytes(t, Threads(t));
    o.readBytes = t.readBytes ? t.readBytes : std::max(o.blockBytes, std::size_t{64} << 10);
    o.allowCut = t.allowCut;
    o.limit = t.limit;
    return o;
}

// Lists a block's work builds live no longer than the block.
struct SmallChunks {
    explicit SmallChunks(std::size_t bytes) { LineList::SetChunkBytesForThisThread(bytes); }
    ~SmallChunks() { LineList::SetChunkBytesForThisThread(0); }
};

// When a pool that sizes itself takes one more worker: after each window of blocks written,
// while converting takes more time than reading or writing (the slower) over as many workers
// as there are, and as long as the worker added last made the writing faster.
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
    bool Wanted(std::chrono::steady_clock::duration work, std::chrono::steady_clock::duration io,
                std::size_t workers) {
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

}  // namespace

unsigned AvailableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

Pipeline::Pipeline(int in, Writer& out, BlockWork& work, const PipelineTuning& tuning)
    : reader_(in, ReadOptions(tuning)), out_(out), work_(work) {
    adaptive_ = tuning.threads == 0;
    threads_ = Threads(tuning);
    block_ = reader_.options().blockBytes;
}

Pipeline::~Pipeline() = default;

unsigned Pipeline::ThreadsFor(const PipelineTuning& tuning) {
    return Threads(tuning);
}

void Pipeline::Run() {
    auto first = NewBlock();
    if (!Fill(*first, nullptr)) return;
    if (threads_ <= 1 || first->last)
        RunOnOneThread(std::move(first));
    else
        RunOnPool(std::move(first));
}

std::unique_ptr<Block> Pipeline::NewBlock() {
    auto b = std::make_unique<Block>();
    b->Grow(2 * block_, false);
    b->data = work_.NewData();
    b->published.assign(work_.Slots(), 0);
    return b;
}

// Out of memory ends the run like a read error: nothing more is written, and the caller
// commits nothing.
bool Pipeline::Fill(Block& b, Block* before) {
    try {
        b.before = nullptr;
        b.ended = b.done = false;
        std::fill(b.published.begin(), b.published.end(), 0);
        if (!reader_.Fill(b, before)) return false;
        work_.Read(b);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    outOfMemory_ = true;
    return false;
}

void Pipeline::Process(Block& b, Worker& worker) {
    try {
        worker.Process(b, *this);
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
    } catch (const std::length_error&) {
        outOfMemory_ = true;
    }
}

const Block* Pipeline::Wait(Block& b, std::size_t k) {
    const Block* before = b.before;
    if (!before) return nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    carried_.wait(lock, [&] { return before->published[k] || abort_; });
    b.waitTime += std::chrono::steady_clock::now() - t0;
    return before->published[k] ? before : nullptr;
}

void Pipeline::Publish(Block& b, std::size_t k) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        b.published[k] = 1;
    }
    carried_.notify_all();
}

bool Pipeline::Write(Block& b) {
    if (outOfMemory_) return false;
    iov_.clear();
    work_.Slices(b, iov_);
    if (!out_.Write(iov_)) return false;
    work_.Written(b);
    return true;
}

void Pipeline::RunOnOneThread(std::unique_ptr<Block> first) {
    SmallChunks small(2 * block_);
    auto second = NewBlock();
    Block* cur = first.get();
    Block* other = second.get();
    Block* before = nullptr;
    std::unique_ptr<Worker> worker = work_.NewWorker();
    for (;;) {
        cur->before = before;
        Process(*cur, *worker);
        if (!Write(*cur)) return;
        if (cur->ended) {
            reader_.Drain();
            return;
        }
        if (cur->last) return;
        if (!Fill(*other, cur)) return;
        before = cur;
        std::swap(cur, other);
    }
}

void Pipeline::RunOnPool(std::unique_ptr<Block> first) {
    // A block is handed back once the one after it is written: that one reads its hand-over
    // and the start of its first line from it. Blocks are made as the reader needs them, up
    // to three more than there are workers.
    blocks_.push_back(std::move(first));
    Submit(blocks_.front().get());

    std::vector<std::thread> workers;
    const unsigned start = adaptive_ ? std::min(threads_, kFirstWorkers) : threads_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        blockLimit_ = start + 3;
    }
    for (unsigned i = 0; i < start; ++i) workers.emplace_back([this] { Work(); });
    std::thread reader([this, head = blocks_.front().get()] { ReadAll(head); });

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

void Pipeline::Submit(Block* b) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(b);
        order_.push_back(b);
    }
    queued_.notify_one();
}

void Pipeline::ReadAll(Block* head) {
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
                outOfMemory_ = true;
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
    if (drain) reader_.Drain();
}

void Pipeline::Work() {
    SmallChunks small(2 * block_);
    std::unique_ptr<Worker> worker = work_.NewWorker();
    for (;;) {
        Block* b = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queued_.wait(lock, [&] { return !queue_.empty() || quit_; });
            if (queue_.empty()) return;
            b = queue_.front();
            queue_.pop_front();
            if (abort_) b->done = true;  // nobody writes it any more
        }
        if (b->done) {
            finished_.notify_all();
            continue;
        }
        const auto t0 = std::chrono::steady_clock::now();
        b->waitTime = {};
        Process(*b, *worker);
        b->workTime = std::chrono::steady_clock::now() - t0 - b->waitTime;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            b->done = true;
        }
        finished_.notify_all();
    }
}

}  // namespace quillory::stream
