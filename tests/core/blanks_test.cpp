#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/format.h"
#include "tests/core/targets.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using testing::AllBut;
using testing::Lines;
using testing::Targets;
using testing::TestDoc;

const std::string kFullSpace = "\x81\x40";
const std::string kMeAt = "\x83\x81\x40";  // katakana me, then an at sign

struct ListCase {
    const char* name;
    Lines in;
    Targets targets;
    Lines out;
    int endAfter;
};

void RunCases(const std::vector<ListCase>& cases, void (*op)(Document&)) {
    for (const auto& c : cases) {
        TestDoc t(c.in);
        c.targets.ApplyTo(t.doc);
        const int start = t.doc.Target().start();
        op(t.doc);
        EXPECT_EQ(t.lines(), c.out) << c.name;
        EXPECT_EQ(t.doc.Target().end(), c.endAfter) << c.name;
        EXPECT_EQ(t.doc.Target().start(), start) << c.name;
    }
}

TEST(BlankLines, BlankLineTest) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},           {"  ", true},    {kFullSpace + " " + kFullSpace, true},
        {"\t", false},        {"\x81", false},  // a first byte alone at the end
        {" \x81\x41", false},                   // another two-byte character after 0x81
        {kMeAt, false},                         // 0x81 0x40 inside, but 0x81 is a second byte
        {" a ", false},
    };
    for (const auto& [line, blank] : cases) EXPECT_EQ(format::IsBlankLine(line), blank) << line;
}

TEST(BlankLines, Delete) {
    RunCases(
        {
            {"blanks_go_tab_stays",
             {"a", "  " + kFullSpace, "\t", "", "b"},
             {},
             {"a", "\t", "b"},
             3},
            {"me_at_is_no_blank", {kMeAt, "\x81"}, {}, {kMeAt, "\x81"}, 2},
            {"outside_range_kept", {"", "a", "", ""}, {2, 3}, {"", "a", ""}, 2},
            // The end line moves by the number dropped, wherever they were.
            {"exclusive_drops_before_range", {"", "a", "", "b"}, AllBut(2), {"a", "b"}, 0},
            {"empty_document", {}, {}, {}, -0},
        },
        &ops::DeleteBlankLines);
}

TEST(BlankLines, Collapse) {
    RunCases(
        {
            {"run_of_three", {"a", "", "  ", "", "b"}, {}, {"a", "", "b"}, 3},
            {"kept_line_emptied", {"a", "  ", kFullSpace, "b"}, {}, {"a", "", "b"}, 3},
            {"two_runs", {"", "", "a", " ", " ", "b", ""}, {}, {"", "a", "", "b", ""}, 5},
            // A non-target line does not end the run: the second blank target is dropped.
            {"non_target_inside_run", {"", "x", "", "y"}, AllBut(2), {"", "x", "y"}, 1},
            // A non-target blank line neither counts nor changes.
            {"non_target_blank", {"a", " ", " ", "b"}, {3, 4}, {"a", " ", "", "b"}, 4},
        },
        &ops::CollapseBlankLines);
}

TEST(BlankLines, ClearBlankOnly) {
    RunCases(
        {
            {"blanks_cleared",
             {"  ", kFullSpace + " ", "a ", "", "\t "},
             {},
             {"", "", "a ", "", "\t "},
             5},
            {"non_target_kept", {"  ", "  "}, {2, 2}, {"  ", ""}, 2},
        },
        &ops::ClearBlankOnlyLines);
}

TEST(BlankLines, TrimLeading) {
    RunCases(
        {
            {"mixed_blanks",
             {kFullSpace + " text", "   ", " \x81", "\t a", kMeAt + "x", "a  "},
             {},
             {"text", "", "\x81", "\t a", kMeAt + "x", "a  "},
             6},
            {"non_target_kept", {" a", " b"}, {1, 1}, {"a", " b"}, 1},
        },
        &ops::TrimLeadingBlanks);
}

TEST(BlankLines, TrimTrailing) {
    RunCases(
        {
            {"me_at_kept", {"ab" + kMeAt}, {}, {"ab" + kMeAt}, 1},
            {"full_then_half", {"text" + kFullSpace + " "}, {}, {"text"}, 1},
            {"alternating", {"x " + kFullSpace + " " + kFullSpace}, {}, {"x"}, 1},
            {"blanks_only", {kFullSpace + kFullSpace + " "}, {}, {""}, 1},
            {"tab_stops", {"ab\t "}, {}, {"ab\t"}, 1},
            {"lone_first_byte", {"a\x81"}, {}, {"a\x81"}, 1},
            // 0x81 as the second byte of a character: the 0x40 after it is an at sign.
            {"second_byte_0x81", {"\x81\x81\x40"}, {}, {"\x81\x81\x40"}, 1},
            {"other_pair_ending_0x40", {"a\x83\x40"}, {}, {"a\x83\x40"}, 1},  // small a
            {"me_at_then_space", {kMeAt + " "}, {}, {kMeAt}, 1},
            {"full_space_after_me_at", {kMeAt + kFullSpace}, {}, {kMeAt}, 1},
            // A space byte is removed even as the second byte of a broken pair.
            {"broken_pair", {"a\x82 "}, {}, {"a\x82"}, 1},
            {"non_target_kept", {"a ", "b "}, {2, 2}, {"a ", "b"}, 2},
        },
        &ops::TrimTrailingBlanks);
}

