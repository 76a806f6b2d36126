/*
 * Checks the operations that edit target lines by column: writing over, inserting, deleting,
 * appending and numbering. Each table case loads a document of its own, so no lines or targets
 * carry over from the case before. Positions count bytes from 1, so an edit may cut a two-byte
 * Shift-JIS character in half. Lines too short for a position are filled with spaces before text
 * is written. The last test takes the arithmetic behind the serial numbers by itself, without a
 * document.
 */
#include <cstdint>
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

struct EmbedCase {
    const char* name;
    int position;
    std::string text;
    Lines in;
    Lines out;
};

// The text replaces the bytes it covers, and the line grows only by what does not fit: XYZ at
// position 6 of a 7-byte line takes bytes 6 to 8. An empty text still pads up to the byte before
// the position, so position 10 gives 9 bytes.
TEST(Columns, EmbedString) {
    const std::vector<EmbedCase> cases = {
        {"pad_then_write", 5, "XY", {"ab"}, {"ab  XY"}},
        {"overwrite", 5, "XY", {"abcdefg"}, {"abcdXYg"}},
        {"past_end_grows", 6, "XYZ", {"abcdefg"}, {"abcdeXYZ"}},
        {"empty_pads", 10, "", {"abc"}, {"abc      "}},
        {"empty_long_line_kept", 2, "", {"abc"}, {"abc"}},
        {"empty_line", 1, "XY", {""}, {"XY"}},
        // Columns are bytes: position 2 falls on the second byte of a character.
        {"inside_character", 2, "X", {"\x82\xa0"}, {"\x82X"}},
    };
    for (const auto& c : cases) {
        TestDoc t(c.in);
        ops::EmbedString(t.doc, c.position, c.text);
        EXPECT_EQ(t.lines(), c.out) << c.name;
    }
}

// When the position lies beyond the last byte, the line is padded behind the text as well: abc
// with XY at 4 ends as 3 + 2 + 2 = 7 bytes. An insertion inside the line adds no such tail, and
// neither does an empty text.
TEST(Columns, InsertString) {
    const std::vector<EmbedCase> cases = {
        {"middle", 2, "XY", {"abc"}, {"aXYbc"}},
        {"at_end_padded_after", 4, "XY", {"abc"}, {"abcXY  "}},
        {"beyond_end", 5, "XY", {"ab"}, {"ab  XY  "}},
        {"front", 1, "XY", {"ab"}, {"XYab"}},
        {"empty_pads_to_position", 4, "", {"a"}, {"a  "}},
        {"empty_long_line_kept", 2, "", {"abc"}, {"abc"}},
    };
    for (const auto& c : cases) {
        TestDoc t(c.in);
        ops::InsertString(t.doc, c.position, c.text);
        EXPECT_EQ(t.lines(), c.out) << c.name;
    }
}

struct DeleteCase {
    const char* name;
    int first, last;
    Lines in;
    Lines out;
};

// Both ends are deleted, so columns 3 to 10 take 8 bytes. In limit_per_line a 3-byte line stands
// between two long ones: the count cut short for it must not carry over to the line after.
TEST(Columns, DeleteColumns) {
    const std::vector<DeleteCase> cases = {
        {"middle", 2, 3, {"abcdef"}, {"adef"}},
        {"stops_at_line_end", 2, 3, {"ab", "a", ""}, {"a", "a", ""}},
        {"limit_per_line", 3, 10, {"abcdefghijkl", "abc", "abcdefghijkl"}, {"abkl", "ab", "abkl"}},
        // Columns are bytes, whatever the characters.
        {"whole_character", 2, 3, {"a\x82\xa0z"}, {"az"}},
        {"splits_character", 2, 2, {"a\x82\xa0z"}, {"a\xa0z"}},
        {"first_below_one_is_column_one", 0, 2, {"abc"}, {"c"}},
        {"whole_line", 1, 100, {"abc"}, {""}},
        {"first_after_last_deletes_nothing", 4, 2, {"abcdef"}, {"abcdef"}},
        {"line_shorter_than_first", 5, 6, {"abc", "abcd"}, {"abc", "abcd"}},
    };
    for (const auto& c : cases) {
        TestDoc t(c.in);
        ops::DeleteColumns(t.doc, c.first, c.last);
        EXPECT_EQ(t.lines(), c.out) << c.name;
        // A line that loses all its bytes stays in the list, so the range must still end at the
        // line count.
        EXPECT_EQ(t.doc.Target().end(), static_cast<int>(c.in.size())) << c.name;
    }
}

