// The plain copy through a scripted FileIo: the kernel's copy where it can, the mapped write
// where it cannot, a full disk a write error, a file ending early a read error, and a text that
// needs its lines cut left at the start of the first such line for the blocks.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stream/plain_copy.h"
#include "tests/stream/scripted_io.h"
#include "tests/support/temp_dir.h"

namespace quillory::stream {
namespace {

using testing::ScriptedIo;
using testing::TempDir;
using testing::WriteFile;

std::string Lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

TEST(PlainCopy, CopiesWhatIsPlainAndMeetsEachFailure) {
    const std::string plain = Lines(200000);
    // Checked a window of 4 MiB at a time, up to its last line end: the windows before the
    // first line that needs cutting are copied.
    const std::string big = Lines(400000);
    const std::size_t window = big.rfind('\n', (4u << 20) - 1) + 1;
    struct Case {
        const char* name;
        std::string text;
        std::deque<long> script;
        bool taken;
        std::size_t written;  // bytes, and the input's offset when not taken
        int readError;
        int writeError;
    };
    const std::vector<Case> cases = {
        {"plain", plain, {}, true, plain.size(), 0, 0},
        {"short_copies", plain, {1, 1000, 3}, true, plain.size(), 0, 0},
        {"no_copy_between_these", plain, {-EXDEV}, true, plain.size(), 0, 0},
        {"interrupted", plain, {-EINTR}, true, plain.size(), 0, 0},
        {"disk_full", plain, {-ENOSPC}, true, 0, 0, ENOSPC},
        {"file_ended_early", plain, {0}, true, 0, EIO, 0},
        {"lf_line_in_the_first_window", plain + "lf only\n" + plain, {}, false, 0, 0, 0},
        {"lf_line_after_a_window", big + "lf only\n" + plain, {}, false, window, 0, 0},
        {"nul_after_a_window", big + std::string("a\0b\r\n", 5), {}, false, window, 0, 0},
        {"two_windows", big + big, {}, true, 2 * big.size(), 0, 0},
    };
    for (const Case& c : cases) {
        for (const bool threaded : {false, true}) {
            TempDir dir;
            WriteFile(dir.File("in.txt"), c.text);
            const int in = ::open(dir.File("in.txt").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(in, 0);
            ScriptedIo io;
            io.copyScript = c.script;
            Writer out(ScriptedIo::kOut);
            const PlainCopy r = CopyPlainText(in, out, "\r\n", threaded);
            const std::string where = std::string(c.name) + (threaded ? " threaded" : "");
            EXPECT_EQ(r.taken, c.taken) << where;
            EXPECT_EQ(r.readError, c.readError) << where;
            EXPECT_EQ(out.error(), c.writeError) << where;
            EXPECT_EQ(io.written.size(), c.written) << where;
            EXPECT_TRUE(io.written == c.text.substr(0, io.written.size())) << where;
            // The blocks go on from the input's offset (after a failure nothing goes on).
            const off_t at = ::lseek(in, 0, SEEK_CUR);
            if (!c.readError && !c.writeError) {
                EXPECT_EQ(at, static_cast<off_t>(c.taken ? c.text.size() : c.written)) << where;
            }
            ::close(in);
        }
    }
}

TEST(PlainCopy, NothingButRegularFilesWithTextLeft) {
    TempDir dir;
    WriteFile(dir.File("empty"), "");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int empty = ::open(dir.File("empty").c_str(), O_RDONLY | O_CLOEXEC);
    ScriptedIo io;
    Writer out(ScriptedIo::kOut);
    for (const int in : {fds[0], empty}) {
        const PlainCopy r = CopyPlainText(in, out, "\r\n", false);
        EXPECT_FALSE(r.taken);
        EXPECT_EQ(io.writeCalls, 0);
    }
    ::close(empty);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
}  // namespace quillory::stream
