/*
 * Follows URL-encoded and separator-laden text from single-line conversion up to whole-document
 * operations. The first two tests call the line converters and the separator search directly; the
 * later ones run the operations that use line breaks to split document lines, and check the text,
 * the moved end of the range and the undo. Expected bytes are mostly compared through Hex, since
 * many are control or double-byte characters.
 */
#include <gtest/gtest.h>

#include "convert/codes.h"
#include "tests/convert/convert_fixture.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using namespace quillory::testing;

TEST(UrlForms, LineConverters) {
    struct Case {
        const char* name;
        bool percent;
        std::string in, expected;
    };
    // A percent sign stays pending until its digits come, even across other characters: in "%&41"
    // the ampersand puts out its CR LF first, and 41 then still decodes to A. A pending sign with
    // no digits after it vanishes, while a lone digit is kept, as "x%4" gives "x4".
    const Case cases[] = {
        {"plus_and_ampersand", true, "a+b&c", "a b\r\nc"},
        {"digits_both_cases", true, "%41%4a%4A", "AJJ"},
        {"sjis_bytes", true, "%82%A0", "\x82\xa0"},
        {"trailing_percent", true, "100%", "100"},
        {"one_digit_at_end", true, "x%4", "x4"},
        {"zero_dropped", true, "a%00b", "ab"},
        {"pending_survives_ampersand", true, "%&41", "\r\nA"},
        {"pending_survives_plus", true, "%+41", " A"},
        {"double_percent", true, "%%41", "A"},
        {"loose_digits", true, "%GG", "\x10"},  // G is 7+9=16: (16*16)%256 | 16
        {"equals_basic", false, "=41=42", "AB"},
        {"equals_trailing", false, "ab=", "ab"},
        {"equals_keeps_amp_plus", false, "a&b+c=41", "a&b+cA"},
        {"equals_percent_ordinary", false, "%41", "%41"},
    };
    for (const auto& c : cases) {
        const std::string got =
            c.percent ? Convert(codes::UrlPercentLine, c.in) : Convert(codes::UrlEqualsLine, c.in);
        EXPECT_EQ(Hex(got), Hex(c.expected)) << c.name;
    }
}

TEST(Separators, CharacterBoundaries) {
    using codes::Separator;
    constexpr auto npos = std::string_view::npos;
    struct Case {
        const char* name;
        std::string line;
        Separator sep;
        std::size_t from, expected;
    };
    // The search steps by character, so a CR right after a lead byte belongs to that character. In
    // 88 9F 82 0D 0D the first two pairs are characters and the free CR is at offset 4. Offsets
    // count from the start of the line even when `from` is not 0.
    const Case cases[] = {
        {"cr", "a\rb", Separator::Cr, 0, 1},
        {"lf", "a\r\nb", Separator::Lf, 0, 2},
        {"crlf_needs_both", "a\rb\r\nc", Separator::CrLf, 0, 3},
        {"crlf_cr_at_end", "a\r", Separator::CrLf, 0, npos},
        {"cr_after_lead_is_second_byte", "\x82\rb\rc", Separator::Cr, 0, 3},
        {"cr_after_two_leads_is_free", "\x88\x9f\r", Separator::Cr, 0, 2},
        {"cr_after_three_leads", "\x88\x9f\x82\r\r", Separator::Cr, 0, 4},
        {"from_skips_earlier", "a\rb\r", Separator::Cr, 2, 3},
        {"none", "abc", Separator::Lf, 0, npos},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codes::FindSeparator(c.line, c.from, c.sep), c.expected) << c.name;
}

struct SplitCase {
    const char* name;
    Lines lines;
    int start, end;
    std::string search;
    int op;  // 0 CR, 1 LF, 2 %-form
    Lines expected;
    int expectedEnd;
};

TEST(Splitting, DocumentOperations) {
    // The end of the range grows by the number of lines added inside it: with range 2..3,
    // "a\rb\rc" turns one line into three, so the end goes from 3 to 5 while the start stays at 2.
    const SplitCase cases[] = {
        {"percent_splits_fields", {"a+b&c"}, 1, 1, "", 2, {"a b", "c"}, 2},
        {"percent_escape_over_ampersand", {"%&41"}, 1, 1, "", 2, {"", "A"}, 2},
        {"percent_decoded_crlf_splits", {"x%0D%0Ay"}, 1, 1, "", 2, {"x", "y"}, 2},
        {"cr_trailing_gives_empty_line", {"a\rb\r"}, 1, 1, "", 0, {"a", "b", ""}, 3},
        {"lf_split_keeps_cr", {"a\r\nb"}, 1, 1, "", 1, {"a\r", "b"}, 2},
        {"cr_split_keeps_lf", {"a\r\nb"}, 1, 1, "", 0, {"a", "\nb"}, 2},
        {"non_target_not_split", {"a\rb", "c\rd"}, 2, 2, "", 0, {"a\rb", "c", "d"}, 3},
        {"end_moves_start_stays", {"x", "a\rb\rc", "y"}, 2, 3, "", 0, {"x", "a", "b", "c", "y"}, 5},
        // Decoding removes the search string from line 1, so the split pass leaves it alone.
        {"search_on_decoded_text", {"%41&B", "%25&x"}, 1, 2, "%", 2, {"A\r\nB", "%", "x"}, 3},
        {"percent_non_target_untouched", {"a&b", "c&d"}, 1, 1, "", 2, {"a", "b", "c&d"}, 2},
    };
    for (const auto& c : cases) {
        TestDoc f(c.lines);
        f.doc.SetTarget(f.doc.Target().WithRange(c.start, c.end).WithSearch(c.search));
        if (c.op == 0) ops::CrToLineBreak(f.doc);
        if (c.op == 1) ops::LfToLineBreak(f.doc);
        if (c.op == 2) ops::UrlPercentToSjis(f.doc);
        EXPECT_EQ(Hex(f.lines()), Hex(c.expected)) << c.name;
        EXPECT_EQ(f.doc.Target().end(), c.expectedEnd) << c.name;
        EXPECT_EQ(f.doc.Target().start(), c.start) << c.name;
        EXPECT_TRUE(f.doc.IsModified()) << c.name;
        // A single undo must bring back both text and range, also for the percent form, which
        // decodes first and splits afterwards.
        f.doc.RestoreUndo();
        EXPECT_EQ(f.lines(), c.lines) << c.name;
        EXPECT_EQ(f.doc.Target().end(), c.end) << c.name;
    }
}

TEST(Splitting, EqualsFormKeepsLineCount) {
    TestDoc f({"=41&=0D=0A+", "b"});
    ops::UrlEqualsToSjis(f.doc);
    // The decoded CR LF stays inside the first line as ordinary bytes: unlike the percent form,
    // this operation has no split pass, so the end remains 2.
    EXPECT_EQ(f.lines(), (Lines{"A&\r\n+", "b"}));
    EXPECT_EQ(f.doc.Target().end(), 2);
}

}  // namespace
}  // namespace quillory
