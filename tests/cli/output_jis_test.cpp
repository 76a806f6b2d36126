// --output-encoding iso-2022-jp, driven through the built quillory-batch: the kana method and
// the kanji designation come from --jis-kana/--jis-designation wherever they stand on the
// command line, else from the settings as for the JIS conversion, and the text always ends in
// ASCII.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Ran {
    int status = -1;
    std::string out;
};

class OutputJis : public ::testing::Test {
  protected:
    // The tool with `args` and `input` on standard input; the settings store lives in the
    // temporary directory (`ini` written there first when not empty).
    Ran Batch(const std::vector<std::string>& args, const std::string& input,
              const std::string& ini = "") {
        const std::string config = dir_.File("config");
        std::filesystem::create_directories(config + "/Tallowmere");
        if (!ini.empty()) WriteFile(config + "/Tallowmere/Quillory.conf", ini);
        WriteFile(dir_.File("in"), input);
        const std::string outPath = dir_.File("out");
        std::vector<std::string> argv{QUILLORY_BATCH};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int in = ::open(dir_.File("in").c_str(), O_RDONLY);
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open("/dev/null", O_WRONLY);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
        int ws = 0;
        ::waitpid(pid, &ws, 0);
        return {WIFEXITED(ws) ? WEXITSTATUS(ws) : -1, ReadFile(outPath)};
    }

    TempDir dir_;
};

// ｱｲ漢字 in Shift-JIS, then ASCII.
const std::string kLine = "\xb1\xb2\x8a\xbf\x8e\x9a";

TEST_F(OutputJis, KanaAndDesignationFromTheOptions) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"the defaults: SO/SI, ESC $ B",
         {"--output-encoding", "iso-2022-jp"},
         kLine + "x\n",
         "\x0e\x31\x32\x0f\x1b$B4A;z\x1b(Bx\n"},
        {"ESC ( I kana, ESC $ @",
         {"--jis-kana", "1", "--jis-designation", "0", "--output-encoding", "iso-2022-jp"},
         kLine + "\n",
         "\x1b(I12\x1b$@4A;z\x1b(B\n"},
        // The options may follow the encoding: they are settings of the whole run.
        {"options after the encoding: eight-bit kana, ESC $ ( D",
         {"--output-encoding", "iso-2022-jp", "--jis-kana", "2", "--jis-designation", "3"},
         kLine + "\n",
         "\xb1\xb2\x1b$(D4A;z\x1b(B\n"},
        {"ESC & @ ESC $ B",
         {"--output-encoding", "iso-2022-jp", "--jis-designation", "2"},
         "\x8a\xbf\n",
         "\x1b&@\x1b$B4A\x1b(B\n"},
        {"the last of each wins",
         {"--jis-kana", "2", "--jis-kana", "1", "--output-encoding", "iso-2022-jp"},
         "\xb1\n",
         "\x1b(I1\x1b(B\n"},
    };
    for (const auto& c : cases) {
        const Ran r = Batch(c.args, c.input);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

TEST_F(OutputJis, SettingsWhenNoOptionIsGiven) {
    const std::string ini = "[Jis]\nKana=1\nJis=0\n";
    Ran r = Batch({"--output-encoding", "iso-2022-jp"}, kLine + "\n", ini);
    EXPECT_EQ(r.out, "\x1b(I12\x1b$@4A;z\x1b(B\n");
    // An option overrides the stored setting.
    r = Batch({"--output-encoding", "iso-2022-jp", "--jis-kana", "0"}, kLine + "\n", ini);
    EXPECT_EQ(r.out, "\x0e\x31\x32\x0f\x1b$@4A;z\x1b(B\n");
}

// Whatever the last line holds and however the text ends, the output returns to ASCII before
// it ends, in every kana method.
TEST_F(OutputJis, TheTextEndsInAscii) {
    const std::vector<std::string> inputs = {kLine,      kLine + "\n",      "\xb1",
                                             "\x8a\xbf", "a\n\x8a\xbf\n\n", "\xb1\xb2\r\n"};
    for (const char* kana : {"0", "1", "2"}) {
        for (const auto& in : inputs) {
            const Ran r = Batch({"--output-encoding", "iso-2022-jp", "--jis-kana", kana}, in);
            ASSERT_EQ(r.status, 0);
            // The last shift or designation in the output is the return to ASCII.
            const std::size_t esc = r.out.rfind('\x1b');
            const std::size_t so = r.out.rfind('\x0e');
            const std::size_t si = r.out.rfind('\x0f');
            if (so != std::string::npos) {
                EXPECT_TRUE(si != std::string::npos && si > so) << in;
            }
            if (esc != std::string::npos) {
                EXPECT_EQ(r.out.compare(esc, 3, "\x1b(B"), 0) << "kana " << kana << ": " << r.out;
            }
            EXPECT_TRUE(esc != std::string::npos || so != std::string::npos ||
                        std::string(kana) == "2")
                << "no JIS written for " << in;
        }
    }
}

}  // namespace
}  // namespace quillory
