/*
 * Applies one command to one block of lines and lays the result out as pieces ready for writing.
 * Each kernel call pairs a BlockTargets, which picks the lines, with a Run, which lends the
 * thread's buffers; both work on the same Scratch, so a Scratch serves one call at a time. Results
 * return as a LineList for the next command or go through an OutputBuilder, whose pieces are
 * complete only after Finish.
 */
#include "cli/stream_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "format/format.h"
#include "format/line_search.h"

namespace quillory::cli::stream {

namespace {

// Where a line kernel puts the lines of the run's last command: straight into the block's
// output.
struct OutputSink {
    const LineList& lines;
    OutputBuilder& out;
    void Keep(std::size_t i) { out.Line(lines[i]); }
    template <class Writer>
    void Write(std::size_t, std::size_t bound, Writer&& write) {
        // The line's index is ignored, so lines come out in the order the kernel hands them over.
        // The bound leaves out the terminator, for which Written reserves room itself.
        out.Written(bound, write);
    }
    void Set(std::size_t, std::string_view bytes) {
        out.Written(bytes.size(), [&](char* p) {
            // An empty view may hold a null pointer, which memcpy must not be given even for zero
            // bytes.
            if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
            return p + bytes.size();
        });
    }
};

// Where a block's lines may lie: in the block's input or in storage of their list.
std::vector<std::string_view> StorageOf(const LineList& lines, const Scratch& scratch) {
    std::vector<std::string_view> storage = lines.StorageInUse();
    if (!scratch.input.empty()) storage.push_back(scratch.input);
    return storage;
}

// The target test over a block's lines with a search text answered for all of them in one
// scan first; lines numbered from `base`.
class BlockTargets final : public core::Targets {
  public:
    BlockTargets(const StreamOp& op, const LineList& lines, unsigned long long base,
                 Scratch& scratch)
        : targets_(op.targets), base_(base), scratch_(scratch) {
        searched_ = !targets_.search.empty();
        Over(lines);
    }
    // The answers are stored by position in this list, so a changed list needs a new call before
    // the next test.
    void Over(const LineList& lines) override {
        lines_ = &lines;
        if (searched_)
            format::LinesContaining(lines, targets_.search, StorageOf(lines, scratch_),
                                    scratch_.found);
    }
    bool operator()(std::size_t i) const override {
        return searched_ ? targets_.TestFound(base_ + i, scratch_.found[i] != 0)
                         : targets_.Test(base_ + i, (*lines_)[i]);
    }
    format::TargetFn Fn() const override { return format::TargetFn(*this); }

