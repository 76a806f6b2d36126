// The batch tool's default reading: the input's encoding is guessed, Shift-JIS and ASCII are
// read as bytes as they always were, UTF-8, UTF-16 and EUC-JP are decoded (with table codes)
// and written back in their own encoding.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "cli/batch_args.h"
#include "cli/batch_run.h"
#include "convert/guess.h"

namespace quillory::cli {

// Whether a step names a code conversion (--jis-to-sjis, --utf8-to-sjis, ...): it says what
// the bytes are, so the input is read as bytes.
bool NamesCodeConversion(const Invocation& inv);

// The encodings the default decodes rather than reading as bytes.
inline bool DecodedByDefault(codes::Encoding e) {
    return e == codes::Encoding::Utf8 || e == codes::Encoding::Utf16Le ||
           e == codes::Encoding::Utf16Be || e == codes::Encoding::EucJp;
}

// Whether the default decodes a text of this guess. UTF-16 without a byte order mark must
// look like it too: at least two NUL high bytes, and no control characters among the units
// they make, so that a Shift-JIS text with a stray NUL is refused as NUL input, not decoded.
bool DefaultDecodes(const codes::EncodingGuess& g, std::string_view text);

// The default's reading of a text: its guess from the first 64 KiB (all of it when that much
// is ASCII), Shift-JIS for whatever is read as bytes.
codes::EncodingGuess DefaultReading(std::string_view text);

// Standard input that is no regular file: its first block read for the guess, then handed on
// whole (that block and the rest) through a socket a thread feeds, so the runs read it as if
// nothing had been taken.
class ReplayedInput {
  public:
    explicit ReplayedInput(int fd);
    ~ReplayedInput();
    ReplayedInput(const ReplayedInput&) = delete;
    ReplayedInput& operator=(const ReplayedInput&) = delete;
    std::string_view head() const { return head_; }
    // False once a read of the original failed: what the runs read was cut short there.
    bool ok() const { return ok_.load(); }
    // The error of a failed first read (the runs have not started), else 0.
    int headError() const { return error_; }
    // The descriptor to read instead of the original; -1 when it could not be made.
    int fd() const { return reader_; }

  private:
    std::string head_;
    std::atomic<bool> ok_{true};
    int error_ = 0;
    bool ended_ = false;
    int from_;
    int reader_ = -1;
    int writer_ = -1;
    std::thread feeder_;
};

// Whether a run that decodes or encodes can stream (stream_codec.h): every input's encoding
// known before reading and one a block boundary cannot cut, an output encoding without shift
// state, and no text that would have to go through the table.
bool EdgesStream(const Invocation& inv);

// Turns on the guess for a run that names no input encoding and no conversion, when an input
// needs decoding; a run whose inputs are all Shift-JIS or ASCII stays as it was. Each input's
// reading goes into `inv.readings`. Standard input that is no regular file is guessed on its
// first block (`replay` then holds it and `streams` reads from it).
void ApplyEncodingDefault(Invocation& inv, Streams& streams,
                          std::unique_ptr<ReplayedInput>& replay);

}  // namespace quillory::cli
