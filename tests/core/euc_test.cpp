/*
 * Checks conversion between Shift-JIS and EUC-JP, first on single lines of fixed bytes and then on
 * whole documents of random text. The tables settle what becomes of malformed bytes and of
 * characters without a counterpart, which the two directions do not treat alike. The document test
 * converts there and back and expects the same bytes, so its text is drawn only from characters
 * that both codes can hold.
 */
#include <random>

#include <gtest/gtest.h>

#include "convert/codes.h"
#include "convert/sjis.h"
#include "tests/convert/convert_fixture.h"
#include "tests/support/random_sjis.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using namespace quillory::testing;

// A character with no JIS code becomes the marker 80 80, which the other direction leaves in
// place, so it does not survive a round trip. The literals are split before the letter a because a
// hex escape would take it as one more digit.
TEST(SjisToEuc, Table) {
    struct Case {
        const char* name;
        std::string in, expected;
    };
    const Case cases[] = {
        {"hiragana", "\x82\xa0", "\xa4\xa2"},
        {"kanji", "\x88\x9f", "\xb0\xa1"},
        {"half_width_kana", "\xb1\xdf", "\x8e\xb1\x8e\xdf"},
        {"ascii_and_odd_bytes", std::string("a\x80\xa0\xfd\xfe\xff\x0d", 7),
         std::string("a\x80\xa0\xfd\xfe\xff\x0d", 7)},
        {"user_defined_area",
         "\xf0\x40"
         "a",
         "\x80\x80"
         "a"},
        {"vendor_row", "\xfa\x40", "\x80\x80"},
        {"malformed_pair_copied", "\x82\x20", "\x82\x20"},
        {"lone_lead_at_end_dropped", "a\x82", "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Convert(codes::SjisToEucLine, c.in)), Hex(c.expected)) << c.name;
}

// B0 41 is read as JIS 30 41, the top bits dropped, and so gives 88 BF. A Shift-JIS lead byte
// below A1 takes the next byte along unchanged: were 88 kept alone, 9F would take A4 with it and
// break up the pair A4 A2.
TEST(EucToSjis, Table) {
    struct Case {
        const char* name;
        std::string in, expected;
    };
    const Case cases[] = {
        {"hiragana", "\xa4\xa2", "\x82\xa0"},
        {"half_width_kana", "\x8e\xb1", "\xb1"},
        {"second_byte_top_bit_not_tested", "\xb0\x41", "\x88\xbf"},
        {"lone_ss2_at_end_dropped", "a\x8e", "a"},
        {"ss2_takes_any_byte", "\x8e\x41", "A"},
        {"no_jis_code_marker_stays", "\x80\x80", "\x80\x80"},
        {"non_lead_high_bytes_alone", "\xa0\xfd\xff", "\xa0\xfd\xff"},
        {"eu_first_byte_bad_second", "\xa4\x0d", "\xa4\x0d"},
        {"sjis_mixed_in_kept_whole", "\x82\xa0\xa4\xa2", "\x82\xa0\x82\xa0"},
        {"sjis_lead_eats_next", "\x88\x9f\xa4\xa2", "\x88\x9f\x82\xa0"},
        {"sjis_lead_at_end_kept", "a\x82", "a\x82"},
        {"ss3_kept_as_three_bytes", "\x8f\xb0\xa1\xa4\xa2", "\x8f\xb0\xa1\x82\xa0"},
        {"ss3_cut_off_at_end", "\x8f\xb0", "\x8f\xb0"},
        {"ss3_alone_at_end", "a\x8f", "a\x8f"},
        {"ss3_with_ascii_after",
         "\x8f"
         "ab",
         "\x8f"
         "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Convert(codes::EucToSjisLine, c.in)), Hex(c.expected)) << c.name;
}

TEST(EucDocument, RandomRoundTripAcrossTargetLines) {
    std::mt19937 rng(4242);
    for (int round = 0; round < 50; ++round) {
        Lines original;
        for (int k = 0; k < 10; ++k) {
            std::string line;
            // Short lines and lines of several 64-byte blocks.
            for (int n = static_cast<int>(rng() % (k % 3 == 0 ? 300 : 30)); n > 0; --n) {
                // Three draws in ten give a byte from 01 to 7F, so no NUL, two give half-width
                // katakana from A1 to DF, and five give a two-byte character.
                const int r = static_cast<int>(rng() % 10);
                if (r < 3) {
                    line += static_cast<char>(1 + rng() % 0x7F);
                } else if (r < 5) {
                    line += static_cast<char>(0xA1 + rng() % 63);
                } else {
                    line += testing::JisX0208Char(rng);
                }
            }
            original.push_back(line);
        }
        TestDoc f(original);
        f.doc.SetTarget(f.doc.Target().WithInterval(1 + round % 4));
        ops::SjisToEuc(f.doc);
        const Lines euc = f.lines();
        for (std::size_t i = 0; i < euc.size(); ++i) {
            if (i % f.doc.Target().interval() != 0) {
                EXPECT_EQ(euc[i], original[i]);  // not a target: untouched
                continue;
            }
            // EUC holds no Shift-JIS lead byte outside its pairs' first bytes 0xA1-0xFE and 0x8E.
            for (std::size_t k = 0; k < euc[i].size(); ++k) {
                const auto b = static_cast<unsigned char>(euc[i][k]);
                if (b < 0x80) continue;
                ASSERT_TRUE(b == 0x8E || (b >= 0xA1 && b <= 0xFE)) << Hex(euc[i]);
                // Steps over the second byte, so the loop goes on at the next character.
                ++k;
            }
        }
        ops::EucToSjis(f.doc);
        ASSERT_EQ(Hex(f.lines()), Hex(original));
        // Undo goes back one operation, to the EUC lines and not to the original text.
        f.doc.RestoreUndo();
        EXPECT_EQ(f.lines(), euc);
    }
}

}  // namespace
}  // namespace quillory