  private:
    const StreamTargets& targets_;
    const LineList* lines_ = nullptr;
    unsigned long long base_;
    Scratch& scratch_;  // its `found`: one BlockTargets in use at a time
    bool searched_ = false;
};

// What a kernel reads besides the lines, with the thread's scratch text lent for the block.
class Run {
  public:
    Run(const StreamOp& op, Scratch& scratch) : run(op.parameters, op.settings), scratch_(scratch) {
        run.table = scratch.table;
        run.unconvertible = scratch.unconvertible;
        run.input = scratch.input;
        // Swapping keeps the buffer's grown capacity from block to block; the destructor hands it
        // back.
        run.scratch.swap(scratch.text);
    }
    ~Run() { run.scratch.swap(scratch_.text); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    core::KernelRun run;

  private:
    Scratch& scratch_;
};

}  // namespace

Summary Summarize(const StreamOp& op, const LineList& lines, unsigned long long index,
                  Scratch& scratch) {
    const BlockTargets target(op, lines, index, scratch);
    Run r(op, scratch);
    return core::Summarize(*op.kernel, lines, target, r.run);
}

LineList RunOp(const StreamOp& op, LineList lines, const Carry& in, long long& count,
               Scratch& scratch) {
    BlockTargets target(op, lines, in.index, scratch);
    Run r(op, scratch);
    // The kernel advances this copy; the caller's carry stays as it was before the block.
    Carry carry = in;
    int endLine = 0;  // the range of a streamed run never moves (see PlanStream)
    if (op.kernel->IsLineKernel()) {
        core::ListSink sink{lines};
        core::RunLineKernel(*op.kernel, lines, sink, target, carry, r.run);
    } else {
        core::RunBlock(*op.kernel, lines, target, endLine, carry, r.run);
    }
    count += r.run.count;
    return lines;
}

LineList JoinBlock(const StreamOp& op, const LineList& lines, const Carry& in, bool last,
                   Carry& out, Scratch& scratch) {
    BlockTargets target(op, lines, in.index, scratch);
    Run r(op, scratch);
    r.run.last = last;
    out = in;
    // Counts the lines coming in, however many the join leaves: a block of 50 at index 1000 passes
    // 1050 to the kernel.
    out.index += lines.size();
    int endLine = 0;
    return op.kernel->list(lines, target, endLine, out, r.run);
}

// The source must not lie in these bytes, since Extend may free them before the copy.
void Bytes::Append(const char* p, std::size_t n) {
    if (n == 0) return;
    std::memcpy(Extend(n), p, n);
    size_ += n;
}

// The pointer holds only until the next growth. With 65536 bytes of capacity and 60000 used,
// asking for 10000 more allocates 131072, the doubled capacity.
char* Bytes::Extend(std::size_t n) {
    if (capacity_ - size_ < n) {
        const std::size_t cap = std::max({capacity_ * 2, size_ + n, std::size_t{64} << 10});
        std::unique_ptr<char[]> bigger(new char[cap]);
        if (size_) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = cap;
    }
    return data_.get() + size_;
}

OutputBuilder::OutputBuilder(Output& out, const char* input, std::size_t inputSize,
                             std::string_view terminator)
    : out_(out), input_(input), inputSize_(inputSize), terminator_(terminator) {
    out_.bytes.clear();
    out_.pieces.clear();
    out_.total = 0;
}

void OutputBuilder::Line(std::string_view line) {
    const auto lo = reinterpret_cast<std::uintptr_t>(input_);
    const auto at = reinterpret_cast<std::uintptr_t>(line.data());
    const std::size_t n = line.size();
    const std::size_t tn = terminator_.size();
    out_.total += n + tn;
    auto terminated = [&] {
        const char* e = line.data() + n;
        for (std::size_t k = 0; k < tn; ++k)
            if (e[k] != terminator_[k]) return false;
        return true;
    };
    // The bounds are checked before terminated() reads past the line's end. With input "a\r\nb"
    // and terminator "\r\n", "a" needs 3 of the 4 bytes and becomes a slice; "b" would need bytes
    // up to 6, so it is copied and gains its terminator.
    if (line.data() && at >= lo && at + n + tn <= lo + inputSize_ && terminated()) {
        // Only a line starting exactly where the run ends extends it; after a dropped line a new
        // run begins.
        if (run_ && line.data() == runEnd_) {
            runEnd_ += n + tn;
            return;
        }
        EndRun();
        run_ = line.data();
        runEnd_ = run_ + n + tn;
        return;
    }
    // The pending run comes earlier in the text, so it is settled before this line's bytes are
    // added.
    EndRun();
    char* p = out_.bytes.Extend(n + tn);
    if (n) std::memcpy(p, line.data(), n);
    std::memcpy(p + n, terminator_.data(), tn);
    out_.bytes.Commit(n + tn);
}

void OutputBuilder::EndCopied() {
    if (out_.bytes.size() > copied_)
        out_.pieces.push_back({false, copied_, out_.bytes.size() - copied_});
    copied_ = out_.bytes.size();
}

void OutputBuilder::EndRun() {
    // Short slices are copied: a separate piece costs more to write than its bytes to copy.
    constexpr std::size_t kMinSlice = 4096;
    if (!run_) return;
    const auto len = static_cast<std::size_t>(runEnd_ - run_);
    if (len >= kMinSlice) {
        // Copied bytes still waiting precede this slice and must become a piece first, or the
        // output order would change.
        EndCopied();
        out_.pieces.push_back({true, static_cast<std::size_t>(run_ - input_), len});
    } else {
        out_.bytes.Append(run_, len);
    }
    run_ = nullptr;
}

// EndRun goes first because it may append a short last run to the copied bytes, which EndCopied
// then closes into a piece.
void OutputBuilder::Finish() {
    EndRun();
    EndCopied();
}

void Assemble(const LineList& lines, OutputBuilder& out) {
    for (const std::string_view line : lines) out.Line(line);
    out.Finish();
}

bool RunOpInto(const StreamOp& op, LineList& lines, const Carry& in, Scratch& scratch,
               OutputBuilder& out) {
    // Refused before the builder is touched, so the caller can still use the same lines and
    // output.
    if (!op.kernel->IsLineKernel()) return false;
    const BlockTargets target(op, lines, in.index, scratch);
    Run r(op, scratch);
    Carry carry = in;
    OutputSink sink{lines, out};
    core::RunLineKernel(*op.kernel, lines, sink, target, carry, r.run);
    out.Finish();
    return true;
}

}  // namespace quillory::cli::stream
