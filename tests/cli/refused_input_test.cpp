// Input the load rules would cut (a NUL, bytes after an early 0x1A) is refused by the streamed
// run and the whole-document run alike, and for a regular file neither writes a byte: however
// many threads and whatever the block size, the streamed run looks at the whole file first.
// A pipe streams; what it wrote before the refusal is whole lines of the text.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "cli/stream.h"
#include "commands/command_table.h"
#include "core/settings_store.h"
#include "tests/support/temp_dir.h"

namespace quillory::cli {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Result {
    // Stays -1 when PlanStream gives no plan, since RunStreamed is then skipped.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs --upper over `text`, from a regular file or a pipe, to standard output (a file).
// threads == 0: the whole-document run.
Result RunUpper(const TempDir& dir, const std::string& text, bool pipe, unsigned threads,
                std::size_t block) {
    Invocation inv;
    const commands::Command* upper = commands::FindBatchOption("--upper", "");
    EXPECT_NE(upper, nullptr);
    inv.steps = {Step{Action::Command, "--upper", {}, {}, upper}};
    Streams streams;
    int fds[2] = {-1, -1};
    std::thread feeder;
    if (pipe) {
        EXPECT_EQ(::pipe(fds), 0);
        streams.in = fds[0];
        // Fed from its own thread because the text is far larger than a pipe holds: writing it all
        // before the run starts would block with nobody reading. `text` is captured by reference,
        // which holds because the thread is joined before RunUpper returns.
        feeder = std::thread([&text, fd = fds[1]] {
            std::string_view rest = text;
            while (!rest.empty()) {
                const ssize_t n = ::write(fd, rest.data(), rest.size());
                // A refused run may stop reading early. With SIGPIPE ignored by the tests, the
                // write then fails once the read end is closed, and the loop ends instead of the
                // process.
                if (n <= 0) break;
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
            ::close(fd);
        });
    } else {
        WriteFile(dir.File("in.txt"), text);
        inv.files = {dir.File("in.txt")};
        streams.in = ::open("/dev/null", O_RDONLY);
    }
    // Truncation matters because one TempDir serves several runs: a shorter output would otherwise
    // keep the tail of the run before it.
    streams.out = ::open(dir.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    streams.err = ::open(dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    MemorySettings settings;
    Result r;
    if (threads == 0) {
        r.status = RunWholeDocument(inv, settings, streams);
    } else {
        auto plan = PlanStream(inv.steps, settings);
        EXPECT_TRUE(plan);
        // EXPECT_TRUE records a failure but goes on, so the plan is tested again before it is
        // dereferenced.
        if (plan) r.status = RunStreamed(*plan, inv, streams, {threads, block, 0});
    }
    ::close(streams.in);
    // Joined only after streams.in is closed: a feeder blocked on a full pipe wakes when the last
    // read end goes away, so the other order could hang.
    if (feeder.joinable()) feeder.join();
    ::close(streams.out);
    ::close(streams.err);
    r.out = ReadFile(dir.File("stdout"));
    r.err = ReadFile(dir.File("stderr"));
    return r;
}

TEST(RefusedInput, NeitherRunWritesAByteOfARegularFile) {
    ::signal(SIGPIPE, SIG_IGN);
    InitLocaleEncoding();
    std::string lines;
    for (int i = 0; i < 40000; ++i) lines += "line " + std::to_string(i) + "\r\n";
    // The lines come to 468890 bytes, so this is offset 467890: in the 115th block of 4096 bytes,
    // or the eighth of 64 KiB.
    const std::size_t far = lines.size() - 1000;  // many blocks in
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    // The NUL strings give their length, as a plain "\0" literal would make an empty string. A
    // 0x1A is accepted only as the very last byte.
    const std::vector<Case> cases = {
        {"nul_at_the_start", std::string("\0", 1) + lines, true},
        {"nul_far_in", lines.substr(0, far) + std::string("\0", 1) + lines.substr(far), true},
        {"early_end_far_in", lines.substr(0, far) + "\x1a" + lines.substr(far), true},
        {"early_end_then_one_byte", lines + "\x1a" + "x", true},
        {"nul_after_the_end_byte", lines + "\x1a" + std::string("\0", 1), true},
        {"end_byte_last", lines + "\x1a", false},
    };
    const std::vector<std::pair<unsigned, std::size_t>> tunings = {
        {1, 0}, {1, 4096}, {4, 4096}, {8, 64 << 10}};
    for (const Case& c : cases) {
        TempDir dir;
        const Result whole = RunUpper(dir, c.text, false, 0, 0);
        EXPECT_EQ(whole.status, c.refused ? kExitFileError : kExitOk) << c.name << whole.err;
        if (c.refused) {
            EXPECT_EQ(whole.out, "") << c.name;
            EXPECT_NE(whole.err, "") << c.name;
        }
        for (const auto& [threads, block] : tunings) {
            const Result streamed = RunUpper(dir, c.text, false, threads, block);
            EXPECT_EQ(streamed.status, whole.status) << c.name << " threads " << threads;
            // Sizes are compared first and the texts through a bool, so a mismatch prints two
            // numbers and not two texts of nearly half a megabyte.
            EXPECT_EQ(streamed.out.size(), whole.out.size()) << c.name << " threads " << threads;
            EXPECT_TRUE(streamed.out == whole.out) << c.name << " threads " << threads;
            EXPECT_EQ(streamed.err, whole.err) << c.name << " threads " << threads;
        }
    }
}

TEST(RefusedInput, APipeIsRefusedAfterWholeLinesAtMost) {
    ::signal(SIGPIPE, SIG_IGN);
    InitLocaleEncoding();
    std::string lines;
    for (int i = 0; i < 40000; ++i) lines += "line " + std::to_string(i) + "\r\n";
    // The NUL follows the last complete line, so every byte before it may legitimately be written,
    // but nothing of "tail".
    const std::string text = lines + std::string("\0", 1) + "tail\r\n";
    std::string upper = lines;
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    TempDir dir;
    const Result whole = RunUpper(dir, text, true, 0, 0);
    EXPECT_EQ(whole.status, kExitFileError);
    EXPECT_EQ(whole.out, "");
    for (unsigned threads : {1u, 4u}) {
        const Result streamed = RunUpper(dir, text, true, threads, 4096);
        EXPECT_EQ(streamed.status, kExitFileError);
        EXPECT_EQ(streamed.err, whole.err);
        // How much gets out before the refusal is left open: any prefix of the upper-cased lines
        // passes, even an empty one.
        ASSERT_LE(streamed.out.size(), upper.size());
        EXPECT_EQ(upper.compare(0, streamed.out.size(), streamed.out), 0);
        // Emptiness is tested first because back() on an empty string is undefined.
        EXPECT_TRUE(streamed.out.empty() || streamed.out.back() == '\n');
    }
}

}  // namespace
}  // namespace quillory::cli
