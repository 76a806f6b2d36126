#include <random>

#include <gtest/gtest.h>

#include "convert/code_tables.h"
#include "convert/sjis.h"

namespace quillory::sjis {
namespace {

// Every valid two-byte character: lead bytes up to 0xEF have a JIS code that maps straight
// back; from 0xF0 there is none. Every JIS code maps to a valid character and back.
TEST(JisArithmetic, EveryTwoByteCharacter) {
    int withCode = 0;
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = 0; trail < 256; ++trail) {
            const auto l = static_cast<unsigned char>(lead), t = static_cast<unsigned char>(trail);
            const std::uint16_t j = JisFromSjis(l, t);
            if (!IsValidPair(l, t) || lead >= 0xF0) {
                EXPECT_EQ(j, 0) << std::hex << lead << " " << trail;
                continue;
            }
            ASSERT_NE(j, 0) << std::hex << lead << " " << trail;
            EXPECT_GE(j >> 8, 0x21);
            EXPECT_LE(j >> 8, 0x7E);
            EXPECT_GE(j & 0xFF, 0x21);
            EXPECT_LE(j & 0xFF, 0x7E);
            EXPECT_EQ(SjisFromJis(j), lead * 256 + trail) << std::hex << lead << " " << trail;
            ++withCode;
        }
    }
    EXPECT_EQ(withCode, 94 * 94);
    for (int h = 0; h < 256; ++h) {
        for (int l = 0; l < 256; ++l) {
            const std::uint16_t c =
                SjisFromJis(static_cast<unsigned char>(h), static_cast<unsigned char>(l));
            const bool inRange = h >= 0x21 && h <= 0x7E && l >= 0x21 && l <= 0x7E;
            if (!inRange) {
                EXPECT_EQ(c, 0);
                continue;
            }
            ASSERT_TRUE(IsValidChar(c)) << std::hex << h << " " << l;
            EXPECT_EQ(JisFromSjis(c), h * 256 + l);
        }
    }
}

TEST(JisArithmetic, KnownCodes) {
    EXPECT_EQ(JisFromSjis(0x889F), 0x3021);  // 亜
    EXPECT_EQ(SjisFromJis(0x2422), 0x82A0);  // あ
    EXPECT_EQ(JisFromSjis(0x8140), 0x2121);  // the full-width space
    EXPECT_EQ(JisFromSjis(0xEAA4), 0x7426);  // 熙, the last JIS X 0208 kanji
    EXPECT_EQ(JisFromSjis(0xF040), 0);       // user-defined area
    EXPECT_EQ(JisFromSjis(0xFA40), 0);       // vendor extension row
    EXPECT_EQ(JisFromSjis(0x8720), 0);       // second byte no trail byte
}

TEST(CharacterModel, StepAndCount) {
    struct Case {
        std::string line;
        std::size_t chars;
    };
    const Case cases[] = {
        {"a\x82\xa0\xb1", 3},  // a, あ, ｱ
        {"a\x82", 1},          // a lone lead byte at the end is no character
        {"\x82", 0},
        {"\x82\x0d\x0a", 2},  // the lead byte takes whatever follows it
        {"\xa0\x80\xfd\xff", 4},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CountCharsIn(c.line), c.chars) << c.line;

    const std::string_view line(
        "\x88\x9f"
        "a\x82",
        4);
    EXPECT_EQ(NextChar(line, 0), 2u);
    EXPECT_EQ(NextChar(line, 2), 3u);
    EXPECT_EQ(CharAt(line, 0), 0x889F);
    EXPECT_EQ(CharAt(line, 2), 'a');
    EXPECT_EQ(CharAt(line, 3), 0);  // lone lead byte
    EXPECT_EQ(CharLength(line, 0), 2u);
    EXPECT_EQ(CharLength(line, 3), 1u);
}

