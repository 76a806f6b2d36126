/*
 * Checks the conversion between Shift-JIS and seven-bit or eight-bit JIS with its escape and shift
 * sequences. Two helpers run one line with a fresh JisState, which suits the tables of single-line
 * cases. The document tests go through ops, where the shift state runs on from one target line to
 * the next and the kana method and designation come from the "Jis" section of the profile.
 * Converting there and back has to use the same target lines, because a line may depend on a shift
 * opened in an earlier one.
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
using codes::JisOptions;
using codes::JisState;
using codes::KanaMethod;

// The state is dropped on return, so a shift still open at the end of the line shows up simply as
// a missing return sequence in the result. The defaults are SO/SI for kana and ESC $ B for kanji.
std::string Jis(const std::string& sjis, int method = 0, int designation = 1) {
    JisState st;
    std::string out;
    codes::SjisToJisLine(sjis, out, st, {codes::KanaMethodFromSetting(method), designation});
    return out;
}

std::string Sjis(const std::string& jis) {
    JisState st;
    std::string out;
    codes::JisToSjisLine(jis, out, st);
    return out;
}

TEST(SjisToJis, Table) {
    struct Case {
        const char* name;
        std::string in;
        int method, designation;
        std::string expected;
    };
    const Case cases[] = {
        {"kanji_run_no_return_at_end", "\x82\xa0\x82\xa2\x82\xa4", 0, 1,
         "\x1b$B\x24\x22\x24\x24\x24\x26"},
        {"ascii_around_kanji",
         "a\x82\xa0"
         "b",
         0, 1, "a\x1b$B\x24\x22\x1b(Bb"},
        {"kana_shift_method", "\xb1", 0, 1, "\x0e\x31"},
        {"kana_escape_method", "\xb1", 1, 1, "\x1b(I\x31"},
        {"kana_eight_bit", "\xb1", 2, 1, "\xb1"},
        {"kana_then_ascii_shift",
         "\xb1"
         "a",
         0, 1,
         "\x0e\x31\x0f"
         "a"},
        {"kana_then_ascii_escape",
         "\xb1"
         "a",
         1, 1, "\x1b(I\x31\x1b(Ba"},
        {"kanji_then_kana_no_return", "\x88\x9f\xb1", 0, 1, "\x1b$B\x30\x21\x0e\x31"},
        {"kana_then_kanji_shift", "\xb1\x88\x9f", 0, 1, "\x0e\x31\x0f\x1b$B\x30\x21"},
        {"kana_then_kanji_escape", "\xb1\x88\x9f", 1, 1, "\x1b(I\x31\x1b$B\x30\x21"},
        {"kanji_then_eight_bit_kana", "\x88\x9f\xb1", 2, 1, "\x1b$B\x30\x21\xb1"},
        {"designation_1978", "\x88\x9f", 0, 0, "\x1b$@\x30\x21"},
        {"designation_1990", "\x88\x9f", 0, 2, "\x1b&@\x1b$B\x30\x21"},
        {"designation_0212", "\x88\x9f", 0, 3, "\x1b$(D\x30\x21"},
        {"designation_out_of_range",
         "\x88\x9f"
         "a",
         0, 7, "\x30\x21\x1b(Ba"},
        {"designation_negative", "\x88\x9f", 0, -1, "\x30\x21"},
        {"kana_method_out_of_range_is_escape", "\xb1", 5, 1, "\x1b(I\x31"},
        {"kana_method_negative_is_escape",
         "\xb1"
         "a",
         -3, 1, "\x1b(I\x31\x1b(Ba"},
        {"user_defined_area_unchanged", "\x88\x9f\xf0\x40", 0, 1, "\x1b$B\x30\x21\x1b(B\xf0\x40"},
        {"lone_lead_at_end_returns_and_drops", "\x88\x9f\x82", 0, 1, "\x1b$B\x30\x21\x1b(B"},
        {"malformed_pair_copied", "\x82\x20", 0, 1, "\x82\x20"},
        {"odd_bytes_unchanged", std::string("\x80\xa0\xfd\xff\x0d", 5), 0, 1,
         std::string("\x80\xa0\xfd\xff\x0d", 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Jis(c.in, c.method, c.designation)), Hex(c.expected)) << c.name;
}

TEST(JisToSjis, Table) {
    struct Case {
        const char* name;
        std::string in;
        std::string expected;
    };
    // Bytes that fit no rule are copied, and the shift stays in force. After ESC $ B the unknown
    // ESC $ A gives up its ESC alone; the remaining "$A" is then read as JIS 2441, which is
    // 0x82BF. Raw Shift-JIS pairs pass through in either shift. In kana shift 0x20 becomes 0xA0,
    // but 0x60 has no kana and vanishes. A lead byte takes the byte after it even if that is ESC,
    // so the escape is not recognised.
    const Case cases[] = {
        {"designated_kanji", "\x1b$B\x30\x21\x1b(B", "\x88\x9f"},
        {"every_designation",
         "\x1b$@\x30\x21\x1b&@\x1b$B\x30\x21\x1b$(D\x30\x21\x1b(J"
         "a",
         "\x88\x9f\x88\x9f\x88\x9f"
         "a"},
        {"so_si_kana", "\x0e\x31\x0f", "\xb1"},
        {"escape_kana",
         "\x1b(I\x31\x1b(H"
         "1",
         "\xb1"
         "1"},
        {"kana_space_and_0x60", "\x0e\x20\x60\x31", "\xa0\xb1"},
        {"eight_bit_kana_pass", "\xb1\xdf", "\xb1\xdf"},
        {"unknown_escape_is_bytes", "\x1b$A", "\x1b$A"},
        {"cut_off_escape_at_end", "a\x1b$", "a\x1b$"},
        {"unknown_escape_inside_kanji", "\x1b$B\x1b$A\x30\x21", "\x1b\x82\xbf\x88\x9f"},
        {"kanji_row_without_cell", "\x1b$B\x30", "\x30"},
        {"kanji_bad_cell", "\x1b$B\x30\x0d\x30\x21", "\x30\x0d\x88\x9f"},
        {"sjis_mixed_in_ascii",
         "a\x82\xa0"
         "b",
         "a\x82\xa0"
         "b"},
        {"sjis_mixed_in_kanji_shift", "\x1b$B\x30\x21\x82\xa0\x30\x21", "\x88\x9f\x82\xa0\x88\x9f"},
        {"sjis_mixed_in_kana_shift", "\x0e\x31\x88\x9f\x31", "\xb1\x88\x9f\xb1"},
        {"sjis_lead_takes_escape_byte", "\x82\x1b$B", "\x82\x1b$B"},
        {"lone_lead_at_end_kept", "a\x82", "a\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(Sjis(c.in)), Hex(c.expected)) << c.name;
}

TEST(JisDocument, ShiftStateRunsAcrossTargetLinesOnly) {
    // 漢 / (non-target, kana) / empty / 字 a: the second target continues in kanji shift.
    TestDoc f({"\x8a\xbf", "\xb1", "",
               "\x8e\x9a"
               "a"});
    f.doc.SetTarget(
        f.doc.Target().WithSearch("\xb1").WithExclusive(1));  // exclusive: every line without ｱ
    ops::SjisToJis(f.doc);
    // 漢 is 3441 and leaves the kanji shift open, the empty line writes nothing, and 字 follows as
    // 3B7A with no new escape. The return comes where the ASCII letter needs it.
    const Lines expected = {"\x1b$B\x34\x41", "\xb1", "", "\x3b\x7a\x1b(Ba"};
    EXPECT_EQ(Hex(f.lines()), Hex(expected));
    EXPECT_TRUE(f.doc.IsModified());

    // Reading back: the state of line 1 carries into line 4.
    ops::JisToSjis(f.doc);
    EXPECT_EQ(Hex(f.lines()), Hex(Lines{"\x8a\xbf", "\xb1", "",
                                        "\x8e\x9a"
                                        "a"}));
}

TEST(JisDocument, SettingsReadAtEveryCall) {
    TestDoc f({"\xb1\x88\x9f"});
    ops::SjisToJis(f.doc);  // defaults: SO/SI, ESC $ B
    EXPECT_EQ(Hex(f.lines()[0]), Hex("\x0e\x31\x0f\x1b$B\x30\x21"));
    f.doc.RestoreUndo();
    f.profile.WriteInt("Jis", "Kana", 1);
    f.profile.WriteInt("Jis", "Jis", 0);
    ops::SjisToJis(f.doc);
    EXPECT_EQ(Hex(f.lines()[0]), Hex("\x1b(I\x31\x1b$@\x30\x21"));
    f.doc.RestoreUndo();
    // Both values are out of range: 9 falls back to the escape method for kana, and 4 leaves the
    // kanji codes without a designation, directly behind the kana.
    f.profile.WriteInt("Jis", "Kana", 9);
    f.profile.WriteInt("Jis", "Jis", 4);
    ops::SjisToJis(f.doc);
    EXPECT_EQ(Hex(f.lines()[0]), Hex("\x1b(I\x31\x30\x21"));
}

// Random well-formed text of ASCII (no ESC, SO, SI), half-width kana and characters with JIS
// codes survives Shift-JIS -> JIS -> Shift-JIS under every method and designation, also when
// shifts stay open across lines.
Lines RandomSjisLines(std::mt19937& rng, int count) {
    Lines lines;
    // Of the ten kinds, 0 to 2 give ASCII, 3 and 4 kana, and the other five a double-byte
    // character. A length of 0 makes empty lines part of the mix.
    std::uniform_int_distribution<int> kind(0, 9), len(0, 40);
    for (int k = 0; k < count; ++k) {
        std::string line;
        for (int n = len(rng); n > 0; --n) {
            const int r = kind(rng);
            if (r < 3) {
                unsigned char c;
                // ESC, SO and SI are drawn again because the way back would take them for shift
                // controls and not for text.
                do c = static_cast<unsigned char>(rng() % 0x80);
                while (c == 0 || c == 0x1B || c == 0x0E || c == 0x0F);
                line += static_cast<char>(c);
            } else if (r < 5) {
                // Covers 0xA1 to 0xDF, the half-width kana range.
                line += static_cast<char>(0xA1 + rng() % 63);
            } else {
                line += testing::JisX0208Char(rng);
            }
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(JisDocument, RandomRoundTrips) {
    std::mt19937 rng(20261220);
    for (int method = 0; method <= 2; ++method) {
        for (int designation = 0; designation <= 3; ++designation) {
            for (int round = 0; round < 20; ++round) {
                const Lines original = RandomSjisLines(rng, 8);
                TestDoc f(original);
                f.profile.WriteInt("Jis", "Kana", method);
                f.profile.WriteInt("Jis", "Jis", designation);
                // Intervals of 1, 2 and 3 take turns, so an open shift also has to pass over lines
                // that are not converted.
                f.doc.SetTarget(
                    f.doc.Target().WithInterval(1 + round % 3));  // skipped lines in between
                ops::SjisToJis(f.doc);
                // Method 2 keeps kana as eight-bit bytes, so the check would fail there.
                if (method != 2) {  // target lines are seven-bit now
                    const Lines jis = f.lines();
                    // Stepping by the interval from index 0 visits just the converted lines; the
                    // skipped ones still hold Shift-JIS.
                    for (std::size_t i = 0; i < jis.size(); i += f.doc.Target().interval())
                        for (unsigned char c : jis[i]) ASSERT_LT(c, 0x80) << method << designation;
                }
                ops::JisToSjis(f.doc);
                ASSERT_EQ(Hex(f.lines()), Hex(original)) << method << " " << designation;
            }
        }
    }
}

}  // namespace
}  // namespace quillory
