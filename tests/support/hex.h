// Bytes written as hex, so that a failure shows what a line holds ("82 A0 41").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory::testing {

inline std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// One bracketed group a line: "[82 A0][][41]".
inline std::string Hex(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "[" + Hex(l) + "]";
    return s;
}

}  // namespace quillory::testing
