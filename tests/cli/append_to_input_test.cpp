// Output appended to the input file itself (quillory-batch f >> f): the text is read as it
// stood when the run began, never what the run wrote after it, also when the copy of the text
// that needs no change stops part-way and the blocks go on from there.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "core/settings_store.h"
#include "tests/support/temp_dir.h"

namespace quillory::cli {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(AppendToInput, TheTextIsReadAsItStood) {
    InitLocaleEncoding();
    // More than one window of the copy's check (4 MiB) before the line that needs cutting.
    std::string head;
    for (int i = 0; head.size() < (5u << 20); ++i) head += "line " + std::to_string(i) + "\r\n";
    std::string tail;
    for (int i = 0; i < 1000; ++i) tail += "tail " + std::to_string(i) + "\r\n";
    const std::string text = head + "lf only\n" + tail;
    const std::string written = head + "lf only\r\n" + tail;
    for (const std::string threads : {"1", "8"}) {
        TempDir dir;
        const std::string file = dir.File("f.txt");
        WriteFile(file, text);
        Streams streams;
        streams.in = ::open("/dev/null", O_RDONLY);
        streams.out = ::open(file.c_str(), O_WRONLY | O_APPEND);
        streams.err = ::open(dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        MemorySettings settings;
        const int status = BatchMain({"--threads", threads, file}, settings, streams);
        ::close(streams.in);
        ::close(streams.out);
        ::close(streams.err);
        EXPECT_EQ(status, 0) << threads << ReadFile(dir.File("stderr"));
        const std::string now = ReadFile(file);
        EXPECT_EQ(now.size(), text.size() + written.size()) << threads;
        EXPECT_TRUE(now == text + written) << threads;
    }
}

}  // namespace
}  // namespace quillory::cli
