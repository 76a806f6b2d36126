// The conversions that report what they could not convert, as the command rows run them: the
// target lines only, the count with the line and column of the first, and undo.
#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "tests/convert/convert_fixture.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using namespace quillory::testing;
using namespace quillory::commands;

Outcome RunRow(Document& doc, std::uint16_t id) {
    const Command* c = FindCommand(id);
    EXPECT_TRUE(c && (c->run || c->kernel));
    return c ? Run(*c, doc, Parameters{}) : Outcome{};
}

struct Case {
    const char* name;
    std::uint16_t id;
    Lines in;
    int start, end;  // the target range, 1-based
    Lines expected;
    long long count;
    std::size_t line, column;  // of the first, 1-based
};

TEST(ReportingConversions, TargetLinesCountAndUndo) {
    const Case cases[] = {
        {"utf8_to_sjis",
         ID_CONVERT_UTF8_TO_SJIS,
         {"\xe3\x81\x82", "ab\xe3\x81\x82\xf0\x9f\x98\x80\xe6\x97\xa5", "x\xff\xe3\x81",
          "\xe3\x81\x82"},
         1,
         3,
         // The emoji and each stray byte become the document's table codes, in order, counted:
         // Shift-JIS has no form for them.
         {"\x82\xa0", "ab\x82\xa0\x85\x40\x93\xfa", "x\x85\x41\x85\x42\x85\x43", "\xe3\x81\x82"},
         4,  // the emoji, the stray byte, the two bytes of the sequence cut off by the line end
         2,
         5},
        {"sjis_to_utf8",
         ID_CONVERT_SJIS_TO_UTF8,
         {"\x82\xa0\x93\xfa", "a\x82", "\x82\xa0"},
         1,
         2,
         {"\xe3\x81\x82\xe6\x97\xa5", "a\x82", "\x82\xa0"},
         1,
         2,
         2},
        {"sjis_to_euc_keeps_80_80",
         ID_CONVERT_SJIS_TO_EUC,
         {"\x82\xa0", "a\xfb\xfc\x82\xa0\xf0\x40"},
         1,
         2,
         {"\xa4\xa2", "a\x80\x80\xa4\xa2\x80\x80"},
         2,
         2,
         2},
        {"sjis_to_jis_keeps_sjis",
         ID_CONVERT_SJIS_TO_JIS,
         {"ok", "\xfb\xfc"},
         1,
         2,
         {"ok", "\xfb\xfc"},
         1,
         2,
         1},
        {"nothing_to_report", ID_CONVERT_SJIS_TO_EUC, {"\x82\xa0"}, 1, 1, {"\xa4\xa2"}, 0, 0, 0},
        {"untargeted_lines_not_counted",
         ID_CONVERT_UTF8_TO_SJIS,
         {"\xff", "\xe3\x81\x82"},
         2,
         2,
         {"\xff", "\x82\xa0"},
         0,
         0,
         0},
        // JIS, EUC, UTF-8 and Shift-JIS lines in one file; the ASCII line and the bare JIS
        // bytes inside the shift take the whole document's guess.
        {"auto_to_sjis_mixed",
         ID_CONVERT_AUTO_TO_SJIS,
         {"jis \x1b$B4A;z\x1b(B",
          "\xa4\xd2\xa4\xe9\xa4\xac\xa4\xca\xa4\xc8\xa5\xab\xa5\xbf\xa5\xab\xa5\xca euc",
          "utf8 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xa7\xe3\x81\x99 \xf0\x9f\x98\x80",
          "\x83\x56\x83\x74\x83\x67JIS\x82\xcc\x8d\x73", "plain ascii"},
         1,
         5,
         {"jis \x8a\xbf\x8e\x9a",
          "\x82\xd0\x82\xe7\x82\xaa\x82\xc8\x82\xc6\x83\x4a\x83\x5e\x83\x4a\x83\x69 euc",
          // The emoji takes a table code (still counted: Shift-JIS has no form for it).
          "utf8 \x93\xfa\x96\x7b\x8c\xea\x82\xc5\x82\xb7 \x85\x40",
          "\x83\x56\x83\x74\x83\x67JIS\x82\xcc\x8d\x73", "plain ascii"},
         1,
         3,
         17},
    };
    for (const Case& c : cases) {
        TestDoc t(c.in);
        t.doc.SetTarget(t.doc.Target().WithRange(c.start, c.end));
        const Outcome o = RunRow(t.doc, c.id);
        EXPECT_EQ(t.lines(), c.expected) << c.name;
        // As the user is told it: counted from 1, 0 while there is none.
        const auto shown = [&](std::size_t at) { return o.unconvertible.count ? at + 1 : 0; };
        EXPECT_EQ(static_cast<long long>(o.unconvertible.count), c.count) << c.name;
        EXPECT_EQ(shown(o.unconvertible.firstLine), c.line) << c.name;
        EXPECT_EQ(shown(o.unconvertible.firstColumn), c.column) << c.name;
        ASSERT_TRUE(t.doc.UndoAvailable()) << c.name;
        t.doc.RestoreUndo();
        EXPECT_EQ(t.lines(), c.in) << c.name;
    }
}

// A JIS shift left open at a line end runs on into the next JIS line, as in the JIS conversion.
TEST(ReportingConversions, AutoToSjisCarriesTheJisShift) {
    TestDoc t({"\x1b$B4A", ";z\x1b(B", "\x1b$B$\"\x1b(B"});
    const Outcome o = RunRow(t.doc, ID_CONVERT_AUTO_TO_SJIS);
    EXPECT_EQ(t.lines(), (Lines{"\x8a\xbf", "\x8e\x9a", "\x82\xa0"}));
    EXPECT_EQ(o.unconvertible.count, 0u);
}

}  // namespace
}  // namespace quillory
