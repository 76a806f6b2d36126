/*
 * Checks ops::ReplaceString and ops::ReplaceRange on Shift_JIS text, by tables of written-out
 * cases and by random lines. The random tests run the same input through ModelReplace and
 * ModelRange, simple byte walks built on Step and MatchAt, and expect equal counts and equal
 * lines. Both models hold the same rule: a match begins on a character boundary but may end inside
 * a character, and text that was put in is not searched again.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

const std::string kFullSpace = "\x81\x40";
// The character 83 81 followed by a plain '@' (40). Its last two bytes equal kFullSpace, so a
// bytewise search would find a full-width space that isn't there.
const std::string kMeAt = "\x83\x81\x40";

// An empty targets entry leaves all lines open to replacement, as counts_over_lines shows; count
// is the total over the lines.
struct ReplaceCase {
    const char* name;
    std::string search, replacement;
    Lines in;
    Targets targets;
    Lines out;
    int count;
};

TEST(Replace, String) {
    // Some literals are cut in two because a hex escape takes every hex digit that follows:
    // "\xa0a" would be read as one escape that is too large. In match_after_character the walk
    // passes 83 81 as one character and then finds both '@', hence 2.
    const std::vector<ReplaceCase> cases = {
        {"not_searched_again", "ab", "b", {"aab"}, {}, {"ab"}, 1},
        {"growing", "a", "aa", {"aaa"}, {}, {"aaaaaa"}, 3},
        {"counts_over_lines", "x", "y", {"xax", "b", "x"}, {}, {"yay", "b", "y"}, 3},
        {"non_overlapping", "aa", "b", {"aaaaa"}, {}, {"bba"}, 2},
        {"deletes", ", ", "", {"a, b, c"}, {}, {"abc"}, 2},
        // Matches begin on characters only, unlike the target-line search.
        {"no_match_inside_character", kFullSpace, "_", {kMeAt}, {}, {kMeAt}, 0},
        {"match_after_character",
         "@",
         "_",
         {kMeAt + "@"},
         {},
         {"\x83\x81"
          "__"},
         2},
        {"case_and_width_matter", "a", "b", {"A\x82\x81"}, {}, {"A\x82\x81"}, 0},
        {"double_byte",
         "\x82\xa0",
         "\x82\xa2",
         {"\x82\xa0"
          "a\x82\xa0"},
         {},
         {"\x82\xa2"
          "a\x82\xa2"},
         2},
        {"non_target_untouched", "a", "b", {"a", "a"}, AllBut(1), {"a", "b"}, 1},
        {"empty_search_replaces_nothing", "", "x", {"abc", ""}, {}, {"abc", ""}, 0},
    };
    for (const auto& c : cases) {
        TestDoc t(c.in);
        c.targets.ApplyTo(t.doc);
        EXPECT_EQ(ops::ReplaceString(t.doc, c.search, c.replacement), c.count) << c.name;
        EXPECT_EQ(t.lines(), c.out) << c.name;
        // This also runs for the cases with a count of 0: a replace that finds nothing still marks
        // the document modified and leaves an undo.
        EXPECT_TRUE(t.doc.IsModified()) << c.name;
        EXPECT_TRUE(t.doc.UndoAvailable()) << c.name;
    }
}

struct RangeCase {
    const char* name;
    std::string start, end, replacement;
    Lines in;
    Lines out;
    int count;
};

TEST(Replace, Range) {
    // The first end after a start closes the range: in "((x))" the range runs from the first "("
    // to the first ")", and the last ")" stays. With no end later on the same line, only the start
    // string is replaced, so "a[bc" becomes "a<bc".
    const std::vector<RangeCase> cases = {
        {"brackets", "[", "]", "", {"a[b]c[d]e"}, {"ace"}, 2},
        {"no_end_replaces_start", "[", "]", "<", {"a[bc"}, {"a<bc"}, 1},
        {"first_end_pairs", "(", ")", "", {"((x))"}, {")"}, 1},
        {"replacement_in_place", "<", ">", "TAG", {"x<b>y</b>z"}, {"xTAGyTAGz"}, 2},
        {"end_before_start_ignored", "[", "]", "", {"]a[b"}, {"]ab"}, 1},
        {"empty_end_is_plain_replace", "ab", "", "X", {"abab"}, {"XX"}, 2},
        {"no_span_across_lines", "[", "]", "", {"a[b", "c]d"}, {"ab", "c]d"}, 1},
        {"end_inside_character_not_found",
         "[",
         kFullSpace,
         "",
         {"[x" + kMeAt + "y"},
         {"x" + kMeAt + "y"},
         1},
        {"empty_start_replaces_nothing", "", "]", "x", {"a]b"}, {"a]b"}, 0},
    };
    for (const auto& c : cases) {
        TestDoc t(c.in);
        EXPECT_EQ(ops::ReplaceRange(t.doc, c.start, c.end, c.replacement), c.count) << c.name;
        EXPECT_EQ(t.lines(), c.out) << c.name;
        EXPECT_TRUE(t.doc.IsModified()) << c.name;
        EXPECT_TRUE(t.doc.UndoAvailable()) << c.name;
    }
}

TEST(Replace, NothingFoundStillUndoable) {
    TestDoc t({"abc"});
    t.doc.SetTarget(t.doc.Target().WithRange(1, t.doc.Target().end()));
    EXPECT_EQ(ops::ReplaceString(t.doc, "zz", "y"), 0);
    EXPECT_EQ(t.doc.UndoAvailable(), 1);
    EXPECT_TRUE(t.doc.IsModified());
    t.doc.RestoreUndo();
    EXPECT_EQ(t.lines(), (Lines{"abc"}));
}

// The reading of the rules, by candidate positions one character apart.
bool IsLead(char c) {
    // Bytes 0xA1 to 0xDF are half-width kana, one byte each, so they fall between the two lead
    // ranges. Without the cast a signed char would fail both comparisons.
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// The length test comes first, so compare never sees a position past the end. An empty s matches
// everywhere, so the models must not be given an empty search string.
bool MatchAt(const std::string& line, std::size_t pos, const std::string& s) {
    return pos + s.size() <= line.size() && line.compare(pos, s.size(), s) == 0;
}
// Gives 2 even for a lead byte that ends the line. The callers stay correct because substr stops
// at the end and their loops test for pos below the size.
std::size_t Step(const std::string& line, std::size_t pos) {
    return IsLead(line[pos]) ? 2 : 1;
}

// Matches are sought in line while the result grows in out, so a replacement is never searched. If
// p ends in a lead byte, the walk goes on from the byte after it: removing "\x83" from 83 81 40
// leaves 81 40, read as a new character.
int ModelReplace(const std::string& line, const std::string& p, const std::string& r,
                 std::string& out) {
    int n = 0;
    out.clear();
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (MatchAt(line, pos, p)) {
            ++n;
            out += r;
            pos += p.size();
        } else {
            out += line.substr(pos, Step(line, pos));
            pos += Step(line, pos);
        }
    }
    return n;
}

int ModelRange(const std::string& line, const std::string& s, const std::string& e,
               const std::string& r, std::string& out) {
    int n = 0;
    out.clear();
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (!MatchAt(line, pos, s)) {
            out += line.substr(pos, Step(line, pos));
            pos += Step(line, pos);
            continue;
        }
        ++n;
        out += r;
        pos += s.size();
        // The search for the end starts right behind the start string and moves by characters. If
        // it finds nothing, pos stays there and the rest of the line is copied or matched as
        // usual; an empty e takes the same path, which makes it a plain replace.
        for (std::size_t q = pos; q < line.size(); q += Step(line, q)) {
            if (!e.empty() && MatchAt(line, q, e)) {
                pos = q + e.size();
                break;
            }
        }
    }
    return n;
}

std::string Needle(RandomSjis& r) {
    // A piece of a dense line, which may begin or end inside a character.
    std::string src;
    while (src.size() < 4) src = r.DenseLine(8);
    const int from = r.Int(0, static_cast<int>(src.size()) - 1);
    // At least one byte is taken, which the models rely on: with an empty search string their pos
    // would not move and the loop would not end.
    return src.substr(from, r.Int(1, 3));
}

TEST(ReplaceProperty, CountsCharacterAlignedMatches) {
    RandomSjis r(5150);
    for (int round = 0; round < 300; ++round) {
        Lines in;
        for (int k = r.Int(1, 5); k > 0; --k) in.push_back(r.DenseLine(30));
        const std::string p = Needle(r);
        // The p + p choice holds the search string twice, so a replace that searched its own
        // output would find more matches and give another count or never finish.
        const std::string rep = r.Int(0, 1) ? p + p : r.DenseLine(2);
        Lines expected;
        int count = 0;
        for (const auto& line : in) {
            std::string out;
            count += ModelReplace(line, p, rep, out);
            expected.push_back(out);
        }
        TestDoc t(in);
        EXPECT_EQ(ops::ReplaceString(t.doc, p, rep), count);
        EXPECT_EQ(t.lines(), expected);
    }
}

TEST(ReplaceProperty, RangeCountsCharacterAlignedStarts) {
    RandomSjis r(6160);
    for (int round = 0; round < 300; ++round) {
        Lines in;
        for (int k = r.Int(1, 5); k > 0; --k) in.push_back(r.DenseLine(30));
        const std::string s = Needle(r);
        // An empty end string comes up when r.Int(0, 4) gives 0, so the plain-replace path is
        // compared with the model too.
        const std::string e = r.Int(0, 4) ? Needle(r) : "";
        const std::string rep = r.DenseLine(2);
        Lines expected;
        int count = 0;
        for (const auto& line : in) {
            std::string out;
            count += ModelRange(line, s, e, rep, out);
            expected.push_back(out);
        }
        TestDoc t(in);
        EXPECT_EQ(ops::ReplaceRange(t.doc, s, e, rep), count);
        EXPECT_EQ(t.lines(), expected);
    }
}

}  // namespace
}  // namespace quillory
