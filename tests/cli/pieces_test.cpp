// The operations said to give the same bytes on pieces of a text do: every one, cut at line
// ends, run piece by piece and put together, against one run over the whole; and the README
// names the same ones.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/batch_files.h"
#include "commands/command_table.h"
#include "tests/support/run_tool.h"

namespace quillory {
namespace {

using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;
using testing::ToolCall;
using testing::ToolRun;
using testing::WriteFile;

// Lines for every kind of operation: blanks, runs of blank lines, leading and trailing
// blanks, wide and narrow letters, digits and kana, codes, URL escapes, a CR inside a line,
// long lines to wrap; CR LF and LF mixed.
const char* const kLines[] = {
    "abc DEF 123",
    "",
    "",
    "  leading and trailing  ",
    "\x82\xa0\x82\xa2\x83\x41\x83\x43 \x82\x60\x82\x61\x82\x4f\x82\x50 \xb1\xb2",  // あいアイ
                                                                                   // ＡＢ０１ ｱｲ
    "%41%42%e3 =41=42 82A0 2422",
    "cr\rinside",
    " \t ",
    "a very long line of narrow text that any wrap or cut at twelve columns splits",
    "\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0 (x) [y] a",
    "",
    "end line",
};

std::string Text() {
    std::string t;
    int k = 0;
    for (const char* l : kLines) t += std::string(l) + (k++ % 3 == 1 ? "\n" : "\r\n");
    return t + t + t;
}

// The text cut after the line ends nearest `n` places spread over it.
std::vector<std::string> CutAtLineEnds(const std::string& text, int n) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    for (int k = 1; k < n; ++k) {
        std::size_t end = text.find('\n', text.size() * k / n);
        if (end == std::string::npos) break;
        pieces.push_back(text.substr(at, end + 1 - at));
        at = end + 1;
    }
    pieces.push_back(text.substr(at));
    return pieces;
}

// Arguments for an option of the command table, from its argument kinds.
std::vector<std::string> ArgumentsOf(const commands::Command& c) {
    std::vector<std::string> args = {c.batch.name};
    const char* texts[] = {"a", "xy", "Z"};
    int t = 0;
    for (const char* k = c.batch.kinds; *k; ++k) {
        switch (*k) {
            case 'i':
                args.push_back("12");
                break;
            case 'p':
                args.push_back(std::to_string(3 + t));
                ++t;
                break;
            case 'T':
                args.push_back(std::string(c.batch.name) == "--range-replace"
                                   ? std::string(t == 0   ? "("
                                                 : t == 1 ? ")"
                                                          : "Z")
                                   : texts[t % 3]);
                ++t;
                break;
            case 'm':
                args.push_back(c.batch.choice);
                break;
        }
    }
    return args;
}

class Pieces : public ::testing::Test {
  protected:
    // The bytes of `args` over `text` (standard input to standard output).
    std::string Over(const std::vector<std::string>& args, const std::string& text) {
        ToolCall call;
        call.args = {"--no-settings", "--eol", "lf"};
        call.args.insert(call.args.end(), args.begin(), args.end());
        call.input = text;
        const ToolRun r = RunTool(call, dir_);
        EXPECT_TRUE(r.status == 0 || r.status == 3) << args[0] << ": " << r.err;
        return r.out;
    }
    std::string InPieces(const std::vector<std::string>& args, const std::string& text) {
        std::string out;
        for (const std::string& p : CutAtLineEnds(text, 4)) out += Over(args, p);
        return out;
    }
    TempDir dir_;
};

TEST_F(Pieces, EveryPieceSafeOperationGivesTheWholesBytes) {
    const std::string text = Text();
    const cli::PieceLists lists = cli::PieceSafeOptions();
    ASSERT_GT(lists.safe.size(), 20u);
    std::size_t tried = 0;
    for (const commands::Command& c : commands::Commands()) {
        if (!c.batch.name) continue;
        const std::string name = c.batch.name;
        if (std::find(lists.safe.begin(), lists.safe.end(), name) == lists.safe.end()) continue;
        std::vector<std::string> args = ArgumentsOf(c);
        // A target first, so that the operations that take only target lines have some.
        args.insert(args.begin(), {"--search", "a"});
        SCOPED_TRACE(name + (c.batch.choice ? std::string(" ") + c.batch.choice : ""));
        const std::string whole = Over(args, text);
        EXPECT_EQ(InPieces(args, text), whole);
        ++tried;
    }
    EXPECT_GE(tried, lists.safe.size() - 1);  // --search stands before each
    // The check sees a difference where there is one.
    EXPECT_NE(InPieces({"--serial", "1", "3", "1", "1"}, text),
              Over({"--serial", "1", "3", "1", "1"}, text));
    EXPECT_NE(InPieces({"--interval", "2", "--append", "x"}, text),
              Over({"--interval", "2", "--append", "x"}, text));
}

TEST_F(Pieces, PieceSafeAnswersForACommandLine) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* first;  // the option named, for status 1
    } cases[] = {
        {{"--sjis-to-euc", "--wrap", "72", "--trim-trailing"}, 0, ""},
        {{"--eol", "lf", "--search", "x", "--append", "y"}, 0, ""},
        {{"--wrap", "72", "--serial", "1", "3", "1", "1"}, 1, "--serial"},
        {{"--lines", "1", "5", "--upper"}, 1, "--lines"},
        {{"--collapse-blank-lines"}, 1, "--collapse-blank-lines"},
        {{"--join"}, 1, "--join"},
        {{"--sjis-to-jis"}, 1, "--sjis-to-jis"},
        {{"--input-encoding", "auto", "--upper"}, 1, "--input-encoding auto"},
        {{"--input-encoding", "utf-16le", "--upper"}, 1, "--input-encoding"},
        {{"--output-encoding", "utf-8-bom"}, 1, "--output-encoding"},
        {{"--input-encoding", "utf-8", "--output-encoding", "euc-jp", "--upper"}, 0, ""},
    };
    for (const Case& c : cases) {
        ToolCall call;
        call.args = {"--piece-safe"};
        call.args.insert(call.args.end(), c.args.begin(), c.args.end());
        const ToolRun r = RunTool(call, dir_);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.out, c.status ? std::string("not piece-safe: ") + c.first + "\n"
                                  : std::string("piece-safe\n"));
    }
}

// The README's two lines "Same bytes on pieces: ..." and "Not on pieces: ..." name exactly
// the options the tool does.
TEST(PiecesReadme, NamesWhatTheToolSays) {
    const std::string readme = ReadFile(QUILLORY_README);
    auto listAfter = [&readme](const std::string& mark) {
        std::set<std::string> names;
        const std::size_t at = readme.find(mark);
        EXPECT_NE(at, std::string::npos) << mark;
        if (at == std::string::npos) return names;
        const std::size_t end = readme.find("\n\n", at);
        std::istringstream words(readme.substr(at + mark.size(), end - at - mark.size()));
        for (std::string w; words >> w;) {
            while (!w.empty() && (w.back() == ',' || w.back() == '.' || w.back() == '`'))
                w.pop_back();
            while (!w.empty() && w.front() == '`') w.erase(0, 1);
            if (w.rfind("--", 0) == 0) names.insert(w);
        }
        return names;
    };
    const cli::PieceLists lists = cli::PieceSafeOptions();
    EXPECT_EQ(listAfter("Same bytes on pieces:"),
              std::set<std::string>(lists.safe.begin(), lists.safe.end()));
    EXPECT_EQ(listAfter("Not on pieces:"),
              std::set<std::string>(lists.unsafe.begin(), lists.unsafe.end()));
}

}  // namespace
}  // namespace quillory
