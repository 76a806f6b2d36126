// The streamed run's work on one block of whole lines: each command's kernel (core/kernel.h)
// over the block's lines with the target test counted from the block's first
// line; the state that runs on from block to block; the block's output as slices of its input
// and copied bytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/stream.h"
#include "convert/codes.h"
#include "text/line_list.h"

namespace quillory::codes {
class CodeTable;  // code_table.h
}

namespace quillory::cli::stream {

// A kernel's state after all lines before a block, and what a block does to it.
using core::Carry;
using core::Compose;
using core::Summary;

// Scratch space one thread reuses from block to block.
struct Scratch {
    std::string text;
    std::string other;
    // Where the conversions that count what they cannot convert note it (lines numbered from
    // the carry's index); null: not noted.
    codes::UnconvertibleInText* unconvertible = nullptr;
    // The block's input, which its lines may still point into, read whole by the searches.
    std::string_view input;
    std::vector<char> found;  // which lines hold the target search text
    // The run's table of codes, for the kernels that give or read them (the UTF-8 %-form,
    // MIME encode); null: none.
    codes::CodeTable* table = nullptr;
};

// `index` numbers the block's first line for the target test.
Summary Summarize(const StreamOp& op, const LineList& lines, unsigned long long index,
                  Scratch& scratch);

// Runs `op` over the block's lines with the carry from the lines before; adds the count the
// operation reports (replacements, characters) to `count`.
LineList RunOp(const StreamOp& op, LineList lines, const Carry& in, long long& count,
               Scratch& scratch);

// Joins the block's lines on from the line the blocks before left open, and gives `out` the
// carry after them; the line open at the end is handed on unless the block is the text's last.
LineList JoinBlock(const StreamOp& op, const LineList& lines, const Carry& in, bool last,
                   Carry& out, Scratch& scratch);

// Growable bytes that are never zero-filled.
class Bytes {
  public:
    char* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    void Append(const char* p, std::size_t n);
    // Room for `n` more bytes at the end; Commit(k) keeps k of them.
    char* Extend(std::size_t n);
    void Commit(std::size_t k) { size_ += k; }

  private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A block's output in order: slices of its input where lines and terminators are unchanged
// there, the rest copied.
struct Output {
    struct Piece {
        bool input;  // a slice of the block's input, else of `bytes`
        std::size_t offset;
        std::size_t size;
    };
    Bytes bytes;
    std::vector<Piece> pieces;
    std::size_t total = 0;
};

// Builds a block's output line by line: a line still in the block's input with the
// terminator after it there joins a slice of the input, any other is copied.
class OutputBuilder {
  public:
    OutputBuilder(Output& out, const char* input, std::size_t inputSize,
                  std::string_view terminator);
    void Line(std::string_view line);
    // A line written straight into the output: `write(p)` puts at most `bound` bytes at p and
    // returns their end.
    template <class Writer>
    void Written(std::size_t bound, Writer&& write) {
        EndRun();
        char* const p = out_.bytes.Extend(bound + terminator_.size());
        char* e = write(p);
        std::memcpy(e, terminator_.data(), terminator_.size());
        e += terminator_.size();
        const auto n = static_cast<std::size_t>(e - p);
        out_.bytes.Commit(n);
        out_.total += n;
    }
    void Finish();

  private:
    void EndRun();
    void EndCopied();
    Output& out_;
    const char* input_;
    std::size_t inputSize_;
    std::string_view terminator_;
    std::size_t copied_ = 0;  // the start of the copied bytes not yet in a piece
    const char* run_ = nullptr;
    const char* runEnd_ = nullptr;
};

void Assemble(const LineList& lines, OutputBuilder& out);

// Runs `op`, the run's last operation, straight into the output when it converts line by
// line; false (nothing done) for the others, which RunOp and Assemble take.
bool RunOpInto(const StreamOp& op, LineList& lines, const Carry& in, Scratch& scratch,
               OutputBuilder& out);

}  // namespace quillory::cli::stream