TEST(Columns, AppendString) {
    TestDoc t({"a", "", "\x82\xa0"});
    t.doc.SetTarget(t.doc.Target().WithRange(2, t.doc.Target().end()));
    ops::AppendString(t.doc, "!!");
    EXPECT_EQ(t.lines(), (Lines{"a", "!!", "\x82\xa0!!"}));
    ops::AppendString(t.doc, "");
    EXPECT_EQ(t.lines(), (Lines{"a", "!!", "\x82\xa0!!"}));
    EXPECT_TRUE(t.doc.IsModified());
}

struct SerialCase {
    const char* name;
    // spaceFill is 0 for leading zeros and 1 for leading spaces.
    int position, digits, initial, increment, spaceFill;
    Lines in;
    Targets targets;
    Lines out;
};

// Only target lines use up a number: from 10 in steps of -4 the fourth gets -2. A value too long
// for the field keeps its front, so 100 in two digits gives 10 and -123 gives -1. Zeros go between
// the minus and the digits, spaces ahead of the minus.
TEST(Columns, SerialNumbers) {
    const std::string big(300, 'x');
    const std::vector<SerialCase> cases = {
        {"zero_fill", 1, 3, 1, 1, 0, {"a", "bcdef", ""}, {}, {"001", "002ef", "003"}},
        {"space_fill", 1, 3, 1, 1, 1, {"a", "bcdef", ""}, {}, {"  1", "  2ef", "  3"}},
        {"non_target_not_counted", 1, 2, 1, 1, 0, {"a", "x", "b"}, AllBut(2), {"01", "x", "02"}},
        {"interval_targets",
         2,
         1,
         1,
         1,
         0,
         {"aa", "bb", "cc", "dd"},
         {1, 0, 2},
         {"a1", "bb", "c2", "dd"}},
        {"too_long_loses_tail", 1, 2, 100, 1, 0, {""}, {}, {"10"}},
        {"minus_ahead_of_zeros", 1, 3, -5, 1, 0, {""}, {}, {"-05"}},
        {"minus_after_spaces", 1, 3, -5, 1, 1, {""}, {}, {" -5"}},
        {"negative_cut", 1, 2, -123, 1, 1, {""}, {}, {"-1"}},
        {"initial_and_step",
         3,
         2,
         10,
         -4,
         0,
         {"ab", "cd", "ef", "gh"},
         {},
         {"ab10", "cd06", "ef02", "gh-2"}},
        {"pads_to_position", 4, 2, 7, 0, 0, {"a", "abcdefg"}, {}, {"a  07", "abc07fg"}},
        {"wraps_to_32_bits", 1, 11, 2147483647, 1, 1, {"", ""}, {}, {" 2147483647", "-2147483648"}},
        {"int_min_zero_fill", 1, 12, -2147483647 - 1, 0, 0, {""}, {}, {"-02147483648"}},
        // No cap on the digit count: the field is exactly as wide as asked.
        {"wide_field", 1, 300, 42, 1, 0, {big}, {}, {std::string(298, '0') + "42"}},
        {"writes_past_end", 299, 3, 42, 1, 1, {big}, {}, {std::string(298, 'x') + " 42"}},
    };
    for (const auto& c : cases) {
        TestDoc t(c.in);
        c.targets.ApplyTo(t.doc);
        ops::EmbedSerialNumbers(t.doc, format::SerialFormat{c.position, c.digits, c.initial,
                                                            c.increment, c.spaceFill != 0});
        EXPECT_EQ(t.lines(), c.out) << c.name;
    }
}

// Value n is initial + (n - 1) * increment, brought back into signed 32 bits. The third value from
// 2147483647 in steps of the same size is 6442450941, less 2^32 2147483645. Plain int arithmetic
// would overflow here, which C++ leaves undefined.
TEST(Columns, SerialValueWrapsWithoutOverflow) {
    EXPECT_EQ(format::SerialValue(1, 1, 1), 1);
    EXPECT_EQ(format::SerialValue(1, 1, 5), 5);
    EXPECT_EQ(format::SerialValue(0, -3, 4), -9);
    EXPECT_EQ(format::SerialValue(2147483647, 2147483647, 3), 2147483645);
    EXPECT_EQ(format::SerialValue(-2147483647 - 1, -1, 2), 2147483647);
    // 2^32 steps of any increment come back to the initial value.
    EXPECT_EQ(format::SerialValue(77, 123456789, (1ULL << 32) + 1), 77);
}

}  // namespace
}  // namespace quillory
