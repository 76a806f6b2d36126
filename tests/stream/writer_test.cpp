// The writer through a scripted FileIo: short writes and signals resume where they stopped,
// and a full disk or a closed pipe stops the writing with its error, nothing written after.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stream/writer.h"
#include "tests/stream/scripted_io.h"

namespace quillory::stream {
namespace {

using testing::ScriptedIo;

// The slices point into the strings of parts, which must outlive them and stay unchanged. An empty
// string becomes a slice of length 0.
std::vector<iovec> Slices(std::vector<std::string>& parts) {
    std::vector<iovec> iov;
    for (std::string& p : parts) iov.push_back({p.data(), p.size()});
    return iov;
}

TEST(Writer, ShortWritesAndSignalsResumeAndFailuresStop) {
    struct Case {
        const char* name;
        std::deque<long> script;
        int error;                 // the writer's error after the first Write
        std::size_t writtenBytes;  // of the first Write's 12 bytes
    };
    // In "short_in_a_slice" the calls take "ab", "c" and "defgh", the third crossing the empty
    // slice, and an unscripted call takes "ijkl". In "short_at_slice_edges" each short write ends
    // exactly where a slice does. A call that takes 0 bytes must end as ENOSPC instead of being
    // repeated.
    const std::vector<Case> cases = {
        {"whole", {}, 0, 12},
        {"short_in_a_slice", {2, 1, 5}, 0, 12},
        {"short_at_slice_edges", {4, 4}, 0, 12},
        {"interrupted", {-EINTR, 3, -EINTR}, 0, 12},
        {"disk_full", {5, -ENOSPC}, ENOSPC, 5},
        {"nothing_taken", {0}, ENOSPC, 0},
        {"pipe_closed", {-EPIPE}, EPIPE, 0},
        {"io_error_after_short", {7, -EIO}, EIO, 7},
    };
    for (const Case& c : cases) {
        ScriptedIo io;
        io.writeScript = c.script;
        Writer w(ScriptedIo::kOut);
        std::vector<std::string> parts = {"abcd", "", "efgh", "ijkl"};
        std::vector<iovec> iov = Slices(parts);
        EXPECT_EQ(w.Write(iov), c.error == 0) << c.name;
        EXPECT_EQ(w.error(), c.error) << c.name;
        EXPECT_EQ(io.written, std::string("abcdefghijkl").substr(0, c.writtenBytes)) << c.name;
        // After a failure nothing more goes out.
        std::vector<std::string> more = {"mn"};
        std::vector<iovec> next = Slices(more);
        const int calls = io.writeCalls;
        // The second Write must fail too, without reaching the descriptor: the call count stays as
        // it was.
        EXPECT_EQ(w.Write(next), c.error == 0) << c.name;
        if (c.error) {
            EXPECT_EQ(io.writeCalls, calls) << c.name;
        }
    }
}

// The scripted descriptor refuses more than IOV_MAX slices in a call with EINVAL, so passing all
// 5000 at once would fail. At 1024 a call, 5000 slices need at least 5 calls; smaller groups would
// pass as well.
TEST(Writer, ManySlicesGoOutInCallsTheSystemAllows) {
    ScriptedIo io;
    std::vector<std::string> parts;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        parts.push_back(std::to_string(i) + ",");
        expected += parts.back();
    }
    std::vector<iovec> iov = Slices(parts);
    Writer w(ScriptedIo::kOut);
    ASSERT_TRUE(w.Write(iov));
    EXPECT_EQ(io.written, expected);
    EXPECT_GE(io.writeCalls, 5);  // IOV_MAX is 1024 here
}

// Writing from a mapping whose file was shortened fails with EFAULT. The fault lies with the
// input, so it must show in readError as EIO while error stays 0; the two bytes taken before it
// remain written.
TEST(Writer, AMappedInputCutUnderItIsAReadError) {
    ScriptedIo io;
    io.writeScript = {2, -EFAULT};
    Writer w(ScriptedIo::kOut);
    EXPECT_FALSE(w.WriteMapped("abcdef", 6));
    EXPECT_EQ(w.readError(), EIO);
    EXPECT_EQ(w.error(), 0);
    EXPECT_EQ(io.written, "ab");
}

// WriteAll returns the errno itself, or 0 once everything is out. In the first case the calls take
// "m", are interrupted, take "es", and the unscripted last call takes "sage\n".
TEST(WriteAll, ResumesAndTellsTheError) {
    struct Case {
        std::deque<long> script;
        int result;
        std::string written;
    };
    const std::vector<Case> cases = {
        {{1, -EINTR, 2}, 0, "message\n"},
        {{3, 0}, ENOSPC, "mes"},
        {{-EPIPE}, EPIPE, ""},
    };
    for (const Case& c : cases) {
        ScriptedIo io;
        io.writeScript = c.script;
        EXPECT_EQ(WriteAll(ScriptedIo::kOut, "message\n"), c.result) << c.written;
        EXPECT_EQ(io.written, c.written);
    }
}

}  // namespace
}  // namespace quillory::stream
