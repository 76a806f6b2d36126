// The ordered pipeline with a toy work on many threads and blocks of a few bytes: every line
// gets its number in the text from the hand-over, the blocks are read, handed over and written
// in order, and a read error, a write error or the text's end stops the output between blocks.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stream/pipeline.h"
#include "tests/stream/scripted_io.h"

namespace quillory::stream {
namespace {

using testing::ScriptedIo;

// What one block leaves for its successor and for the output. The next block's worker reads
// linesBefore and lines after slot 0 is published and sum after slot 1, so each must be final by
// then.
struct ToyData : BlockData {
    std::size_t seq = 0;
    unsigned long long linesBefore = 0;
    unsigned long long lines = 0;
    unsigned long long sum = 0;  // of the line lengths up to this block's end
    std::string out;
};

// The cast is unchecked: it holds only for data made by ToyWork::NewData.
ToyData& Data(Block& b) {
    return static_cast<ToyData&>(*b.data);
}
const ToyData& Data(const Block& b) {
    return static_cast<const ToyData&>(*b.data);
}

// Numbers each line "n:length-so-far:line"; a line "END" ends the text.
class ToyWork final : public BlockWork {
  public:
    // These counters have no lock, so Read calls must not overlap one another, nor may Written
    // calls.
    std::size_t readSeq = 0;
    std::size_t writtenSeq = 0;
    unsigned long long writtenLines = 0;
    bool inOrder = true;

    std::unique_ptr<BlockData> NewData() override { return std::make_unique<ToyData>(); }
    // Slot 0 hands over the line count and slot 1 the running length; Process uses just these two.
    std::size_t Slots() const override { return 2; }
    void Read(Block& b) override {
        ToyData& d = Data(b);
        d.seq = readSeq++;
        // Process appends to out, so text left from an earlier use of the same data would be
        // written again.
        d.out.clear();
        d.lines = d.linesBefore = d.sum = 0;
    }
    std::unique_ptr<Worker> NewWorker() override { return std::make_unique<ToyWorker>(); }
    void Slices(Block& b, std::vector<iovec>& out) override {
        ToyData& d = Data(b);
        // A block that starts with "END" has no output and adds no slice. The slice points into
        // d.out, which must stay unchanged until it is written.
        if (!d.out.empty()) out.push_back({d.out.data(), d.out.size()});
    }
    void Written(const Block& b) override {
        const ToyData& d = Data(b);
        // Besides the sequence number, the count handed from worker to worker must equal the lines
        // written so far. Once false, inOrder stays false.
        inOrder = inOrder && d.seq == writtenSeq++ && d.linesBefore == writtenLines;
        writtenLines += d.lines;
    }

