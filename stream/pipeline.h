// The ordered pipeline: a reader cuts the input into blocks of whole lines, a pool of threads
// runs the work over the blocks, and the blocks are written in order. State that runs on from
// line to line is handed from each block to the next through numbered slots, so every block
// converts at once and only the hand-over is in order. The pipeline knows nothing of what the
// work does: the work keeps its own state per block and per thread.
#pragma once

#include <sys/uio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "stream/block_reader.h"
#include "stream/writer.h"

namespace quillory::stream {

// What the work keeps with a block (its output, counts, the state it hands on).
struct BlockData {
    virtual ~BlockData() = default;
};

struct Block : LineBlock {
    Block* before = nullptr;  // the block read before, while this one is in the pipeline
    bool ended = false;       // the work found an 0x1A that ends the text in this block
    bool done = false;
    // How long reading and converting it took, for the pool's size.
    std::chrono::steady_clock::duration readTime{};
    std::chrono::steady_clock::duration workTime{};
    std::chrono::steady_clock::duration waitTime{};  // of workTime, waiting for hand-overs
    std::vector<char> published;                     // by slot
    std::unique_ptr<BlockData> data;
};

// The hand-over between blocks in text order, by slot (one for each piece of state).
class Handover {
  public:
    // Waits until the block before `b` published slot `k`; that block, whose data may then be
    // read, or null for the first block or when the run was stopped.
    virtual const Block* Wait(Block& b, std::size_t k) = 0;
    // Tells the block after `b` that its data for slot `k` is final.
    virtual void Publish(Block& b, std::size_t k) = 0;

  protected:
    ~Handover() = default;
};

// One thread's work over blocks: made on that thread, used by it alone.
class Worker {
  public:
    virtual ~Worker() = default;
    // Converts `b`; sets b.ended when the text ends in it. May throw std::bad_alloc.
    virtual void Process(Block& b, Handover& handover) = 0;
};

class BlockWork {
  public:
    virtual ~BlockWork() = default;
    virtual std::unique_ptr<BlockData> NewData() = 0;
    virtual std::size_t Slots() const = 0;
    // A block was read: called on the reading thread in text order (decoding that numbers
    // what it finds in order), the block's data to be made ready for Process.
    virtual void Read(Block& b) = 0;
    virtual std::unique_ptr<Worker> NewWorker() = 0;
    // The block's output as slices.
    virtual void Slices(Block& b, std::vector<iovec>& out) = 0;
    // The block was written: called in text order.
    virtual void Written(const Block& b) = 0;
};

struct PipelineTuning {
    unsigned threads = 0;        // 0: grows up to one per core; 1: everything on the caller
    std::size_t blockBytes = 0;  // 0: the default for the thread count; lines are never cut
    std::size_t readBytes = 0;   // 0: a block at a time; at most this much per read call
    bool allowCut = false;       // see ReaderOptions
    std::optional<std::size_t> limit;
};

class Pipeline final : private Handover {
  public:
    Pipeline(int in, Writer& out, BlockWork& work, const PipelineTuning& tuning);
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    ~Pipeline();

    // The most threads a run with `tuning` uses.
    static unsigned ThreadsFor(const PipelineTuning& tuning);
    unsigned threads() const { return threads_; }
    // Reads, converts and writes to the end, a read or write error, or out of memory.
    void Run();
    bool outOfMemory() const { return outOfMemory_; }
    const BlockReader& reader() const { return reader_; }

  private:
    const Block* Wait(Block& b, std::size_t k) override;
    void Publish(Block& b, std::size_t k) override;
    std::unique_ptr<Block> NewBlock();
    bool Fill(Block& b, Block* before);
    void Process(Block& b, Worker& worker);
    bool Write(Block& b);
    void RunOnOneThread(std::unique_ptr<Block> first);
    void RunOnPool(std::unique_ptr<Block> first);
    void Submit(Block* b);
    void ReadAll(Block* head);
    void Work();

    BlockReader reader_;
    Writer& out_;
    BlockWork& work_;
    unsigned threads_ = 1;   // the most workers
    bool adaptive_ = false;  // workers added as the run needs them, up to threads_
    std::size_t block_ = 0;
    std::atomic<bool> outOfMemory_{false};
    std::vector<iovec> iov_;

    std::mutex mutex_;
    std::condition_variable queued_;    // queue_ or quit_
    std::condition_variable finished_;  // a block done, or the reader done
    std::condition_variable freed_;     // free_ or abort_
    std::condition_variable carried_;   // a slot published, or abort_
    std::deque<Block*> queue_;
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

// The cores this process may run on (taskset and cgroups included), not the machine's.
unsigned AvailableCpus();

}  // namespace quillory::stream
