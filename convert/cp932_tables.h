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

// Code page 932 form of every BMP code point, as the encoder writes it, in the order a 16-bit
// store puts its bytes in memory: lead then trail, or the one byte then 0; 0 when there is
// none (U+0000 too). One store writes either form, and the value tells the length.
extern const std::array<std::uint16_t, 65536> kEncodeStored;

constexpr std::uint16_t StoredForm(std::uint16_t code) {  // code: byte, or lead << 8 | trail
    if constexpr (std::endian::native == std::endian::little)
        return code > 0xFF ? static_cast<std::uint16_t>((code & 0xFF) << 8 | code >> 8) : code;
    else
        return code > 0xFF ? code : static_cast<std::uint16_t>(code << 8);
}
constexpr bool StoredIsPair(std::uint16_t v) {
    if constexpr (std::endian::native == std::endian::little)
        return v > 0xFF;
    else
        return (v & 0xFF) != 0;
}
constexpr std::uint16_t CodeOfStored(std::uint16_t v) {
    if constexpr (std::endian::native == std::endian::little)
        return StoredIsPair(v) ? static_cast<std::uint16_t>((v & 0xFF) << 8 | v >> 8) : v;
    else
        return StoredIsPair(v) ? v : static_cast<std::uint16_t>(v >> 8);
}
// Writes a stored form at p (two bytes are stored) and returns the end.
inline char* PutStored(char* p, std::uint16_t v) {
    std::memcpy(p, &v, 2);
    return p + 1 + StoredIsPair(v);
}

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
