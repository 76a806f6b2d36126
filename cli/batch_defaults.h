// The batch tool's default reading: the input's encoding is guessed, Shift-JIS and ASCII are
// read as bytes as they always were, UTF-8, UTF-16 and EUC-JP are decoded (with table codes)
// and written back in their own encoding.
#pragma once

#include <optional>
#include <string>

#include "cli/batch_args.h"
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

// The guess of a regular file, read through a mapping; nullopt for anything else (a pipe,
// a FIFO, a file that cannot be opened: those are guessed once read).
std::optional<codes::EncodingGuess> GuessRegularFile(const std::string& path);

// Turns on the guess for a run that names no input encoding and no conversion, when an input
// may need decoding; a run whose inputs are all Shift-JIS or ASCII files stays as it was.
void ApplyEncodingDefault(Invocation& inv);

}  // namespace quillory::cli
