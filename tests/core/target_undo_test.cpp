/*
 * Checks which lines an operation acts on, what one undo step brings back, and how line lists
 * share storage. The target tests build a document from text, set a range, search string, interval
 * and exclusive switch, and compare the selected line numbers. The undo tests change lines through
 * a transaction or a line converter and then restore the snapshot. The last test works on bare
 * line lists, without a document.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/doc.h"
#include "core/operations.h"
#include "core/transaction.h"

namespace quillory {
namespace {

using Lines = std::vector<std::string>;

// Asks the document about each line in turn, so the result is in ascending order and reflects all
// the conditions together.
std::vector<int> Targets(const Document& doc) {
    std::vector<int> t;  // 1-based line numbers
    for (std::size_t i = 0; i < doc.GetLineCount(); ++i)
        if (doc.IsTargetLine(i)) t.push_back(static_cast<int>(i) + 1);
    return t;
}

struct TargetCase {
    const char* name;
    int start, end, interval;
    std::string search;
    int exclusive;
    std::vector<int> expected;
};

TEST(TargetLines, Predicate) {
    // Lines 1..12; line 5 holds katakana me + at sign, line 8 is empty.
    std::string text;
    for (int i = 1; i <= 12; ++i) {
        // The bytes are 83 81 40: a two-byte character followed by an at sign. A search for 81 40
        // therefore matches from the middle of the character, which shows that the search compares
        // bytes and ignores character boundaries.
        if (i == 5)
            text += "\x83\x81\x40";
        else if (i != 8)
            text += "line" + std::to_string(i);
        text += "\r\n";
    }
    const std::vector<TargetCase> cases = {
        {"all", 1, 12, 1, "", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"interval_counts_from_first_line", 2, 10, 3, "", 0, {4, 7, 10}},
        {"range_beyond_document", -5, 99, 5, "", 0, {1, 6, 11}},
        {"start_after_end_selects_nothing", 9, 3, 1, "", 0, {}},
        {"search_bytewise_across_character", 1, 12, 1, "\x81\x40", 0, {5}},
        {"search_digit", 1, 12, 1, "1", 0, {1, 10, 11, 12}},
        {"exclusive_inverts", 2, 10, 3, "", 1, {1, 2, 3, 5, 6, 8, 9, 11, 12}},
        {"exclusive_with_search", 1, 12, 1, "line", 1, {5, 8}},
        {"empty_line_matches_empty_search", 8, 8, 1, "", 0, {8}},
    };
    for (const auto& c : cases) {
        MemorySettings profile;
        Document doc(profile);
        doc.NewFromText(text);
        // The range as it stands after an operation moved its end, so unordered ones count too.
        doc.SetTarget(TargetLines(c.start, c.start, c.search, c.interval, c.exclusive != 0)
                          .WithEndMovedTo(c.end));
        EXPECT_EQ(Targets(doc), c.expected) << c.name;
    }
}

TEST(TargetLines, SettersSelectAllAndToggle) {
    MemorySettings profile;
    Document doc(profile);
    doc.NewFromText("a\r\nb\r\nc\r\nd");
    // The constructor puts reversed bounds in order, 8 and 3 becoming 3..8, but does not clamp
    // them to the four lines of the document. The predicate test has to use WithEndMovedTo to get
    // a range that stays reversed.
    doc.SetTarget(TargetLines(8, 3, "x", 2, doc.Target().exclusive()));
    EXPECT_EQ(doc.Target().start(), 3);
    EXPECT_EQ(doc.Target().end(), 8);
    EXPECT_EQ(doc.Target().search(), "x");
    EXPECT_EQ(doc.Target().interval(), 2);
    ops::ToggleExclusive(doc);
    ops::SelectAllLines(doc);
    EXPECT_EQ(doc.Target().start(), 1);
    EXPECT_EQ(doc.Target().end(), 4);
    EXPECT_EQ(doc.Target().interval(), 1);
    EXPECT_TRUE(doc.Target().search().empty());
    EXPECT_EQ(doc.Target().exclusive(), 1);  // select all leaves the switch alone
    ops::ToggleExclusive(doc);
    EXPECT_EQ(doc.Target().exclusive(), 0);

    // A click collapses the range to the one line, giving 3..3.
    doc.SetRangeClick(3);
    EXPECT_EQ(Targets(doc), (std::vector<int>{3}));
    doc.SetRangeShiftClick(1);  // swaps
    EXPECT_EQ(doc.Target().start(), 1);
    EXPECT_EQ(doc.Target().end(), 3);
    // A drag moves the end alone, so 1..3 becomes 1..2.
    doc.SetRangeDrag(2);
    EXPECT_EQ(doc.Target().end(), 2);
    EXPECT_EQ(doc.Target().start(), 1);
}

TEST(Undo, RestoresLinesAndRangeButNotConditions) {
    MemorySettings profile;
    Document doc(profile);
    doc.NewFromText("a\r\nb\r\nc");
    doc.SetModifiedFlag(false);
    doc.SetTarget(doc.Target().WithRange(2, doc.Target().end()));
    {
        OperationTransaction t(doc);
        // The snapshot is taken when the transaction opens, before any line has changed.
        EXPECT_TRUE(doc.UndoAvailable());
        t.lines().erase(0);
        // Index 0 is now the former second line, "b", because the erase moved the rest up.
        t.lines().set(0, "B");
        t.Commit();
    }
    doc.SetModifiedFlag(false);  // as a save leaves it
    // Changes both halves of the target after the commit: the undo must put the range back to 2..3
    // and leave the search, interval and switch as set here.
    doc.SetTarget(doc.Target().WithRange(1, 2).WithSearch("z").WithInterval(4).WithExclusive(1));
    doc.RestoreUndo();
    EXPECT_EQ(doc.Lines().ToStrings(), (Lines{"a", "b", "c"}));
    EXPECT_EQ(doc.Target().start(), 2);
    EXPECT_EQ(doc.Target().end(), 3);
    EXPECT_EQ(doc.Target().search(), "z");
    EXPECT_EQ(doc.Target().interval(), 4);
    EXPECT_EQ(doc.Target().exclusive(), 1);
    EXPECT_FALSE(doc.UndoAvailable());
    EXPECT_FALSE(doc.IsModified());  // undo leaves the flag alone
}

TEST(Undo, ConversionFrameAlwaysSnapshotsAndMarksModified) {
    MemorySettings profile;
    Document doc(profile);
    doc.NewFromText("\r\n\r\n");  // two empty lines: the converter is never called
    int calls = 0;
    doc.ConvertTargetLines([&](std::string_view, std::string&) { ++calls; });
    EXPECT_EQ(calls, 0);
    // Running the conversion is enough to set the flag and take a snapshot, even though no line
    // reached the converter.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.UndoAvailable());

    doc.NewFromText("ab\r\ncd\r\nef");
    doc.SetTarget(doc.Target().WithRange(2, 2));
    doc.ConvertTargetLines(
        [&](std::string_view in, std::string& out) { out.assign(in.rbegin(), in.rend()); });
    EXPECT_EQ(doc.Lines().ToStrings(), (Lines{"ab", "dc", "ef"}));
    doc.RestoreUndo();
    EXPECT_EQ(doc.Lines().ToStrings(), (Lines{"ab", "cd", "ef"}));
}

TEST(LineList, SharedStorageSurvivesManyRebuilds) {
    // Lists built from other lists share their bytes; repeated rebuilds must keep every
    // view valid and must not keep unbounded storage alive.
    LineList a;
    for (int i = 0; i < 1000; ++i) a.push_back(std::string(100, static_cast<char>('a' + i % 26)));
    LineList undo;
    for (int round = 0; round < 50; ++round) {
        LineList next;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Each round replaces the lines of one parity and shares the others, and the parity
            // alternates. A line thus lives through one round as a shared view before it is
            // rewritten, and the list keeps mixing new bytes with bytes from the list before it.
            if (i % 2 == static_cast<std::size_t>(round % 2))
                next.push_back(std::string(100, static_cast<char>('A' + (i + round) % 26)));
            else
                next.push_back_shared(a, i);
        }
        // The old list must be copied before the move replaces it; the copy plays the part of an
        // undo snapshot that still refers to the earlier bytes.
        undo = a;
        a = std::move(next);
        a.CompactIfWasteful();
    }
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i].size(), 100u);
    // The bound grows with the text held, plus a fixed 16 MiB allowance.
    EXPECT_LT(a.storage_bytes(), 3 * a.content_bytes() + (16u << 20));
}

}  // namespace
}  // namespace quillory