TEST(CharacterModel, Classes) {
    // Each class at its edges and just outside them.
    EXPECT_TRUE(IsAsciiLetter('A') && IsAsciiLetter('z') && !IsAsciiLetter('@') &&
                !IsAsciiLetter('['));
    EXPECT_TRUE(IsAsciiDigit('0') && IsAsciiDigit('9') && !IsAsciiDigit('/'));
    EXPECT_TRUE(IsHiragana(0x829F) && IsHiragana(0x82F1) && !IsHiragana(0x82F2));
    EXPECT_TRUE(IsFullWidthKatakana(0x8340) && IsFullWidthKatakana(0x8396));
    EXPECT_FALSE(IsFullWidthKatakana(0x837F) || IsFullWidthKatakana(0x8397));
    EXPECT_TRUE(IsFullWidthDigit(0x824F) && IsFullWidthDigit(0x8258) && !IsFullWidthDigit(0x8259));
    EXPECT_TRUE(IsFullWidthCapital(0x8260) && IsFullWidthCapital(0x8279));
    EXPECT_TRUE(IsFullWidthSmall(0x8281) && IsFullWidthSmall(0x829A) && !IsFullWidthSmall(0x8280));
    int lead = 0, kana = 0;
    for (int b = 0; b < 256; ++b) {
        lead += IsLeadByte(static_cast<unsigned char>(b));
        kana += IsHalfWidthKana(static_cast<unsigned char>(b));
        EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(b)) &&
                     IsHalfWidthKana(static_cast<unsigned char>(b)));
    }
    EXPECT_EQ(lead, 60);
    EXPECT_EQ(kana, 63);
    EXPECT_FALSE(IsTrailByte(0x0D) || IsTrailByte(0x0A) || IsTrailByte(0x7F) || IsTrailByte(0xFD));
}

}  // namespace
}  // namespace quillory::sjis

namespace quillory::codes::detail {
namespace {

// The block-wise character finder against the character step, on random lead-byte patterns
// (dense ones too, where runs of lead-class bytes are long).
TEST(BlockMasks, PairStartsMatchTheCharacterStep) {
    std::mt19937_64 rng(64);
    for (int round = 0; round < 20000; ++round) {
        std::uint64_t lead = rng();
        if (round % 3 == 0) lead |= rng();
        if (round % 5 == 0) lead = ~std::uint64_t{0} << (rng() % 64);
        std::uint64_t expected = 0;
        for (int k = 0; k < 64;) {
            if (lead >> k & 1) {
                expected |= std::uint64_t{1} << k;
                k += 2;
            } else {
                ++k;
            }
        }
        ASSERT_EQ(PairStarts(lead), expected) << std::hex << lead;
    }
}

TEST(BlockMasks, ByteClasses) {
    unsigned char block[64];
    for (int base = 0; base < 256; base += 64) {
        for (int k = 0; k < 64; ++k) block[k] = static_cast<unsigned char>(base + k);
        std::uint64_t lead = 0, kana = 0, range = 0;
        for (int k = 0; k < 64; ++k) {
            if (sjis::IsLeadByte(block[k])) lead |= std::uint64_t{1} << k;
            if (sjis::IsHalfWidthKana(block[k])) kana |= std::uint64_t{1} << k;
            if (block[k] >= 0x40 && block[k] <= 0x7E) range |= std::uint64_t{1} << k;
        }
        EXPECT_EQ(MaskLead64(block), lead) << base;
        EXPECT_EQ(MaskRange64(block, 0xA1, 0xDF), kana) << base;
        EXPECT_EQ(MaskRange64(block, 0x40, 0x7E), range) << base;
    }
}

TEST(BlockMasks, SjisOfJisMatchesTheArithmetic) {
    for (int h = 0; h < 256; ++h)
        for (int l = 0; l < 256; ++l)
            ASSERT_EQ(
                SjisOfJis(static_cast<unsigned char>(h), static_cast<unsigned char>(l)),
                sjis::SjisFromJis(static_cast<unsigned char>(h), static_cast<unsigned char>(l)));
}

}  // namespace
}  // namespace quillory::codes::detail
