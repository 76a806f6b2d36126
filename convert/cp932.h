// Code page 932 <-> Unicode, for display, the clipboard and typed text. The mapping is the one
// glibc's iconv "CP932" uses (which is what Japanese Windows shows), read once into tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::cp932 {

// The character at `pos`: one byte, or a lead byte and the next. `*len` gets its byte length
// (1 or 2). Returns 0 when the bytes do not decode (a lone lead byte at the end, 0x80, 0xA0,
// 0xFD-0xFF, unassigned pairs, JIS or EUC bytes).
char32_t DecodeChar(std::string_view line, std::size_t pos, std::size_t* len);

// A whole string; bytes that do not decode become `replacement`, one per undecodable character.
std::string ToUtf8(std::string_view bytes, char32_t replacement = U'\uFFFD');

struct EncodeResult {
    std::string bytes;
    std::vector<char32_t> unencodable;  // in order of appearance
};

// Characters with no code page 932 form (and malformed UTF-8, as U+FFFD) are written as
// `replacement` and listed.
EncodeResult FromUtf8(std::string_view utf8, char replacement = '?');

// UTF-8 of one scalar value.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace quillory::cp932
