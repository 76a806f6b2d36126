// A command the program does not have, given as one row and its kernel: the batch parser, the
// help's list of what runs on pieces and the stream take it up with no other edit, and its
// streamed run gives the whole document's bytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/batch_args.h"
#include "cli/batch_files.h"
#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "cli/stream.h"
#include "commands/command_table.h"
#include "core/kernel.h"
#include "core/settings_store.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Swaps the case of ASCII letters; two-byte characters are stepped over whole.
void SwapCase(std::string_view line, std::string& out, const core::KernelRun&) {
    // Every byte is changed in place, so the line keeps its length; only ASCII letters move, by
    // the 32 that lies between "a" and "A".
    out.assign(line);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        // A Shift-JIS lead byte. Its second byte can have the value of an ASCII letter, so it is
        // skipped here together with the loop's own step: in "\x83\x41z" the 0x41 stays and only
        // the z becomes Z. A lead byte at the very end just ends the loop.
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        }
    }
}

// A numbering kernel that carries its count: it streams, but not on pieces.
void CountSummary(const LineList& lines, const core::Targets& target, const core::KernelRun&,
                  core::Summary& s) {
    // Counts the lines of this block that are targets, by the same test that Tally numbers them
    // with. The two must agree, or the numbers of a later block would start in the wrong place.
    for (std::size_t i = 0; i < lines.size(); ++i) s.targets += target(i) ? 1 : 0;
}
// Puts "N:" before each target line and copies the others unchanged. It only reads the carry and
// never moves it on; the count that does so is left to CountSummary.
LineList Tally(const LineList& in, core::Targets& target, int&, core::Carry& carry,
               core::KernelRun&) {
    LineList out;
    // The count of targets before this block. It is raised before use, so after 2 earlier targets
    // the first one here gets "3:", and with none before it gets "1:".
    unsigned long long n = carry.targets;
    for (std::size_t i = 0; i < in.size(); ++i)
        out.push_back(target(i) ? std::to_string(++n) + ":" + std::string(in[i])
                                : std::string(in[i]));
    return out;
}

// Works on one line at a time and needs nothing from its neighbours, which is why its option is
// expected among the piece-safe ones below.
const core::Kernel kSwapCase = [] {
    core::Kernel k{"SwapCase"};
    k.line.append = SwapCase;
    return k;
}();

// The carries flag goes with Tally's reading of carry.targets: a block's numbers depend on the
// blocks before it.
const core::Kernel kTally = [] {
    core::Kernel k{"Tally"};
    k.list = Tally;
    k.summarize = CountSummary;
    k.carries = true;
    return k;
}();

// The rows point at the kernels above and give no run function of their own. This array must stand
// before kAdded, which hands it to the table during static initialization.
const commands::Command kRows[] = {
    {
        .id = 32990,
        .symbol = "ID_TEST_SWAP_CASE",
        .caption = "大小反転(&Z)",
        .route = commands::Route::View,
        .kind = commands::CommandKind::Confirmed,
        .kernel = &kSwapCase,
        .operation = "SwapCase",
        .confirm = "大文字と小文字を入れ替えます",
        .batch = {.name = "--swap-case"},
    },
    {
        .id = 32991,
        .symbol = "ID_TEST_TALLY",
        .caption = "番号付け(&Y)",
        .route = commands::Route::View,
        .kind = commands::CommandKind::Confirmed,
        .kernel = &kTally,
        .operation = "Tally",
        .confirm = "番号を付けます",
        .batch = {.name = "--tally"},
    },
};

// Before anything reads the table.
const bool kAdded = (commands::AddRowsForTesting(kRows), true);

struct Result {
    int status;
    std::string out;
};

