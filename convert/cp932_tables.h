// The code page 932 tables the codec and the display share, derived at compile time from what
// glibc's iconv "CP932" does (read out at build time by tools/cp932_tables_gen.cpp).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/cp932_data.inc"

namespace quillory::cp932::detail {

inline constexpr int kLeadRows = data::kLeadRows;

// Row of the pair tables for each lead byte, -1 for other bytes.
inline constexpr int LeadRow(unsigned char b) {
    if (b >= 0x81 && b <= 0x9F) return b - 0x81;
    if (b >= 0xE0 && b <= 0xFC) return b - 0xE0 + 0x1F;
    return -1;
}

// Code page 932 code of every BMP code point, as the encoder writes it: one byte, or
// lead << 8 | trail; 0 when there is none. The ASCII range maps to itself (U+0000 to 0).
extern const std::array<std::uint16_t, 65536> kEncode;

// UTF-8 of every one-byte code and every lead/trail pair (rows by LeadRow): the bytes in the
// low three bytes in order of writing, their count in the top byte; 0 when it decodes to
// nothing.
extern const std::array<std::uint32_t, 256> kUtf8OfSingle;
extern const std::array<std::uint32_t, kLeadRows * 256> kUtf8OfPair;

// Writes the UTF-8 of a table entry at `p` (four bytes are stored) and returns the end.
inline char* PutUtf8(char* p, std::uint32_t e) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &e, 4);
    } else {
        p[0] = static_cast<char>(e);
        p[1] = static_cast<char>(e >> 8);
        p[2] = static_cast<char>(e >> 16);
    }
    return p + (e >> 24);
}

}  // namespace quillory::cp932::detail
