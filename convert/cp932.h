// Code page 932 <-> Unicode, for display, the clipboard and typed text. The mapping is the one
// glibc's iconv "CP932" uses (which is what Japanese Windows shows), read out of it at build
// time into tables. Encoding takes iconv's one-way mappings as well: the forms Linux input
// methods write for 〜 — − ‖ ¢ £ ¬ (U+301C U+2014 U+2212 U+2016 U+00A2 U+00A3 U+00AC) become
// 8160 815C 817C 8161 8191 8192 81CA, ¥ becomes 5C and ‾ 7E. The line and whole-text codecs are
// in codec.h.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The code page 932 code of `c` (one byte, or lead << 8 | trail) into `*code`; false when it
// has none. Iconv's one-way mappings count.
bool EncodeChar(char32_t c, std::uint16_t* code);

// The mappings the encoder takes that do not decode back to the same code point, as iconv
// has them (the table behind EncodeChar; listed for tests and help texts).
struct OneWay {
    char32_t unicode;
    std::uint16_t code;
    char32_t decodesAs;
};
std::vector<OneWay> OneWayMappings();

struct EncodeResult {
    std::string bytes;
    std::vector<char32_t> unencodable;  // in order of appearance
};

// Characters with no code page 932 form (and malformed UTF-8, as U+FFFD) are written as
// `replacement` and listed. This is the edge encoder for typed and pasted text.
EncodeResult FromUtf8(std::string_view utf8, char replacement = '?');

// UTF-8 of one scalar value.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace quillory::cp932
