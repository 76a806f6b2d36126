// Cutting text into lines by the load rules in one pass over the bytes: LF ends a piece (a CR
// before it goes with it), a NUL cuts the rest of its line, the first 0x1A ends the text, and a
// CR left at the end of a line is trimmed.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quillory {

struct LineScan {
    // The bytes taken: the start of an unfinished last piece, or where an 0x1A ended the text
    // (the bytes before it are all taken).
    std::size_t taken = 0;
    bool ended = false;  // an 0x1A ended the text
};

// Appends the line of every piece of data[0, size) that ends in an LF to `lines`; with
// `atEnd` the bytes after the last LF are the last line too. Views point into `data`; an empty
// line keeps its place in the bytes, so unchanged lines can be written back as slices.
LineScan ScanTextLines(const char* data, std::size_t size, bool atEnd,
                       std::vector<std::string_view>& lines);

// Whether cutting data[0, size) into lines and writing each followed by `terminator` gives
// the same bytes back (no NUL, no 0x1A, every line ended by the terminator and nothing the
// load rules take away). Such text can be written back as it is.
bool IsPlainText(const char* data, std::size_t size, std::string_view terminator);

}  // namespace quillory
