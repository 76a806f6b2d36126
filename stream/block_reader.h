// Reading a text as blocks of whole lines: each block ends at its last LF (or at the end of the
// input) and the unfinished line after it starts the next block, however long the line. Reads
// go through the text layer's file calls. Without `allowCut` the bytes the load rules would cut
// (a NUL before the first 0x1A, anything after it) stop the reading as they are read.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "text/textfile.h"

namespace quillory::stream {

// A buffer of input bytes: whole lines, then the start of the next block's first line.
struct LineBlock {
    std::unique_ptr<char[]> buf;
    std::size_t capacity = 0;
    std::size_t filled = 0;  // bytes read, the start of the next block's line included
    std::size_t size = 0;    // the whole lines: up to the last LF, or everything at the end
    bool first = false;      // the input's first block
    bool last = false;       // the input ended in this block

    std::string_view lines() const { return {buf.get(), size}; }
    // Makes room for `cap` bytes; `keep` keeps what was filled.
    void Grow(std::size_t cap, bool keep);
};

struct ReaderOptions {
    std::size_t blockBytes = 1u << 20;  // read before a block looks for its last LF
    std::size_t readBytes = 1u << 20;   // at most this much per read call
    bool allowCut = false;              // read NULs and bytes after an early 0x1A as they are
    // Stops after this many bytes (an input that is also the output, read as it stood).
    std::optional<std::size_t> limit;
};

class BlockReader {
  public:
    BlockReader(int fd, const ReaderOptions& options);

    // Reads the next block into `b`: the unfinished line `before` left, then input up to a
    // block's worth and on to the end of a line. False on a read error or a cut (error() and
    // cut() tell which); std::bad_alloc when the line does not fit in memory.
    bool Fill(LineBlock& b, const LineBlock* before);
    // Reads the rest after an 0x1A ended the text, as loading a whole file does: bytes there
    // are a cut.
    void Drain();

    int error() const { return error_; }  // EILSEQ for a cut
    const DroppedBytes& cut() const { return cut_; }
    bool atEnd() const { return eof_; }
    const ReaderOptions& options() const { return options_; }

  private:
    bool FindCut(const char* data, std::size_t n, std::size_t base);

    int fd_;
    ReaderOptions options_;
    bool eof_ = false;
    int error_ = 0;
    DroppedBytes cut_;
    std::size_t streamRead_ = 0;               // bytes read so far, for offsets in a pipe
    std::size_t eofAt_ = DroppedBytes::kNone;  // the first 0x1A read
};

// What the load rules would cut from the rest of a regular file from its offset, found before
// anything is read by the blocks (and without moving the offset); nothing for anything else,
// and nothing on a read error (the run meets it and reports it).
DroppedBytes FindCutInRegularFile(int fd);

}  // namespace quillory::stream
