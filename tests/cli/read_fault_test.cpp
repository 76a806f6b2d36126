// A read that fails part-way, as a failing disk does, through a FileIo double: the batch run
// writes nothing, commits nothing, says which input it could not read and exits 1, for a
// named file (in place, -o, standard output) and for standard input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "cli/messages.h"
#include "core/settings_store.h"
#include "res/strings.h"
#include "tests/support/temp_dir.h"
#include "text/textfile.h"

namespace quillory::cli {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Reads of one file (by device and inode, so a descriptor of it on standard input counts) give
// `after` bytes, then fail with EIO.
class FailingReads : public FileIo {
  public:
    // The file must exist already, since it is known by device and inode from here on and not by
    // its path. The object then puts itself in as the FileIo in use, so it has to live for the
    // whole run under test.
    FailingReads(const std::string& path, long after) : after_(after) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        SetFileIoForTesting(this);
    }
    // Takes the double out again, so that no pointer to a destroyed object stays behind. It does
    // not bring back an earlier double, so two of them must not be nested.
    ~FailingReads() override { SetFileIoForTesting(nullptr); }

    long Read(int fd, void* buf, std::size_t n) override {
        struct stat st {};
        // A descriptor of another file, or one that fstat cannot tell about, is read as usual and
        // does not count towards the limit.
        if (::fstat(fd, &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_)
            return FileIo::Read(fd, buf, n);
        // Once the limit is reached every further read of the file fails too, also through a newly
        // opened descriptor, because the count belongs to the object.
        if (done_ >= after_) {
            errno = EIO;
            return -1;
        }
        // Cuts the request to what is left, which the check above keeps greater than zero. With a
        // limit of 1000, a first request for 4096 bytes gives at most 1000 and the next call
        // fails.
        n = std::min<std::size_t>(n, static_cast<std::size_t>(after_ - done_));
        const long r = FileIo::Read(fd, buf, n);
        // End of file and real errors add nothing to the count.
        if (r > 0) done_ += r;
        return r;
    }

  private:
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    long after_;
    long done_ = 0;
};

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Calls BatchMain within this process, so the FileIo double applies to it, with the three streams
// on real files. The output files are truncated at each call and hold the bytes of one run only.
Result RunTool(const TempDir& dir, const std::vector<std::string>& args,
               const std::string& stdinPath) {
    Streams streams;
    streams.in = ::open(stdinPath.c_str(), O_RDONLY);
    streams.out = ::open(dir.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    streams.err = ::open(dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    MemorySettings settings;
    Result r;
    r.status = BatchMain(args, settings, streams);
    ::close(streams.in);
    ::close(streams.out);
    ::close(streams.err);
    r.out = ReadFile(dir.File("stdout"));
    r.err = ReadFile(dir.File("stderr"));
    return r;
}

// Adds whole lines until the size is reached, each with two blanks for --trim-trailing to remove.
// The text is far longer than the 1000 bytes the double gives, so the error comes in the middle of
// it.
std::string LargeText() {
    std::string s;
    for (int i = 0; s.size() < 588895; ++i)
        s += "line " + std::to_string(i) + " with trailing  \r\n";
    return s;
}

TEST(ReadFault, AReadErrorWritesNothingAndExitsOne) {
    InitLocaleEncoding();
    TempDir dir;
    const std::string file = dir.File("f.txt");
    const std::string out = dir.File("out.txt");
    const std::string empty = dir.File("empty");
    const std::string text = LargeText();
    WriteFile(file, text);
    WriteFile(empty, "");
    // The end of the expected message, in the locale's encoding; the input's name goes before it.
    const std::string cannotRead =
        ": " + Utf8ToLocale(MessageText(res::kMsgCannotReadAll)) + " (Input/output error)";
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"in_place", {"--trim-trailing", "--in-place", file}},
        {"output", {"--trim-trailing", file, "-o", out}},
        {"stdout", {"--trim-trailing", file}},
        {"threads", {"--trim-trailing", "--threads", "8", file, "-o", out}},
    };
    for (const auto& c : cases) {
        Result r;
        {
            // The inner block ends the double's life before the files are checked.
            FailingReads io(file, 1000);
            r = RunTool(dir, c.args, empty);
        }
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find(file + cannotRead), std::string::npos) << c.name << ": " << r.err;
        // This matters most for the in-place case, where the input is also the file to be written.
        EXPECT_EQ(ReadFile(file), text) << c.name;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
        // Counts files whose names start with ".quillory"; rfind from position 0 equals 0 only for
        // such a prefix. None may be left beside the input.
        std::size_t left = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            left += e.path().filename().string().rfind(".quillory", 0) == 0;
        EXPECT_EQ(left, 0u) << c.name;
    }
    // Standard input alike.
    {
        // The file comes only as standard input, so the double must know it by its inode, and the
        // message names the stream instead of a path.
        FailingReads io(file, 1000);
        const Result r = RunTool(dir, {"--trim-trailing", "-o", out}, file);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("(standard input)" + cannotRead), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Without the fault the same run succeeds (the double itself changes nothing else).
    {
        // The limit lies far above the size of the text and is never reached. This run comes last
        // because it creates the output file whose absence is checked above.
        FailingReads io(file, 100000000);
        EXPECT_EQ(RunTool(dir, {"--trim-trailing", file, "-o", out}, empty).status, 0);
    }
    std::string trimmed = text;
    for (std::size_t p = 0; (p = trimmed.find("  \r\n", p)) != std::string::npos;)
        trimmed.erase(p, 2);
    EXPECT_EQ(ReadFile(out), trimmed);
}

}  // namespace
}  // namespace quillory::cli
