// The two EUC variants of the edges beside plain EUC-JP: eucJP-ms (glibc's "EUC-JP-MS", read
// through Unicode against code page 932) and code page 51932 (Windows' EUC: the JIS X 0208
// rows, NEC row 13 and the NEC-selected IBM rows 89-92; IBM extensions are written as their
// NEC-selected codes). The document's own EUC conversions stay the plain ones of codes.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/codes.h"

namespace quillory::codes {

enum class EucMapping { Plain, EucJpMs, Cp51932 };

class CodeTable;  // code_table.h

// EUC bytes to Shift-JIS: ASCII as it is, SS2 katakana, pairs (and for eucJP-ms SS3 triples)
// by the mapping. A code without a code page 932 form, and bytes that form no code, are noted
// in `report` and, with a `table`, each given a table code that writes them back as they
// came; without one they are kept as they are. A lone byte's table code takes two bytes.
inline constexpr std::size_t EucVariantToSjisBound(std::size_t n) {
    return 2 * n;
}
char* EucVariantToSjisInto(std::string_view in, EucMapping mapping, char* out,
                           Unconvertible* report, CodeTable* table = nullptr);
std::string EucVariantToSjis(std::string_view in, EucMapping mapping, Unconvertible* report,
                             CodeTable* table = nullptr);

// Shift-JIS to EUC bytes: a character without a code in the mapping (the user area, and for
// code page 51932 what JIS X 0208 and the NEC rows lack) and bytes that form no character are
// kept as they are and noted.
inline constexpr std::size_t SjisToEucVariantBound(std::size_t n) {
    return 2 * n;
}
char* SjisToEucVariantInto(std::string_view in, EucMapping mapping, char* out,
                           Unconvertible* report);
void SjisToEucVariantLine(std::string_view in, EucMapping mapping, std::string& out,
                          Unconvertible* report);

}  // namespace quillory::codes
