/*
 * Checks how a Document is read from a file, written back, filled from pasted text and reverted.
 * Most tests work in a TempDir of their own with a MemorySettings profile, then compare the file
 * bytes, the lines, the target range and the modified flag. Failed writes are produced by putting
 * a FailingIo in place of the normal write layer through SetFileIoForTesting, which is global and
 * has to be reset with nullptr after the save. A failed save must leave the old file, the modified
 * flag and the directory as they were.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/doc.h"
#include "core/transaction.h"
#include "res/strings.h"
#include "tests/support/temp_dir.h"
#include "text/textfile.h"

namespace quillory {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Lines = std::vector<std::string>;

struct LoadCase {
    const char* name;
    std::string bytes;
    Lines lines;
    // GoogleTest finds this by argument-dependent lookup and prints the name, where it would
    // otherwise dump the raw bytes of inputs as long as 100,000 characters.
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

class LoadRules : public ::testing::TestWithParam<LoadCase> {};

// The target range of a freshly opened document covers all its lines, counted from 1. An empty
// file therefore has start 1 and end 0, a range without lines.
TEST_P(LoadRules, ReadsLinesByTextModeRules) {
    TempDir dir;
    const auto& c = GetParam();
    WriteFile(dir.File("in.txt"), c.bytes);
    MemorySettings profile;
    Document doc(profile);
    ASSERT_TRUE(doc.Open(dir.File("in.txt")).ok());
    EXPECT_EQ(doc.Lines().ToStrings(), c.lines);
    EXPECT_EQ(doc.Target().start(), 1);
    EXPECT_EQ(doc.Target().end(), static_cast<int>(c.lines.size()));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), dir.File("in.txt"));
}

// Shared by the input and the expected line of long_line_whole, so the two cannot drift apart.
const std::string k32766(32766, 'x');

// A line ends at LF, and the CRs directly before it go too, so "a\r\r\nb" gives a and b. A CR
// elsewhere is content, except at the very end of the file. Ctrl-Z ends the input but keeps the
// part of the line before it. A NUL drops the rest of its line, and the cut comes before the CR is
// removed: "ab\r", NUL, "x" becomes ab. Inputs with a NUL are built with an explicit length,
// because the literal would otherwise end there.
INSTANTIATE_TEST_SUITE_P(
    Core, LoadRules,
    ::testing::Values(
        LoadCase{"empty", "", {}}, LoadCase{"crlf", "a\r\nb\r\n", {"a", "b"}},
        LoadCase{"lf_only", "a\nb\n", {"a", "b"}}, LoadCase{"no_final_break", "a\r\nb", {"a", "b"}},
        LoadCase{"empty_lines_kept", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
        LoadCase{"cr_cr_lf", "a\r\r\nb", {"a", "b"}},
        LoadCase{"lone_cr_is_content", "a\rb\r\nc", {"a\rb", "c"}},
        LoadCase{"cr_only_file", "a\rb\rc\r", {"a\rb\rc"}},
        LoadCase{"ctrl_z_ends_file",
                 "a\r\nb\x1A"
                 "c\r\nd\r\n",
                 {"a", "b"}},
        LoadCase{"ctrl_z_first",
                 "\x1A"
                 "abc",
                 {}},
        LoadCase{"nul_cuts_line", std::string("ab\0cd\r\nef\r\n", 10), {"ab", "ef"}},
        LoadCase{"nul_then_cr", std::string("ab\r\0x\n", 6), {"ab"}},
        LoadCase{
            "sjis_bytes_intact", "\x82\xa0\x5c\r\n\x83\x81\x40", {"\x82\xa0\x5c", "\x83\x81\x40"}},
        // A long physical line stays one line (no split at 32,766 bytes).
        LoadCase{"long_line_whole", k32766 + "\r\n", {k32766}},
        LoadCase{
            "very_long_line", std::string(100000, 'y') + "\nz", {std::string(100000, 'y'), "z"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Load, MissingFileFailsWithNotFound) {
    TempDir dir;
    MemorySettings profile;
    Document doc(profile);
    FileResult r = doc.Open(dir.File("nope.txt"));
    EXPECT_EQ(r.status, FileStatus::NotFound);
    EXPECT_FALSE(r.reason.empty());
    EXPECT_EQ(std::string(res::kMsgFileNotFound), "ファイルが見つかりません");
    // A directory is reported like a missing file.
    EXPECT_EQ(doc.Open(dir.path().string()).status, FileStatus::NotFound);
}

struct SaveCase {
    int crlf;
    std::string expected;
};

// One document is saved again and again while the setting changes, so a terminator remembered from
// an earlier save would show. Each line gets the terminator, the last one included, although the
// text had none there. Values other than 0, 1 and 2 fall back to CR LF.
TEST(Save, TerminatorFollowsSettingAtEverySave) {
    TempDir dir;
    MemorySettings profile;
    Document doc(profile);
    doc.NewFromText("a\r\n\r\nb");
    const std::vector<SaveCase> cases = {{0, "a\r\n\r\nb\r\n"},
                                         {1, "a\r\rb\r"},
                                         {2, "a\n\nb\n"},
                                         {7, "a\r\n\r\nb\r\n"},
                                         {-1, "a\r\n\r\nb\r\n"}};
    for (const auto& c : cases) {
        profile.WriteInt("System", "CrLf", c.crlf);
        // The save before has cleared the flag; it must be set again for the check after this save
        // to prove anything.
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.Save(dir.File("out.txt")).ok()) << c.crlf;
        EXPECT_EQ(ReadFile(dir.File("out.txt")), c.expected) << c.crlf;
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST(Save, CrLfFileRoundTripsByteIdentical) {
    TempDir dir;
    std::string bytes;
    // The filler runs from 0x81 to 0x9E with 0 to 69 bytes a line, so lead bytes meet the
    // following text at odd and even offsets. It contains no NUL, Ctrl-Z, CR or LF, which loading
    // would act on.
    for (int i = 0; i < 2000; ++i)
        bytes += std::string(i % 70, static_cast<char>(0x81 + i % 30)) + "\x82\xa0 line\r\n";
    // The text has to end in CR LF, since saving terminates the last line as well and the bytes
    // would differ otherwise.
    bytes += "\r\n\r\nlast\r\n";
    WriteFile(dir.File("in.txt"), bytes);
    MemorySettings profile;
    Document doc(profile);
    ASSERT_TRUE(doc.Open(dir.File("in.txt")).ok());
    ASSERT_TRUE(doc.Save(dir.File("in.txt")).ok());
    EXPECT_EQ(ReadFile(dir.File("in.txt")), bytes);
}

TEST(Save, EmptyDocumentWritesEmptyFile) {
    TempDir dir;
    WriteFile(dir.File("e.txt"), "");
    MemorySettings profile;
    Document doc(profile);
    ASSERT_TRUE(doc.Open(dir.File("e.txt")).ok());
    EXPECT_EQ(doc.Target().end(), 0);
    // With no lines there is no terminator to write, so the file stays at zero bytes.
    ASSERT_TRUE(doc.Save(dir.File("e.txt")).ok());
    EXPECT_EQ(ReadFile(dir.File("e.txt")), "");
}

TEST(Save, KeepsPermissionBitsAndLeavesNoTemporaryFile) {
    TempDir dir;
    // The file must exist before the save, as its mode is what the save has to carry over.
    WriteFile(dir.File("p.txt"), "old\r\n");
    ::chmod(dir.File("p.txt").c_str(), 0640);
    MemorySettings profile;
    Document doc(profile);
    doc.NewFromText("new");
    ASSERT_TRUE(doc.Save(dir.File("p.txt")).ok());
    struct stat st {};
    ::stat(dir.File("p.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // Only p.txt itself may remain; a second entry would be a leftover temporary file.
    EXPECT_EQ(entries, 1);
}

// A write layer that fails at the n-th call of one kind.
struct FailingIo : FileIo {
    // Calls are counted from 0, so failWriteAt = 0 fails the first write and 3 the fourth, while
    // -1 never matches. The count belongs to the object and is not reset between saves.
    int failWriteAt = -1, writes = 0, err = ENOSPC;
    bool failFsync = false, failClose = false;
    // Requests above 7 bytes are cut in half and smaller ones go through whole, so a caller that
    // keeps offering the rest does finish. Offered 20 bytes, it takes 10, then 5, then the last 5.
    long Write(int fd, const void* b, std::size_t n) override {
        if (writes++ == failWriteAt) {
            errno = err;
            return -1;
        }
        // Short writes must be continued, not taken as the end.
        return FileIo::Write(fd, b, n > 7 ? n / 2 : n);
    }
    int Fsync(int fd) override {
        if (failFsync) {
            errno = EIO;
            return -1;
        }
        return FileIo::Fsync(fd);
    }
    int Close(int fd) override {
        // The descriptor is really closed before the error is reported, so a simulated failure
        // does not leak it.
        int r = FileIo::Close(fd);
        if (failClose) {
            errno = EIO;
            return -1;
        }
        return r;
    }
};

// Each case breaks a different step of the save: the first write, a later one, the flush to disk
// and the close. Since even the last of these must leave the old content, the target cannot be
// overwritten before all steps have succeeded.
TEST(Save, FailuresLeaveOldFileAndDocumentModified) {
    struct Case {
        const char* name;
        FailingIo io;
    };
    std::vector<Case> cases(4);
    cases[0] = {"first_write", {}};
    cases[0].io.failWriteAt = 0;
    cases[1] = {"later_write", {}};
    cases[1].io.failWriteAt = 3;
    cases[2] = {"fsync", {}};
    cases[2].io.failFsync = true;
    cases[3] = {"close", {}};
    cases[3].io.failClose = true;
    for (auto& c : cases) {
        TempDir dir;
        WriteFile(dir.File("t.txt"), "precious\r\n");
        MemorySettings profile;
        Document doc(profile);
        std::string big;
        // 42 bytes a round make 2,100,000 in all. The case later_write needs a text that takes at
        // least four writes to reach its failure.
        for (int i = 0; i < 50000; ++i) big += "0123456789012345678901234567890123456789\r\n";
        doc.NewFromText(big);
        doc.SetModifiedFlag(true);
        SetFileIoForTesting(&c.io);
        FileResult r = doc.Save(dir.File("t.txt"));
        // Reset before the checks and the next round, so nothing after this save runs through the
        // failing layer.
        SetFileIoForTesting(nullptr);
        EXPECT_EQ(r.status, FileStatus::CannotWrite) << c.name;
        EXPECT_TRUE(doc.IsModified()) << c.name;
        EXPECT_EQ(ReadFile(dir.File("t.txt")), "precious\r\n") << c.name;
        int entries = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
        EXPECT_EQ(entries, 1) << c.name << ": temporary file left behind";
    }
}

TEST(Save, ShortWritesStillWriteEverything) {
    TempDir dir;
    FailingIo io;  // halves every write, never fails
    MemorySettings profile;
    Document doc(profile);
    doc.NewFromText("alpha\r\nbeta\r\ngamma");
    SetFileIoForTesting(&io);
    ASSERT_TRUE(doc.Save(dir.File("s.txt")).ok());
    SetFileIoForTesting(nullptr);
    EXPECT_EQ(ReadFile(dir.File("s.txt")), "alpha\r\nbeta\r\ngamma\r\n");
}

TEST(Save, UnwritableTargetsFail) {
    TempDir dir;
    MemorySettings profile;
    Document doc(profile);
    doc.NewFromText("x");
    doc.SetModifiedFlag(true);
    // A directory as target.
    std::filesystem::create_directory(dir.File("sub"));
    EXPECT_EQ(doc.Save(dir.File("sub")).status, FileStatus::CannotWrite);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("sub")));
    // A directory that does not exist.
    EXPECT_EQ(doc.Save(dir.File("none/x.txt")).status, FileStatus::CannotWrite);
    // A directory without write permission (root ignores permission bits).
    if (::geteuid() != 0) {
        // Written while the directory still accepts new files. Afterwards the file itself stays
        // writable, but the directory no longer takes new entries, and the save has to fail
        // without touching the content.
        WriteFile(dir.File("sub/keep.txt"), "keep");
        ::chmod(dir.File("sub").c_str(), 0555);
        EXPECT_EQ(doc.Save(dir.File("sub/keep.txt")).status, FileStatus::CannotWrite);
        EXPECT_EQ(ReadFile(dir.File("sub/keep.txt")), "keep");
    }
    EXPECT_TRUE(doc.IsModified());
}

TEST(Save, FullDiskWhenAvailable) {
    // /dev/full answers every write with ENOSPC: the written bytes can never land.
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    MemorySettings profile;
    Document doc(profile);
    doc.NewFromText("x");
    std::string reason;
    LineList lines = SplitAtCrLfPairs("x");
    int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    // Writes straight to the open descriptor, because the device is to be written to itself and
    // not replaced under its name as a saved file would be.
    FileResult r = WriteTextFd(fd, lines, "\r\n");
    ::close(fd);
    EXPECT_EQ(r.status, FileStatus::CannotWrite);
}

TEST(ClipboardSplit, CrLfPairsOnly) {
    struct Case {
        std::string text;
        Lines lines;
    };
    // Unlike loading a file, a lone LF does not break a line here: "a\rb\nc" stays whole. A CR LF
    // ends a line and does not start another, so "\r\n" is one empty line and "a\r\n\r\n" is two
    // lines, not three.
    const std::vector<Case> cases = {
        {"", {}},       {"a\r\n\r\nb", {"a", "", "b"}}, {"a\r\n", {"a"}},
        {"\r\n", {""}}, {"a\rb\nc", {"a\rb\nc"}},       {"a\r\n\r\n", {"a", ""}},
    };
    for (const auto& c : cases) {
        MemorySettings profile;
        Document doc(profile);
        doc.NewFromText(c.text);
        EXPECT_EQ(doc.Lines().ToStrings(), c.lines) << c.text;
        EXPECT_EQ(doc.Target().end(), static_cast<int>(c.lines.size()));
        EXPECT_TRUE(doc.GetPathName().empty());
    }
}

TEST(Revert, RereadsAndCanBeUndone) {
    TempDir dir;
    WriteFile(dir.File("r.txt"), "one\r\ntwo\r\n");
    MemorySettings profile;
    Document doc(profile);
    ASSERT_TRUE(doc.Open(dir.File("r.txt")).ok());
    // Search text, interval and the remembered column value are set here so that the checks after
    // the reload can tell that it keeps them.
    doc.SetTarget(doc.Target().WithSearch("o").WithInterval(2));
    doc.Last().columns = 9;
    {
        // The braces end the transaction before the reload starts. Line indexes here count from 0,
        // while the target range counts from 1, so end 3 takes in the appended line.
        OperationTransaction t(doc);
        t.lines().set(0, "changed");
        t.lines().push_back("extra");
        t.SetTarget(t.target().WithRange(t.target().start(), 3));
        t.Commit();
    }
    ASSERT_TRUE(doc.ReloadFile().ok());
    EXPECT_EQ(doc.Lines().ToStrings(), (Lines{"one", "two"}));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.UndoAvailable());
    EXPECT_EQ(doc.Target().search(), "o");
    EXPECT_EQ(doc.Target().interval(), 2);
    EXPECT_EQ(doc.Last().columns, 9);
    // The undo step of the reload brings back the unsaved edit together with its target range, so
    // reverting by mistake loses nothing.
    doc.RestoreUndo();
    EXPECT_EQ(doc.Lines().ToStrings(), (Lines{"changed", "two", "extra"}));
    EXPECT_EQ(doc.Target().end(), 3);
}

TEST(Revert, UnnamedDocumentChangesNothing) {
    MemorySettings profile;
    Document doc(profile);
    doc.NewFromText("a\r\nb");
    doc.SetModifiedFlag(true);
    // Without a path there is nothing to read. The call has to fail before it takes an undo step,
    // or UndoAvailable would be true below.
    EXPECT_EQ(doc.ReloadFile().status, FileStatus::NotFound);
    EXPECT_EQ(doc.Lines().ToStrings(), (Lines{"a", "b"}));
    EXPECT_FALSE(doc.UndoAvailable());
    EXPECT_TRUE(doc.IsModified());
}

}  // namespace
}  // namespace quillory