  private:
    class ToyWorker final : public Worker {
      public:
        // Splits the block into lines without waiting, then takes the two running totals from the
        // block before, slot by slot, and formats the output last.
        void Process(Block& b, Handover& h) override {
            ToyData& d = Data(b);
            std::vector<std::string_view> lines;
            std::string_view rest = b.lines();
            while (!rest.empty()) {
                const std::size_t lf = rest.find('\n');
                // With no LF left, lf is npos and substr takes all the rest, so a last line
                // without a break still counts.
                const std::string_view line = rest.substr(0, lf);
                if (line == "END") {
                    // Neither "END" nor anything after it in this block is counted or written.
                    b.ended = true;
                    break;
                }
                lines.push_back(line);
                rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
            }
            // The count is known before the wait, the running length only after it.
            d.lines = lines.size();
            const Block* before = h.Wait(b, 0);
            // Without a block before, numbering starts at 0.
            d.linesBefore = before ? Data(*before).linesBefore + Data(*before).lines : 0;
            // Published before the second wait, so the next block can learn its line numbers while
            // this one still waits for the sum.
            h.Publish(b, 0);
            before = h.Wait(b, 1);
            unsigned long long sum = before ? Data(*before).sum : 0;
            unsigned long long n = d.linesBefore;
            for (std::string_view line : lines) {
                sum += line.size();
                // From the start of a text, "ab\ncde\n" gives "0:2:ab\n1:5:cde\n".
                d.out += std::to_string(n++) + ":" + std::to_string(sum) + ":";
                d.out += line;
                d.out += '\n';
            }
            d.sum = sum;
            h.Publish(b, 1);
        }
    };
};

std::string Text(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += (i % 97 == 5 ? std::string(300, 'w') : "line" + std::to_string(i * 7 % 13)) + "\n";
    return s;
}

// The same numbering done in one pass without blocks, as the reference for each run.
std::string Expected(const std::string& text) {
    std::string out;
    unsigned long long n = 0, sum = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lf = text.find('\n', at);
        const std::string line = text.substr(at, lf - at);
        if (line == "END") break;
        sum += line.size();
        out += std::to_string(n++) + ":" + std::to_string(sum) + ":" + line + "\n";
        at = lf == std::string::npos ? text.size() : lf + 1;
    }
    return out;
}

struct ToyRun {
    std::string out;
    bool inOrder = false;
    int readError = 0;
    int writeError = 0;
    std::size_t readTo = 0;
};

// The caller makes io, and can script its faults before the run. Reads are as large as blocks, so
// a small block also means many reads.
ToyRun RunToy(const std::string& text, unsigned threads, std::size_t block, ScriptedIo& io) {
    io.input = text;
    ToyWork work;
    Writer writer(ScriptedIo::kOut);
    PipelineTuning t;
    t.threads = threads;
    t.blockBytes = block;
    t.readBytes = block;
    Pipeline pipeline(ScriptedIo::kIn, writer, work, t);
    pipeline.Run();
    EXPECT_FALSE(pipeline.outOfMemory());
    ToyRun r;
    r.out = io.written;
    r.inOrder = work.inOrder;
    r.readError = pipeline.reader().error();
    r.writeError = writer.error();
    r.readTo = io.readPos;
    return r;
}

TEST(Pipeline, ManyThreadsWriteInTheTextsOrder) {
    const std::string text = Text(3000);
    const std::string expected = Expected(text);
    // Zero threads must give the same output as 64.
    for (unsigned threads : {0u, 1u, 2u, 8u, 32u, 64u}) {
        for (std::size_t block : {1u, 3u, 16u, 700u}) {
            ScriptedIo io;
            const ToyRun r = RunToy(text, threads, block, io);
            EXPECT_TRUE(r.inOrder) << threads << " threads, block " << block;
            EXPECT_EQ(r.readError, 0);
            // A plain comparison keeps a failure from printing both long texts.
            EXPECT_TRUE(r.out == expected) << threads << " threads, block " << block;
        }
    }
}

TEST(Pipeline, TheTextsEndStopsTheOutputAndTheRestIsRead) {
    const std::string text = Text(2000) + "END\n" + Text(500);
    const std::string expected = Expected(text);
    for (unsigned threads : {1u, 8u, 64u}) {
        ScriptedIo io;
        const ToyRun r = RunToy(text, threads, 5, io);
        EXPECT_TRUE(r.out == expected) << threads;
        // Expected stops at "END", but the input must still be consumed to its last byte.
        EXPECT_EQ(r.readTo, text.size()) << threads;
        EXPECT_EQ(r.readError, 0);
    }
}

TEST(Pipeline, AReadErrorStopsTheOutputAfterWholeBlocks) {
    const std::string text = Text(3000);
    const std::string expected = Expected(text);
    for (unsigned threads : {1u, 4u, 64u}) {
        ScriptedIo io;
        io.failReadAt = text.size() / 2;
        const ToyRun r = RunToy(text, threads, 16, io);
        EXPECT_EQ(r.readError, EIO) << threads;
        EXPECT_LT(r.out.size(), expected.size()) << threads;
        // How far the output gets depends on the run, so it is checked as a prefix of the full
        // output that is shorter and, unless empty, ends at a line end.
        EXPECT_EQ(expected.compare(0, r.out.size(), r.out), 0) << threads;
        EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << threads;
    }
}

TEST(Pipeline, AWriteErrorStopsTheRun) {
    const std::string text = Text(3000);
    for (unsigned threads : {1u, 8u}) {
        ScriptedIo io;
        // Two short writes take at most 150 bytes together and the third call fails. A count of
        // exactly 3 shows that no later block tries to write again.
        io.writeScript = {100, 50, -ENOSPC};
        const ToyRun r = RunToy(text, threads, 16, io);
        EXPECT_EQ(r.writeError, ENOSPC) << threads;
        EXPECT_EQ(io.writeCalls, 3) << threads;
        EXPECT_EQ(r.out, Expected(text).substr(0, r.out.size())) << threads;
    }
}

}  // namespace
}  // namespace quillory::stream
