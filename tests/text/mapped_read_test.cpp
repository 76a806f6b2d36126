// A regular file the batch tool reads is mapped rather than copied: the lines must be those a
// plain read gives, from wherever the descriptor stands, and a file another program cuts while
// it is mapped must read as zeros and be counted, never end the program.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "text/textfile.h"

namespace quillory {
namespace {

using testing::TempDir;
using testing::WriteFile;

// Lines of about 60 bytes up to `size` bytes, with a two-byte character in each.
std::string Text(std::size_t size, const std::string& end = "\r\n") {
    std::string text;
    for (unsigned i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i) + " \x82\xa0 " + std::string(i % 50, 'x') + end;
    text.resize(size);
    return text;
}

struct Read {
    FileResult result;
    std::vector<std::string> lines;
    std::string firstBreak;
    std::string seen;
    off_t offsetAfter = -1;
};

Read ReadAs(const std::string& path, FileAccess access, off_t from) {
    Read r;
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::lseek(fd, from, SEEK_SET), from);
    LineList lines;
    r.result = ReadTextFd(fd, access, lines, &r.firstBreak,
                          [&r](std::string_view raw) { r.seen.assign(raw); });
    r.lines = lines.ToStrings();
    r.offsetAfter = ::lseek(fd, 0, SEEK_CUR);
    ::close(fd);
    return r;
}

TEST(MappedRead, GivesWhatAReadGives) {
    constexpr std::size_t kMiB = 1 << 20;
    struct Case {
        const char* name;
        std::string text;
        off_t from;
    };
    const Case cases[] = {
        {"below_the_mapping_size", Text(kMiB - 1), 0},
        {"at_the_mapping_size", Text(kMiB), 0},
        {"page_multiple_without_last_lf", Text(2 * kMiB), 0},
        {"lf_only", Text(3 * kMiB + 17, "\n"), 0},
        {"from_an_odd_offset", Text(3 * kMiB), 12345},
        {"from_a_page_offset", Text(3 * kMiB), 8192},
        {"eof_byte_ends_early", Text(kMiB) + "\x1a" + Text(kMiB), 0},
        {"nul_cuts_a_line", Text(kMiB) + std::string("ab\0cd\r\n", 7) + Text(kMiB), 0},
        {"cr_at_the_end", Text(2 * kMiB) + "\r", 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        WriteFile(path, c.text);
        const Read mapped = ReadAs(path, FileAccess::Stream, c.from);
        const Read copied = ReadAs(path, FileAccess::Interactive, c.from);
        ASSERT_TRUE(mapped.result.ok()) << c.name;
        ASSERT_TRUE(copied.result.ok()) << c.name;
        EXPECT_EQ(mapped.lines, copied.lines) << c.name;
        EXPECT_EQ(mapped.firstBreak, copied.firstBreak) << c.name;
        EXPECT_EQ(mapped.seen, c.text.substr(static_cast<std::size_t>(c.from))) << c.name;
        EXPECT_EQ(mapped.result.dropped.nul, copied.result.dropped.nul) << c.name;
        EXPECT_EQ(mapped.result.dropped.earlyEnd, copied.result.dropped.earlyEnd) << c.name;
        EXPECT_EQ(mapped.offsetAfter, static_cast<off_t>(c.text.size())) << c.name;
    }
}

TEST(MappedRead, AFileCutWhileMappedReadsAsZerosAndIsCounted) {
    TempDir dir;
    const std::string path = dir.File("cut.txt");
    const std::string text = Text(8 << 20);
    WriteFile(path, text);
    LineList lines;
    const std::uint64_t before = MappedInputFaults();
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(ReadTextFd(fd, FileAccess::Stream, lines).ok());
        ::close(fd);
    }
    const std::string first(lines[0]);
    ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0);  // what another program may do meanwhile

    std::size_t zeros = 0, bytes = 0;
    for (std::string_view line : lines)
        for (char ch : line) {
            ++bytes;
            zeros += ch == '\0';
        }
    EXPECT_EQ(bytes, LineList(lines).content_bytes());
    EXPECT_GT(zeros, 0u) << "the lines past the cut still read as the old text";
    EXPECT_GT(MappedInputFaults(), before);
    EXPECT_EQ(std::string(lines[0]), first);  // before the cut nothing changed
    lines = LineList();                       // and giving the mapping back is safe
}

// Cuts the mapped source at the first write of a save, as another program might.
struct CuttingIo : FileIo {
    std::string source;
    bool cut = false;
    long Write(int fd, const void* buf, std::size_t n) override {
        if (!cut) {
            cut = true;
            if (::truncate(source.c_str(), 1 << 20) != 0) ADD_FAILURE() << "truncate failed";
        }
        return FileIo::Write(fd, buf, n);
    }
};

TEST(MappedRead, ASourceCutWhileSavingLeavesTheTargetAsItWas) {
    // The zeros the cut pages read as are not the user's text: the old file must stay, whether
    // the save replaces it or (with a second hard link) writes it in place.
    for (const bool linked : {false, true}) {
        TempDir dir;
        const std::string source = dir.File("source.txt");
        const std::string target = dir.File("target.txt");
        WriteFile(source, Text(8 << 20));
        WriteFile(target, "old\r\n");
        if (linked) {
            ASSERT_EQ(::link(target.c_str(), dir.File("link.txt").c_str()), 0);
        }
        LineList lines;
        {
            const int fd = ::open(source.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(ReadTextFd(fd, FileAccess::Stream, lines).ok());
            ::close(fd);
        }
        CuttingIo io;
        io.source = source;
        SetFileIoForTesting(&io);
        const FileResult r = SaveTextFile(target, lines, "\r\n");
        SetFileIoForTesting(nullptr);
        EXPECT_TRUE(io.cut);
        EXPECT_FALSE(r.ok()) << (linked ? "in place" : "replaced");
        EXPECT_EQ(testing::ReadFile(target), "old\r\n") << (linked ? "in place" : "replaced");
        lines = LineList();
    }
}

TEST(MappedRead, AFileCutBeforeItIsScannedIsAReadError) {
    TempDir dir;
    const std::string path = dir.File("cut.txt");
    WriteFile(path, Text(8 << 20));
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    LineList lines;
    lines.push_back("kept");
    // The cut comes after the mapping is made, while the raw bytes are looked at.
    const FileResult r = ReadTextFd(fd, FileAccess::Stream, lines, nullptr, [&](std::string_view) {
        ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0);
    });
    ::close(fd);
    EXPECT_EQ(r.status, FileStatus::ReadError);
    EXPECT_EQ(lines.ToStrings(), std::vector<std::string>{"kept"});
}

TEST(MappedRead, APipeReadToItsEndKeepsEveryByteAsItsBufferGrows) {
    // A pipe has no size: its buffer starts small and grows in place many times over.
    const std::string text = Text(9 << 20) + "last";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    LineList lines;
    std::string seen;
    const FileResult r = ReadTextFd(fds[0], FileAccess::Stream, lines, nullptr,
                                    [&](std::string_view raw) { seen.assign(raw); });
    writer.join();
    ::close(fds[0]);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(seen == text);
    std::size_t breaks = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
        ++breaks;
    EXPECT_EQ(lines.size(), breaks + 1);
    EXPECT_EQ(lines.content_bytes() + 2 * breaks, text.size());
    EXPECT_TRUE(std::string_view(lines[lines.size() - 1]).ends_with("last"));
}

}  // namespace
}  // namespace quillory
