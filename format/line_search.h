// Which lines of a list hold a string, found with one scan over each stretch of storage the
// lines lie in one after another (a loaded file, a streamed block) instead of a search per
// line, then each hit mapped to its line.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/line_list.h"

namespace quillory::format {

// The first place at or after `p` where `needle` (not empty) occurs in [p, p + n), or null;
// the same answer as memmem.
const char* FindBytes(const char* p, std::size_t n, std::string_view needle);

// Sets hits[i] to whether line i holds `needle` byte for byte anywhere, as memmem answers it
// for the line alone. `storage` lists byte ranges that may be read whole (the list's
// StorageInUse() and the buffer a borrowed list points into): lines that lie in one of them
// one after another are scanned together, the bytes between them included, and a hit counts
// only for the line it lies in whole. Lines outside every range are searched one at a time.
void LinesContaining(const LineList& lines, std::string_view needle,
                     const std::vector<std::string_view>& storage, std::vector<char>& hits);

}  // namespace quillory::format
