/*
 * Checks the conversions between text and hex dumps, first on single strings through the codes
 * line functions, then on whole documents through ops, together with character counting and the
 * undo and modified flags. A TestDoc holds the lines and each ops conversion rewrites them in
 * place, so a converter and its inverse are chained on one document and the result is compared
 * with the input. RestoreUndo puts back the earlier text where the next step has to start from it
 * again. Random input comes from a generator with a fixed seed, so a failing round repeats.
 */
#include <random>

#include <gtest/gtest.h>

#include "convert/codes.h"
#include "convert/sjis.h"
#include "tests/convert/convert_fixture.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using namespace quillory::testing;

TEST(CodeText, LineConverters) {
    using Fn = void (*)(std::string_view, std::string&);
    struct Case {
        const char* name;
        Fn fn;
        std::string in, expected;
    };
    // A space between complete pairs is skipped, but inside a pair it counts as a digit: "4 1"
    // gives 0x40, and the 1 left over stays a character. The JIS reader takes four digits across a
    // space, so "41 2422 " is read as 4124, which is 0x9143 in Shift-JIS, and then 22 as a single
    // byte.
    const Case cases[] = {
        {"hex_bytes", codes::CharsToHexLine, "A\x82\xa0", "41 82 A0 "},
        {"hex_ignores_boundaries", codes::CharsToHexLine, "\x82", "82 "},
        {"jis_codes", codes::CharsToJisHexLine, "A\x82\xa0", "41 2422 "},
        {"jis_no_code", codes::CharsToJisHexLine, "\xf0\x40\x0d", "0000 0D "},
        {"jis_lone_lead_dropped", codes::CharsToJisHexLine, "a\x82", "61 "},
        {"jis_malformed_pair_as_bytes", codes::CharsToJisHexLine, "\x82\x20", "82 20 "},
        {"from_hex", codes::HexToCharsLine, "41 82 A0 ", "A\x82\xa0"},
        {"from_hex_no_spaces", codes::HexToCharsLine, "4142", "AB"},
        {"from_hex_odd_digit", codes::HexToCharsLine, "414", "A4"},
        {"from_hex_space_as_digit", codes::HexToCharsLine, "4 1",
         "\x40"
         "1"},
        {"from_hex_zero_dropped", codes::HexToCharsLine, "00 41", "A"},
        {"from_hex_lower_case", codes::HexToCharsLine, "a0ff", "\xa0\xff"},
        {"from_jis", codes::JisHexToCharsLine, "2422 2424 ", "\x82\xa0\x82\xa2"},
        {"from_jis_shifted_pairing", codes::JisHexToCharsLine, "41 2422 ", "\x91\x43\x22"},
        {"from_jis_sjis_kept", codes::JisHexToCharsLine, "82 A0 2422", "\x82\xa0\x82\xa0"},
        {"from_jis_lone_lead_end", codes::JisHexToCharsLine, "82", "\x82"},
        {"from_jis_ascii", codes::JisHexToCharsLine, "41 0D", "A\x0d"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(Convert(c.fn, c.in)), Hex(c.expected)) << c.name;
}

TEST(CodeText, LongLinesAreNotCut) {
    const std::string line(20000, '\x82');
    TestDoc f({line});
    ops::CharsToHex(f.doc);
    ASSERT_EQ(f.lines()[0].size(), 60000u);
    ops::HexToChars(f.doc);
    EXPECT_EQ(f.lines()[0], line);

    // Lines whose worst-case output passes a megabyte take the converters' in-place path.
    std::string big;
    // Four bytes a round, 400,000 in all. In the JIS dump a becomes "61 ", 0x889F becomes "3021 "
    // and 0xB1 becomes "B1 ", hence 3 + 5 + 3 below.
    for (int k = 0; k < 100000; ++k) big += "a\x88\x9f\xb1";
    TestDoc g({big});
    ops::CharsToJisHex(g.doc);
    EXPECT_EQ(g.lines()[0].size(), 100000u * (3 + 5 + 3));
    // Without this the byte dump would be taken from the JIS codes and not from the original line.
    g.doc.RestoreUndo();
    ops::CharsToHex(g.doc);
    EXPECT_EQ(g.lines()[0].size(), 3 * big.size());
    ops::HexToChars(g.doc);
    EXPECT_EQ(g.lines()[0], big);
    ops::SjisToJis(g.doc);
    ops::JisToSjis(g.doc);
    EXPECT_EQ(g.lines()[0], big);
    ops::SjisToEuc(g.doc);
    ops::EucToSjis(g.doc);
    EXPECT_EQ(g.lines()[0], big);
}

TEST(CodeText, RoundTrips) {
    std::mt19937 rng(77);
    for (int round = 0; round < 50; ++round) {
        Lines bytes, kanji;
        for (int k = 0; k < 6; ++k) {
            std::string b, j;
            for (int n = static_cast<int>(rng() % 40); n > 0; --n) {
                // Zero is left out because HexToChars drops 00, so such a byte could not come
                // back.
                b += static_cast<char>(1 + rng() % 255);
                // Row and cell both run from 0x21 to 0x7E. The text has to be purely double-byte:
                // a single byte in the JIS dump would shift the pairing of the digits after it.
                const std::uint16_t c =
                    sjis::SjisFromJis(static_cast<unsigned char>(0x21 + rng() % 94),
                                      static_cast<unsigned char>(0x21 + rng() % 94));
                j += static_cast<char>(c >> 8);
                j += static_cast<char>(c & 0xFF);
            }
            bytes.push_back(b);
            kanji.push_back(j);
        }
        TestDoc fb(bytes);
        ops::CharsToHex(fb.doc);
        ops::HexToChars(fb.doc);
        ASSERT_EQ(Hex(fb.lines()), Hex(bytes));
        TestDoc fk(kanji);
        ops::CharsToJisHex(fk.doc);
        ops::JisHexToChars(fk.doc);
        ASSERT_EQ(Hex(fk.lines()), Hex(kanji));
    }
}

TEST(CountChars, TargetLinesOnly) {
    TestDoc f({"a\x82\xa0\xb1", "a\x82", "", "xyz", "\x88\x9f\x88\x9f"});
    const std::int32_t all = ops::CountChars(f.doc);
    EXPECT_EQ(all, 3 + 1 + 0 + 3 + 2);
    f.doc.SetTarget(f.doc.Target().WithRange(2, 4));
    EXPECT_EQ(ops::CountChars(f.doc), 1 + 3);
    f.doc.SetTarget(f.doc.Target().WithExclusive(1));
    EXPECT_EQ(ops::CountChars(f.doc), 3 + 2);
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_FALSE(f.doc.UndoAvailable());
}

TEST(ConversionFrame, EmptyAndNonTargetLines) {
    TestDoc f({"", "", "\x82\xa0"});
    f.doc.SetTarget(f.doc.Target().WithRange(f.doc.Target().start(), 2));  // only the empty lines
    ops::SjisToEuc(f.doc);
    EXPECT_EQ(f.lines(), (Lines{"", "", "\x82\xa0"}));
    // A conversion counts as a change and can be undone even when it altered no byte.
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_TRUE(f.doc.UndoAvailable());
}

}  // namespace
}  // namespace quillory