// Runs the options over the text by one of the two ways, streamed or whole, and gives the exit
// status with the bytes of the output file. Both ways start from the same parsed command line, so
// a difference in the result comes from the way of running.
Result RunOn(const std::vector<std::string>& args, const std::string& text, bool streamed) {
    TempDir dir;
    const std::string in = dir.File("in.txt"), out = dir.File("out.txt");
    WriteFile(in, text);
    std::vector<std::string> all = args;
    all.insert(all.end(), {"-o", out, in});
    cli::ParseResult parsed = cli::ParseArguments(all);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    MemorySettings settings;
    cli::Streams streams;
    streams.err = ::open("/dev/null", O_WRONLY);
    int status;
    if (streamed) {
        // No plan means that these steps cannot be streamed. The expectation records the failure,
        // and the return keeps the empty optional from being dereferenced.
        auto plan = cli::PlanStream(parsed.invocation.steps, settings);
        EXPECT_TRUE(plan.has_value());
        if (!plan) return {-1, {}};
        cli::StreamTuning tuning;
        // More than one thread, so that blocks can be worked on side by side and must still come
        // out in order.
        tuning.threads = 3;
        tuning.blockBytes = 7;  // a block every line or two: the carry crosses every edge
        status = cli::RunStreamed(*plan, parsed.invocation, streams, tuning);
    } else {
        status = cli::RunWholeDocument(parsed.invocation, settings, streams);
    }
    ::close(streams.err);
    // The output is read before dir goes out of scope, as the files live in that directory.
    return {status, ReadFile(out)};
}

TEST(MadeUpCommand, TheParserAndTheHelpTakeItFromItsRow) {
    ASSERT_TRUE(kAdded);
    const commands::Command* c = commands::FindBatchOption("--swap-case");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, 32990);
    EXPECT_TRUE(cli::ParseArguments({"--swap-case", "a.txt"}).ok());
    const cli::PieceLists lists = cli::PieceSafeOptions();
    // Comparing a std::string with the const char* compares the characters, not the pointers.
    auto has = [](const std::vector<std::string>& v, const char* o) {
        return std::find(v.begin(), v.end(), o) != v.end();
    };
    EXPECT_TRUE(has(lists.safe, "--swap-case"));
    EXPECT_TRUE(has(lists.unsafe, "--tally"));  // it carries its count
    EXPECT_NE(cli::PieceSafeHelpText().find("--swap-case"), std::string::npos);
}

TEST(MadeUpCommand, StreamsAsTheWholeDocumentRunsIt) {
    cli::InitLocaleEncoding();
    // Five lines: one with two-byte letters between ASCII ones, an empty one, a plain one, one
    // whose two-byte character ends in the byte of "A", and a last one without a line end, which
    // the output is expected to gain.
    const std::string text = "abC \x82\x60\x82\x81 xY\r\n\r\nQuillory\r\n\x83\x41z\r\nend";
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"--swap-case"}, "ABc \x82\x60\x82\x81 Xy\r\n\r\nqUILLORY\r\n\x83\x41Z\r\nEND\r\n"},
        {{"--interval", "2", "--swap-case"},
         "ABc \x82\x60\x82\x81 Xy\r\n\r\nqUILLORY\r\n\x83\x41z\r\nEND\r\n"},
        {{"--search", "u", "--tally", "--select-all", "--tally"},
         "1:abC \x82\x60\x82\x81 xY\r\n2:\r\n3:1:Quillory\r\n4:\x83\x41z\r\n5:end\r\n"},
    };
    // The whole run is held against the written bytes and the streamed run against the whole one,
    // so a failure tells which of the two went astray. The last argument names the case.
    for (const auto& c : cases) {
        const Result whole = RunOn(c.args, text, false);
        const Result streamed = RunOn(c.args, text, true);
        EXPECT_EQ(whole.status, 0);
        EXPECT_EQ(whole.out, c.expected) << c.args.back();
        EXPECT_EQ(streamed.status, whole.status) << c.args.back();
        EXPECT_EQ(streamed.out, whole.out) << c.args.back();
    }
}

}  // namespace
}  // namespace quillory
