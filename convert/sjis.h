// The Shift-JIS (code page 932) character model: byte classes, the character step, the
// character classes the conversions test and the JIS arithmetic. Everything here is pure and
// works on raw bytes; the form tables shared by the width and kana conversions live in
// form_tables.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillory::sjis {

inline constexpr bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
inline constexpr bool IsTrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
inline constexpr bool IsHalfWidthKana(unsigned char b) {
    return b >= 0xA1 && b <= 0xDF;
}
inline constexpr bool IsValidPair(unsigned char lead, unsigned char trail) {
    return IsLeadByte(lead) && IsTrailByte(trail);
}
inline constexpr bool IsValidChar(std::uint16_t c) {
    return IsValidPair(static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c));
}

// ---- character classes (character values as CharAt gives them) ----
inline constexpr bool IsAsciiLetter(std::uint16_t c) {
    return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A);
}
inline constexpr bool IsAsciiDigit(std::uint16_t c) {
    return c >= 0x30 && c <= 0x39;
}
inline constexpr bool IsHiragana(std::uint16_t c) {
    return c >= 0x829F && c <= 0x82F1;
}
inline constexpr bool IsFullWidthKatakana(std::uint16_t c) {
    return c >= 0x8340 && c <= 0x8396 && c != 0x837F;
}
inline constexpr bool IsFullWidthDigit(std::uint16_t c) {
    return c >= 0x824F && c <= 0x8258;
}
inline constexpr bool IsFullWidthCapital(std::uint16_t c) {
    return c >= 0x8260 && c <= 0x8279;
}
inline constexpr bool IsFullWidthSmall(std::uint16_t c) {
    return c >= 0x8281 && c <= 0x829A;
}

// Position of the next character after the one at `pos`. A lead byte takes the byte after it
// whatever it is; a lead byte that is the last byte steps past the end (callers clamp).
inline constexpr std::size_t NextChar(std::string_view line, std::size_t pos) {
    return pos + (IsLeadByte(static_cast<unsigned char>(line[pos])) ? 2 : 1);
}

// Character value at `pos`: the byte, or lead * 256 + second byte. A lone lead byte at the end
// of the line yields 0 (it forms no character).
// Byte length of the character at `pos`, clamped to the line: a lone lead byte at the end
// takes 1 (the caller decides to drop it).
inline constexpr std::size_t CharLength(std::string_view line, std::size_t pos) {
    return IsLeadByte(static_cast<unsigned char>(line[pos])) && pos + 1 < line.size() ? 2 : 1;
}

// Number of characters in a line; a lead byte that is the last byte is no character.
inline constexpr std::size_t CountCharsIn(std::string_view line) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size(); ++count) {
        if (IsLeadByte(static_cast<unsigned char>(line[i]))) {
            if (i + 1 >= line.size()) break;
            i += 2;
        } else {
            ++i;
        }
    }
    return count;
}

inline constexpr std::uint16_t CharAt(std::string_view line, std::size_t pos) {
    const auto b = static_cast<unsigned char>(line[pos]);
    if (!IsLeadByte(b)) return b;
    if (pos + 1 >= line.size()) return 0;
    return static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(line[pos + 1]));
}

// JIS X 0208 code of a two-byte character, 0 when it has none.
inline constexpr std::uint16_t JisFromSjis(unsigned char lead, unsigned char trail) {
    if (!IsValidPair(lead, trail)) return 0;
    const int r = lead < 0xA0 ? lead - 0x81 : lead - 0xC1;
    int code;
    if (trail >= 0x9F) {
        code = (2 * r + 0x22) * 256 + (trail - 0x7E);
    } else {
        code = (2 * r + 0x21) * 256 + (trail - 0x1F);
        if (trail > 0x7E) code -= 1;
    }
    const int low = code & 0xFF;
    if (code > 0x7E7E || code < 0x2121 || low < 0x21 || low > 0x7E) return 0;
    return static_cast<std::uint16_t>(code);
}
inline constexpr std::uint16_t JisFromSjis(std::uint16_t c) {
    return JisFromSjis(static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c));
}

// Shift-JIS character of a JIS code (row byte h, cell byte l), 0 when it has none.
inline constexpr std::uint16_t SjisFromJis(unsigned char h, unsigned char l) {
    if (h < 0x21 || h > 0x7E || l < 0x21 || l > 0x7E) return 0;
    int trail;
    if (h & 1)
        trail = l <= 0x5F ? l + 0x1F : l + 0x20;
    else
        trail = l + 0x7E;
    int lead = ((h - 0x21) >> 1) + 0x81;
    if (lead > 0x9F) lead += 0x40;
    return static_cast<std::uint16_t>(lead * 256 + trail);
}
inline constexpr std::uint16_t SjisFromJis(std::uint16_t jis) {
    return SjisFromJis(static_cast<unsigned char>(jis >> 8), static_cast<unsigned char>(jis));
}

}  // namespace quillory::sjis
