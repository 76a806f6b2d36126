/*
 * Runs the width operations on lines of Shift-JIS text, where a width counts bytes and a two-byte
 * character therefore takes two columns. The table tests hand their rows to RunCases, which builds
 * a document, applies the target conditions, runs one operation and compares the lines, the target
 * range and the modified and undo state. The property tests wrap or join random lines and check
 * rules that must hold for whatever pieces come out.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/format.h"
#include "tests/core/targets.h"
#include "tests/support/random_sjis.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using testing::AllBut;
using testing::Lines;
using testing::RandomSjis;
using testing::Targets;
using testing::TestDoc;

// Shift-JIS bytes are spelled as escapes, so they do not depend on the encoding of this source.
// Each of these strings is one character of two bytes.
const std::string A = "\x82\xa0";  // hiragana a
const std::string I = "\x82\xa2";  // i
const std::string U = "\x82\xa4";  // u
const std::string E = "\x82\xa6";  // e
const std::string kFullSpace = "\x81\x40";

struct WidthCase {
    const char* name;
    int columns;
    Lines in;
    Targets targets;
    Lines out;
    // RunCases reads 0 as the target end from before the operation. With a range set this differs
    // from the line count: non_target in Indent has two lines and keeps its end at 1.
    int endAfter;  // 0: the number of input lines (unchanged)
};

void RunCases(const std::vector<WidthCase>& cases, void (*op)(Document&, int)) {
    for (const auto& c : cases) {
        TestDoc t(c.in);
        c.targets.ApplyTo(t.doc);
        // Both bounds are read after the conditions are applied and before the operation runs,
        // since a wrap moves the end.
        const int start = t.doc.Target().start();
        const int end = t.doc.Target().end();
        op(t.doc, c.columns);
        EXPECT_EQ(t.lines(), c.out) << c.name;
        EXPECT_EQ(t.doc.Target().end(), c.endAfter == 0 ? end : c.endAfter) << c.name;
        EXPECT_EQ(t.doc.Target().start(), start) << c.name;
        // Expected of rows whose lines stay equal too, such as a width of 0.
        EXPECT_TRUE(t.doc.IsModified()) << c.name;
        EXPECT_TRUE(t.doc.UndoAvailable()) << c.name;
    }
}

TEST(Width, LeadByteAt) {
    const std::string s = "a" + A + "\x81\x81" + "b";  // a, あ, a pair whose second byte is 0x81
    // The bytes are 61 82 A0 81 81 62. Index 4 holds 0x81 like index 3 but must give 0, because it
    // ends the pair begun at 3; the byte's value alone cannot decide it.
    const int expected[] = {0, 1, 0, 1, 0, 0};
    for (std::size_t i = 0; i < s.size(); ++i)
        EXPECT_EQ(format::LeadByteAt(s, i), expected[i]) << i;
    // Past the last byte the answer is -1, distinct from the 0 of a byte that is no lead byte.
    EXPECT_EQ(format::LeadByteAt(s, s.size()), -1);
    EXPECT_EQ(format::LeadByteAt("", 0), -1);
    // Single-byte and full-width spaces count in one run, which ends at the x; the blank after it
    // is not taken.
    EXPECT_EQ(format::LeadingBlanks(kFullSpace + "  " + kFullSpace + "x "),
              kFullSpace + "  " + kFullSpace);
    // A tab is no blank here, so the run ends before the space is reached.
    EXPECT_EQ(format::LeadingBlanks("\t x"), "");
}

// Short lines are filled with spaces up to the width, but a line cut before a two-byte character
// is not. At width 5 the cut in "abcd" + A would fall between the bytes of A, so all of A goes and
// four bytes remain. At width 3 "a" + A fits exactly and is kept.
TEST(Width, Cut) {
    RunCases(
        {
            {"longer", 5, {"abcdefg"}, {}, {"abcde"}, 0},
            {"shorter_filled", 5, {"ab", ""}, {}, {"ab   ", "     "}, 0},
            {"exact", 5, {"abcde"}, {}, {"abcde"}, 0},
            {"not_filled_after_character", 5, {"abcd" + A}, {}, {"abcd"}, 0},
            {"second_byte_at_edge", 3, {"a" + A + "b"}, {}, {"a" + A}, 0},
            {"one_before_character", 1, {A + "b"}, {}, {""}, 0},
            {"non_target", 2, {"abc", "abc"}, {2, 2}, {"abc", "ab"}, 0},
            // Degenerate: below 1 leaves the lines as they are.
            {"below_one_unchanged", 0, {"abc", ""}, {}, {"abc", ""}, 0},
        },
        &ops::Cut);
}

// An empty line gets no indentation, and a count of zero or less leaves the text alone.
TEST(Width, Indent) {
    RunCases(
        {
            {"four", 4, {"abc", ""}, {}, {"    abc", ""}, 0},
            {"zero", 0, {"abc"}, {}, {"abc"}, 0},
            {"negative", -3, {"abc"}, {}, {"abc"}, 0},
            {"non_target", 1, {"a", "b"}, {1, 1}, {" a", "b"}, 0},
        },
        &ops::Indent);
}

// With width 4, "abc" + A + I + U has one byte of room after "abc", too little for A, so the first
// piece is 3 bytes long. The target end grows by the number of lines added: in
// end_moves_with_range one line becomes three and the end goes from 1 to 3.
TEST(Width, Wrap) {
    RunCases(
        {
            {"plain", 4, {"abcdefghij"}, {}, {"abcd", "efgh", "ij"}, 3},
            {"characters_kept_whole", 4, {"abc" + A + I + U}, {}, {"abc", A + I, U}, 3},
            {"exact_and_empty", 3, {"abc", ""}, {}, {"abc", ""}, 0},
            {"lines_below_move",
             4,
             {"x", "abcdefghij", "y"},
             {},
             {"x", "abcd", "efgh", "ij", "y"},
             5},
            {"end_moves_with_range",
             4,
             {"abcdefghij", "abcdefghij"},
             {1, 1},
             {"abcd", "efgh", "ij", "abcdefghij"},
             3},
            // The counter moves the end line also for wrapped lines outside the range.
            {"exclusive_outside", 2, {"abcd", "xyzw"}, AllBut(1), {"abcd", "xy", "zw"}, 2},
            {"lone_first_byte_at_end", 2, {"abcd\x82"}, {}, {"ab", "cd", "\x82"}, 3},
            // Degenerate: a room of 1 before a two-byte character takes the whole character.
            {"width_one", 1, {"a" + A + "b"}, {}, {"a", A, "b"}, 3},
            // Degenerate: below 1 leaves the lines as they are.
            {"below_one_unchanged", 0, {"abc", A}, {}, {"abc", A}, 0},
        },
        &ops::Wrap);
}

// The width includes the repeated indentation. At width 10 two spaces leave 8 bytes for text, so
// 20 letters give pieces of 8, 8 and 4. At width 5 they leave 3 bytes, room for one two-byte
// character. In no_room_unchanged the second line is still wrapped, which moves the end from 2 to
// 3.
TEST(Width, IndentWrap) {
    RunCases(
        {
            {"two_spaces",
             10,
             {"  " + std::string("abcdefghijklmnopqrst")},
             {},
             {"  abcdefgh", "  ijklmnop", "  qrst"},
             3},
            {"short_unchanged", 10, {"  abc", "abcdefghij"}, {}, {"  abc", "abcdefghij"}, 0},
            {"full_width_indent",
             6,
             {kFullSpace + "abcdefghijkl"},
             {},
             {kFullSpace + "abcd", kFullSpace + "efgh", kFullSpace + "ijkl"},
             3},
            {"no_indent", 4, {"abcdefghij"}, {}, {"abcd", "efgh", "ij"}, 3},
            {"characters_kept_whole",
             5,
             {"  " + A + I + U + E},
             {},
             {"  " + A, "  " + I, "  " + U, "  " + E},
             4},
            {"non_target",
             4,
             {"  abcdef", "  abcdef"},
             {2, 2},
             {"  abcdef", "  ab", "  cd", "  ef"},
             4},
            // Degenerate: an indentation that fills the width leaves the line as it is.
            {"no_room_unchanged",
             4,
             {"    abcdefgh", "abcdef"},
             {},
             {"    abcdefgh", "abcd", "ef"},
             3},
        },
        &ops::IndentWrap);
}

// Pieces of a wrapped line: none ends inside a character, each fits the width and is as long as
// the width allows, and together they give the line back.
TEST(WidthProperty, WrapKeepsCharactersAndFits) {
    RandomSjis r(20261220);
    for (int round = 0; round < 400; ++round) {
        const std::string line = r.Line(60);
        // The width starts at 2, as at width 1 a two-byte character is kept whole and would break
        // the length check below.
        const int w = r.Int(2, 24);
        TestDoc t({line});
        ops::Wrap(t.doc, w);
        const Lines pieces = t.lines();
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(t.doc.Target().end(), static_cast<int>(pieces.size()));
        const auto starts = testing::CharStarts(line);
        std::string joined;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const std::string& p = pieces[k];
            EXPECT_LE(p.size(), static_cast<std::size_t>(w)) << line;
            joined += p;
            // Stops the test before starts is indexed beyond the line, should the pieces hold too
            // many bytes.
            ASSERT_LE(joined.size(), line.size());
            EXPECT_TRUE(starts[joined.size()]) << "split inside a character: " << line;
            if (k + 1 < pieces.size()) {
                // Shorter than the width only when the next character would not fit.
                const bool full = p.size() == static_cast<std::size_t>(w);
                // A piece may be one byte short only if the next character needs two. For "abc" +
                // A at width 4 the joined length is 3 and byte 4 is the second byte of A, so no
                // character starts there.
                const bool stoppedBeforePair =
                    p.size() + 1 == static_cast<std::size_t>(w) && !starts[joined.size() + 1];
                EXPECT_TRUE(full || stoppedBeforePair) << line;
            } else {
                // An empty last piece is right only for an empty line.
                EXPECT_FALSE(p.empty() && line.size() > 0);
            }
        }
        EXPECT_EQ(joined, line);
    }
}

TEST(WidthProperty, IndentWrapRepeatsIndentationWithinWidth) {
    RandomSjis r(7);
    for (int round = 0; round < 400; ++round) {
        std::string indent;
        for (int k = r.Int(0, 3); k > 0; --k) indent += r.Int(0, 1) ? " " : kFullSpace;
        // Blanks at the front of the body are erased, or they would lengthen the indentation
        // beyond the string that the checks below compare with.
        std::string body = r.Line(50);
        while (!body.empty() && format::LeadingBlankLength(body) > 0) body.erase(0, 1);
        const std::string line = indent + body;
        // At least 2 bytes remain beside the indentation, so any character fits and the line is
        // never left whole for lack of room.
        const int w = static_cast<int>(indent.size()) + r.Int(2, 20);
        TestDoc t({line});
        ops::IndentWrap(t.doc, w);
        const Lines out = t.lines();
        std::string joined = out[0];
        for (std::size_t k = 0; k < out.size(); ++k) {
            EXPECT_LE(out[k].size(), static_cast<std::size_t>(w)) << line;
            // The first piece carries the line's own indentation, which joined already holds; from
            // the later ones it is stripped before joining.
            if (k == 0) continue;
            ASSERT_EQ(out[k].compare(0, indent.size(), indent), 0) << line;
            EXPECT_GT(out[k].size(), indent.size()) << line;
            joined += out[k].substr(indent.size());
        }
        EXPECT_EQ(joined, line);
        EXPECT_EQ(t.doc.Target().end(), static_cast<int>(out.size()));
    }
}

// Joining the pieces of a single-byte paragraph and wrapping it again gives the pieces back.
TEST(WidthProperty, JoinThenWrapGivesPiecesBack) {
    RandomSjis r(99);
    for (int round = 0; round < 200; ++round) {
        const int w = r.Int(1, 30);
        Lines pieces(r.Int(1, 8));
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            // All pieces but the last are filled to the width, so the second wrap must split at
            // the same places. The last has at least one byte, since an empty piece would leave no
            // trace in the joined line.
            const int n = k + 1 < pieces.size() ? w : r.Int(1, w);
            for (int j = 0; j < n; ++j) pieces[k] += static_cast<char>(r.Int(0x21, 0x7E));
        }
        TestDoc t(pieces);
        ops::JoinLines(t.doc);
        ASSERT_EQ(t.doc.GetLineCount(), 1u);
        ops::Wrap(t.doc, w);
        EXPECT_EQ(t.lines(), pieces);
        EXPECT_EQ(t.doc.Target().end(), static_cast<int>(pieces.size()));
    }
}

}  // namespace
}  // namespace quillory
