/*
 * Runs the CP932 codec in both directions: sample strings through ToUtf8 and FromUtf8, bad input
 * through DecodeChar and the replacement paths, and a sweep of two-byte strings through
 * DecodeChar, AppendUtf8 and FromUtf8. What comes back is compared as decoded text and not as
 * bytes, because two codes can stand for one character.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/cp932.h"

namespace quillory::cp932 {
namespace {

TEST(Cp932, DecodesWhatWindowsShows) {
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {"abc", "abc"},
        {"\x82\xa0\x88\x9f", "あ亜"},
        {"\xb1\xde", "ｱﾞ"},
        {"\x5c\x7e", "\\~"},
        {"\x81\x5f\x81\x60", "＼～"},          // full-width backslash, wave dash as CP932 has it
        {"\x87\x40\xed\x40\xfa\x40", "①纊ⅰ"},  // NEC and IBM rows
        {"\x81\x40", "　"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf8(c.bytes), c.utf8) << c.utf8;
        auto back = FromUtf8(c.utf8);
        EXPECT_TRUE(back.unencodable.empty()) << c.utf8;
        // The encoded bytes are decoded again, not compared with c.bytes: a character with two
        // codes may come back under the other one.
        EXPECT_EQ(ToUtf8(back.bytes), c.utf8) << c.utf8;
    }
}

TEST(Cp932, UndecodableBytesAreReportedPerCharacter) {
    struct Case {
        std::string bytes;
        std::vector<std::size_t> lengths;  // byte length of each character; all undecodable
    };
    const std::vector<Case> cases = {
        {"\x80", {1}}, {"\xa0", {1}},     {"\xfd\xfe\xff", {1, 1, 1}},
        {"\x82", {1}}, {"\x85\x40", {2}},  // an unassigned pair
    };
    for (const auto& c : cases) {
        std::size_t pos = 0;
        for (std::size_t expected : c.lengths) {
            std::size_t len = 0;
            // A result of 0 means undecodable, yet len must still be set, or the walk could not
            // advance. FD FE FF takes three steps of one byte, 85 40 one step of two.
            EXPECT_EQ(DecodeChar(c.bytes, pos, &len), 0u);
            EXPECT_EQ(len, expected);
            pos += len;
        }
        EXPECT_EQ(pos, c.bytes.size());
    }
    EXPECT_EQ(ToUtf8("a\x82", U'?'), "a?");
}

TEST(Cp932, UnencodableCharactersBecomeReplacementAndAreListed) {
    // FF is no valid UTF-8, so it is listed as U+FFFD. Five input characters give five bytes,
    // three of them replacements.
    auto r = FromUtf8("a😀bé\xff");
    EXPECT_EQ(r.bytes, "a?b??");
    EXPECT_EQ(r.unencodable, (std::vector<char32_t>{U'😀', U'é', U'\uFFFD'}));
}

TEST(Cp932, EveryDecodableCharacterRoundTrips) {
    int decodable = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            std::string s{static_cast<char>(lead), static_cast<char>(trail)};
            std::size_t len;
            char32_t u = DecodeChar(s, 0, &len);
            if (!u) continue;
            ++decodable;
            std::string utf8;
            AppendUtf8(utf8, u);
            auto r = FromUtf8(utf8);
            ASSERT_TRUE(r.unencodable.empty());
            // Duplicates of the vendor rows encode to one preferred form that decodes alike.
            std::size_t l2;
            EXPECT_EQ(DecodeChar(r.bytes, 0, &l2), u);
        }
    }
    EXPECT_GT(decodable, 7000);
}

}  // namespace
}  // namespace quillory::cp932
