// The correspondence tables the width, case and kana conversions share: full-width forms of
// ASCII, the kana width tables, the voiced kana table, case pairs and kana pairs.
//
// Character values are as in sjis.h: the byte for a one-byte character, lead * 256 + second
// byte for a two-byte one. Lookups that map a character return it unchanged when it has no
// counterpart; the voiced kana lookups return 0 when no row matches.
#pragma once

#include <array>
#include <cstdint>

#include "convert/sjis.h"

namespace quillory::forms {

// ---- character classes (those of the character model) ----
using sjis::IsAsciiDigit;
using sjis::IsAsciiLetter;
using sjis::IsFullWidthCapital;
using sjis::IsFullWidthDigit;
using sjis::IsFullWidthKatakana;
using sjis::IsFullWidthSmall;
using sjis::IsHiragana;

// ---- the tables themselves ----

// Full-width form of each ASCII byte 0x20-0x7E, indexed by byte - 0x20. One-to-one.
extern const std::array<std::uint16_t, 95> kFullWidthForms;
// Full-width form of each half-width katakana byte 0xA1-0xDF, indexed by byte - 0xA1.
extern const std::array<std::uint16_t, 63> kKanaFullForms;

struct VoicedKana {
    std::uint16_t katakana;
    std::uint16_t hiragana;  // 0 for the one row without a hiragana (ヴ)
    unsigned char base;      // half-width kana
    unsigned char mark;      // 0xDE or 0xDF
};
extern const std::array<VoicedKana, 26> kVoicedKana;

// ---- lookups ----

// Full-width form of an ASCII byte 0x20-0x7E or a half-width katakana 0xA1-0xDF.
std::uint16_t FullWidthForm(std::uint16_t c);
// Half-width form of a full-width character: the full-width form table first, then the kana
// width table. Voiced and semi-voiced kana have none (see the voiced kana lookups).
std::uint16_t HalfWidthForm(std::uint16_t c);

// Half-width pair (base * 256 + mark) of a voiced katakana or hiragana, 0 when none.
std::uint16_t HalfPairFromKatakana(std::uint16_t c);
std::uint16_t HalfPairFromHiragana(std::uint16_t c);
// Katakana of a half-width kana followed by a mark, 0 when no row matches both bytes.
std::uint16_t KatakanaFromHalfPair(unsigned char base, unsigned char mark);

// Case pairs: one-byte a-z/A-Z and the full-width Latin, Greek and Cyrillic letters.
std::uint16_t UpperCase(std::uint16_t c);
std::uint16_t LowerCase(std::uint16_t c);

// Kana pairs. ヴ, ヵ and ヶ have no hiragana.
inline constexpr std::uint16_t KatakanaFromHiragana(std::uint16_t c) {
    if (!IsHiragana(c)) return c;
    return static_cast<std::uint16_t>(c + (c >= 0x82DE ? 0xA2 : 0xA1));
}
inline constexpr std::uint16_t HiraganaFromKatakana(std::uint16_t c) {
    if (c < 0x8340 || c > 0x8393 || c == 0x837F) return c;
    return static_cast<std::uint16_t>(c - (c > 0x837F ? 0xA2 : 0xA1));
}

}  // namespace quillory::forms
