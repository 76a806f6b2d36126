// The parameters an operation takes, filled by a dialog or by batch arguments.
#pragma once

#include <string>
#include <variant>

#include "format/format.h"

namespace quillory::core {

struct Columns {
    int count = 0;  // wrap, indent-wrap, cut and indent widths
};
struct TextAt {
    int position = 1;  // 1-based byte column
    std::string text;  // code page 932 bytes
};
struct ColumnRange {
    int first = 0, last = 0;
};
struct Text {
    std::string text;
};
struct ReplaceText {
    std::string search, replacement;
};
struct ReplaceBetween {
    std::string start, end, replacement;
};
using Parameters = std::variant<std::monostate, Columns, TextAt, format::SerialFormat, ColumnRange,
                                Text, ReplaceText, ReplaceBetween>;

}  // namespace quillory::core
