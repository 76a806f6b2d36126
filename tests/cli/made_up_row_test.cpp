// A command that exists only in this test, added as one row: the menus, the key list, --help,
// the batch parser and the batch run must all pick it up from that row alone. The row joins the
// table before anything reads it, so this is a program of its own.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/batch_args.h"
#include "cli/batch_run.h"
#include "commands/command_table.h"
#include "core/doc.h"
#include "core/settings_store.h"
#include "tests/support/temp_dir.h"

namespace quillory::commands {
namespace {

constexpr std::uint16_t kMadeUp = 32990;

// Each target line repeated N times on itself.
Outcome RepeatLines(Document& d, const Parameters& p) {
    const int times = std::get<Columns>(p).count;
    d.ConvertTargetLines([times](std::string_view line, std::string& out) {
        for (int i = 0; i < times; ++i) out += line;
    });
    return {};
}

constexpr Command kMadeUpRows[] = {{
    .id = kMadeUp,
    .symbol = "ID_FORMAT_REPEAT",
    .caption = "繰り返し(&Y)...",
    .prompt = "行を指定された回数繰り返します",
    .route = Route::View,
    .kind = CommandKind::Parameter,
    .run = RepeatLines,
    .operation = "RepeatLines(times)",
    .dialogPrompt = "繰り返す回数を指定してください",
    .params = ParameterKind::Columns,
    .menu = {Menu::Format},
    .separatorBefore = true,
    .batch = {.name = "--repeat"},
}};

class MadeUpRow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { AddRowsForTesting(kMadeUpRows); }
};

TEST_F(MadeUpRow, TakesItsDialogAndBatchArgumentsFromItsParameterKind) {
    const Command* c = FindCommand(kMadeUp);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->dialog, DialogKind::InputNumber);
    EXPECT_STREQ(c->batch.kinds, "i");
    EXPECT_STREQ(c->batch.metavars, "N");
    EXPECT_EQ(FindBatchOption("--repeat"), c);
    const Parameters p = ParametersFromArguments(*c, {3}, {});
    ASSERT_TRUE(std::holds_alternative<Columns>(p));
    EXPECT_EQ(std::get<Columns>(p).count, 3);
}

TEST_F(MadeUpRow, ClosesItsMenuAfterASeparatorAndStaysOutOfTheNoDocumentMenu) {
    const auto menu = MenuEntries(MenuKind::Document);
    const auto item = std::find_if(menu.begin(), menu.end(), [](const MenuEntry& e) {
        return e.kind == MenuEntryKind::Item && e.id == kMadeUp;
    });
    ASSERT_NE(item, menu.end());
    ASSERT_TRUE(item != menu.begin() && item + 1 != menu.end());
    EXPECT_EQ(item[-1].kind, MenuEntryKind::Separator);
    EXPECT_EQ(item[-2].id, ID_FORMAT_RANGE_REPLACE);  // the menu's last row before it
    EXPECT_EQ(item[1].kind, MenuEntryKind::End);
    EXPECT_EQ(MenuPath(kMadeUp), std::vector<std::string>{"整形"});

    for (const MenuEntry& e : MenuEntries(MenuKind::NoDocument))
        EXPECT_FALSE(e.kind == MenuEntryKind::Item && e.id == kMadeUp);
}

TEST_F(MadeUpRow, IsInTheKeyListAfterTheRowsBeforeIt) {
    const std::vector<KeyBindingName> names = KeyBindingNames();
    const auto it = std::find_if(names.begin(), names.end(),
                                 [](const KeyBindingName& n) { return n.id == kMadeUp; });
    ASSERT_NE(it, names.end());
    EXPECT_EQ(it->name, "繰り返し");
    ASSERT_NE(it, names.begin());
    EXPECT_EQ(it[-1].id, ID_FORMAT_RANGE_REPLACE);
}

TEST_F(MadeUpRow, IsOnTheHelpUnderItsMenu) {
    const std::string help = cli::HelpText();
    const std::size_t at = help.find("\n  --repeat N ");
    ASSERT_NE(at, std::string::npos) << help;
    const std::size_t end = help.find('\n', at + 1);
    EXPECT_NE(help.substr(at, end - at).find("繰り返し"), std::string::npos);
    // Under 整形, after its last option and before the next menu.
    EXPECT_LT(help.find("\n整形:\n"), at);
    EXPECT_LT(help.find("--range-replace"), at);
    EXPECT_GT(help.find("\n変換:\n"), at);
}

TEST_F(MadeUpRow, RunsFromTheBatchTool) {
    const cli::ParseResult bad = cli::ParseArguments({"--repeat"});
    EXPECT_FALSE(bad.ok());

    testing::TempDir dir;
    const std::string in = dir.File("in.txt"), out = dir.File("out.txt");
    testing::WriteFile(in, "ab\r\n\r\ncd\r\n");
    MemorySettings settings;
    EXPECT_EQ(cli::BatchMain({"--lines", "3", "3", "--repeat", "3", in, "-o", out}, settings),
              cli::kExitOk);
    EXPECT_EQ(testing::ReadFile(out), "ab\r\n\r\ncdcdcd\r\n");
}

TEST_F(MadeUpRow, CannotJoinATableAlreadyRead) {
    ASSERT_NE(FindCommand(kMadeUp), nullptr);
    EXPECT_THROW(AddRowsForTesting(kMadeUpRows), std::logic_error);
}

}  // namespace
}  // namespace quillory::commands