TEST(BlankLines, DeleteTargetLines) {
    RunCases(
        {
            {"all", {"a", "b"}, {}, {}, 0},
            {"middle_end_clamped", {"a", "b", "c", "d"}, {2, 3}, {"a", "d"}, 2},
            {"end_below_count_kept", {"a", "b", "c", "d"}, {1, 1}, {"b", "c", "d"}, 1},
            {"interval_and_far_end", {"a", "b", "c", "d", "e"}, {1, 10, 2}, {"b", "d"}, 2},
        },
        &ops::DeleteTargetLines);
}

TEST(BlankLines, Join) {
    RunCases(
        {
            {"paragraphs", {"a", "b", "", "c", "d"}, {}, {"ab", "", "cd"}, 1},
            {"two_empty", {"a", "", "", "b"}, {}, {"a", "", "b"}, 1},
            {"non_target_receives_next", {"a", "x", "b"}, AllBut(2), {"a", "xb"}, 2},
            {"first_target_empty", {"", "a", "b"}, {}, {"ab"}, 1},
            {"double_byte_no_separator", {"\x82\xa0", "\x82\xa2"}, {}, {"\x82\xa0\x82\xa2"}, 1},
            {"inside_range", {"p", "a", "b", "q"}, {2, 3}, {"p", "ab", "q"}, 2},
            {"non_target_first", {"x", "a", "b"}, AllBut(1), {"x", "ab"}, 1},
            {"trailing_empty_target", {"a", "b", ""}, {}, {"ab", ""}, 1},
            {"empty_document", {}, {}, {}, 1},
        },
        &ops::JoinLines);
}

TEST(BlankLines, JoinAsksPredicateOfOldList) {
    // Targets are the lines holding "a"; the joined line "a1a2" is not asked about again, and
    // the non-target line b takes the next target line.
    TestDoc t({"a1", "a2", "b", "a3"});
    t.doc.SetTarget(t.doc.Target().WithSearch("a"));
    ops::JoinLines(t.doc);
    EXPECT_EQ(t.lines(), (Lines{"a1a2", "ba3"}));
}

TEST(BlankLines, UnchangedLinesAreShared) {
    TestDoc t({"keep", "trim  ", "", "also"});
    const std::string_view before0 = t.doc.Lines()[0];
    const std::string_view before3 = t.doc.Lines()[3];
    ops::TrimTrailingBlanks(t.doc);
    EXPECT_EQ(t.doc.Lines()[0].data(), before0.data());
    EXPECT_EQ(t.doc.Lines()[3].data(), before3.data());
    ops::DeleteBlankLines(t.doc);
    EXPECT_EQ(t.doc.Lines()[2].data(), before3.data());
}

// Every operation takes the snapshot first and marks the document modified, also when it
// changes nothing; undo brings back the lines and the range.
TEST(LineEditingFrame, SnapshotAndModifiedAlways) {
    const std::vector<std::pair<const char*, std::function<void(Document&)>>> ops = {
        {"DeleteBlankLines", [](Document& d) { ops::DeleteBlankLines(d); }},
        {"CollapseBlankLines", [](Document& d) { ops::CollapseBlankLines(d); }},
        {"ClearBlankOnlyLines", [](Document& d) { ops::ClearBlankOnlyLines(d); }},
        {"TrimLeadingBlanks", [](Document& d) { ops::TrimLeadingBlanks(d); }},
        {"TrimTrailingBlanks", [](Document& d) { ops::TrimTrailingBlanks(d); }},
        {"DeleteTargetLines", [](Document& d) { ops::DeleteTargetLines(d); }},
        {"JoinLines", [](Document& d) { ops::JoinLines(d); }},
    };
    const Lines text = {" a ", "", "  ", "b", ""};
    for (const auto& [name, op] : ops) {
        for (const Lines& in : {Lines{}, text}) {
            TestDoc t(in);
            t.doc.SetTarget(t.doc.Target().WithSearch("no such text"));  // nothing is a target
            if (in.empty()) t.doc.SetTarget(t.doc.Target().WithSearch({}));
            op(t.doc);
            EXPECT_TRUE(t.doc.IsModified()) << name;
            EXPECT_TRUE(t.doc.UndoAvailable()) << name;
            EXPECT_EQ(t.lines(), in) << name;
        }
        TestDoc t(text);
        t.doc.SetTarget(t.doc.Target().WithRange(2, t.doc.Target().end()));
        op(t.doc);
        t.doc.RestoreUndo();
        EXPECT_EQ(t.lines(), text) << name;
        EXPECT_EQ(t.doc.Target().start(), 2) << name;
        EXPECT_EQ(t.doc.Target().end(), 5) << name;
    }
}

}  // namespace
}  // namespace quillory
