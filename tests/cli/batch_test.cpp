// The built quillory-batch, driven as scripts drive it: files, pipes, exit statuses, messages.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/doc.h"
#include "core/operations.h"
#include "core/settings_store.h"
#include "tests/support/iconv_helper.h"
#include "tests/support/requirements.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// What one run left behind. status is the exit status, or 128 plus the signal number when a signal
// ended the tool, so an abort (signal 6) shows as 134 and cannot pass for a tidy failure. out
// stays empty when the caller named its own standard output.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built program in a child process, with its three standard streams on files in a
// temporary directory. The members env_, stdinPath_, addressLimit_, runAs_ and program_ shape the
// child; a test sets them before Run, and they stay in force for its later runs until changed.
// GoogleTest builds a new fixture for each test, so neither files nor these settings pass from one
// test to the next.
class BatchTest : public ::testing::Test {
  protected:
    void SetUp() override { WriteFile(dir_.File("stdin"), ""); }

    // Runs the tool with `args`, `input` on standard input, the settings store in the temporary
    // directory. `fileSizeLimit` > 0 makes every write beyond that many bytes fail.
    Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
                long fileSizeLimit = 0, const char* stdoutPath = nullptr) {
        // Input and output go through files rather than pipes, so the parent can simply wait: no
        // pipe can fill up and leave both processes stuck.
        WriteFile(dir_.File("stdin"), input);
        const std::string outPath = stdoutPath ? stdoutPath : dir_.File("stdout");
        const std::string errPath = dir_.File("stderr");
        std::vector<std::string> argv{program_};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_t pid = ::fork();
        if (pid == 0) {
            int in = ::open(stdinPath_.empty() ? dir_.File("stdin").c_str() : stdinPath_.c_str(),
                            O_RDONLY);
            // O_TRUNC matters when a test runs the tool more than once, since the same file serves
            // each run and older, longer output would otherwise show behind the new.
            int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            // Applied after the defaults above, so a test's own LC_ALL replaces C.UTF-8. An empty
            // value removes the variable, which lets LC_MESSAGES or LANG decide.
            for (const auto& [name, value] : env_) {
                if (value.empty())
                    ::unsetenv(name.c_str());
                else
                    ::setenv(name.c_str(), value.c_str(), 1);
            }
            if (addressLimit_ > 0) {
                // Soft and hard limit are the same, and both survive execv, so the tool runs under
                // the limit from its first instruction.
                rlimit rl{addressLimit_, addressLimit_};
                ::setrlimit(RLIMIT_AS, &rl);
            }
            // The order is groups, group, user: once the user is changed, the process may no
            // longer change the other two. The streams are already open by now, so the user needs
            // no right to open them. Status 126 keeps a failed drop apart from 127, a failed exec.
            if (runAs_) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(runAs_->pw_gid) != 0 ||
                    ::setuid(runAs_->pw_uid) != 0)
                    ::_exit(126);
            }
            if (fileSizeLimit > 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                // Going over this limit normally kills the process with SIGXFSZ. An ignored signal
                // stays ignored across execv, so the tool's write returns EFBIG instead and its
                // own error handling is put to the test. The limit holds for standard output and
                // standard error too.
                rlimit rl{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &rl);
            }
            // execv wants a null-ended array of writable pointers. They point into argv's strings,
            // which stay alive until the new program takes over.
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
        int ws = 0;
        ::waitpid(pid, &ws, 0);
        Outcome o;
        o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        // A path named by the caller is not read back. For /dev/full that would not end, since the
        // device supplies zero bytes without limit.
        if (!stdoutPath) o.out = ReadFile(outPath);
        o.err = ReadFile(errPath);
        return o;
    }

    // Stores `ini` as the settings file that the child will find: Run points XDG_CONFIG_HOME at
    // config_, and the path below it is the one in SettingsFile. Calling it again replaces the
    // former contents.
    void WriteSettings(const std::string& ini) {
        std::filesystem::create_directories(config_ + "/Tallowmere");
        WriteFile(SettingsFile(), ini);
    }
    std::string SettingsFile() const { return config_ + "/Tallowmere/Quillory.conf"; }

    // Declared before config_, whose initialiser calls dir_.File; members are initialised in the
    // order of their declaration.
    TempDir dir_;
    std::string config_ = dir_.File("config");
    std::vector<std::pair<std::string, std::string>> env_;  // more for the child ("": unset)
    std::string stdinPath_;          // standard input from here instead of `input`
    // Zero means that the child keeps the limit it inherits.
    rlim_t addressLimit_ = 0;        // the child's address space, when set
    const passwd* runAs_ = nullptr;  // the child drops to this user (the test runs as root)
    std::string program_ = QUILLORY_BATCH;
    // Runs the tool as `user` from a copy in the temporary directory, since the build may be
    // where that user cannot go (a checkout in root's 0700 home). False when even the copy
    // cannot be reached (a private TMPDIR): the caller skips.
    bool RunAs(const passwd* user) {
        const std::string copy = dir_.File("quillory-batch");
        std::error_code ec;
        std::filesystem::copy_file(QUILLORY_BATCH, copy,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        // The copy must be executable for a user who is neither its owner nor in its group.
        if (ec || ::chmod(copy.c_str(), 0755) != 0) return false;
        // The access check runs in a child because dropping root cannot be undone: the test
        // process itself has to stay root for its later steps. access() judges by the real user
        // id, which setuid called by root changes along with the effective one.
        pid_t pid = ::fork();
        if (pid == 0) {
            const bool in = ::setgroups(0, nullptr) == 0 && ::setgid(user->pw_gid) == 0 &&
                            ::setuid(user->pw_uid) == 0 && ::access(copy.c_str(), X_OK) == 0 &&
                            ::access(dir_.path().c_str(), W_OK | X_OK) == 0;
            ::_exit(in ? 0 : 1);
        }
        int ws = 0;
        ::waitpid(pid, &ws, 0);
        if (!WIFEXITED(ws) || WEXITSTATUS(ws) != 0) return false;
        // Set once the trial has succeeded, so a false return leaves the fixture as it was. From
        // here on Run starts the copy and drops to `user`.
        program_ = copy;
        runAs_ = user;
        return true;
    }
    // Japanese messages (the locale need not be installed: its name decides).
    void Japanese() { env_.emplace_back("LC_ALL", "ja_JP.UTF-8"); }
};

// ---- golden pipelines ----

TEST_F(BatchTest, ConversionChainFromFileToStandardOutput) {
    // JIS あい a, then half-width ｱ by SO/SI: to Shift-JIS, to codes and back, to EUC.
    WriteFile(dir_.File("in.jis"),
              "\x1b$B$\"$$\x1b(Ba\r\n"
              "\x0e\x31\x0f\r\n");
    Outcome o = Run({"--jis-to-sjis", "--to-code", dir_.File("in.jis")});
    EXPECT_EQ(o.status, 0) << o.err;
    // Each byte becomes two hex digits and a space. あ and い give 82 A0 82 A2, the letter a gives
    // 61, and the 31 between SO and SI becomes the half-width kana B1.
    EXPECT_EQ(o.out, "82 A0 82 A2 61 \r\nB1 \r\n");
    o = Run({"--jis-to-sjis", "--to-code", "--from-code", "--sjis-to-euc", dir_.File("in.jis")});
    EXPECT_EQ(o.status, 0) << o.err;
    // Going to codes and back must lose nothing before the last step. In EUC the two kana are A4
    // A2 and A4 A4, and half-width B1 gets the prefix 8E.
    EXPECT_EQ(o.out,
              "\xa4\xa2\xa4\xa4"
              "a\r\n\x8e\xb1\r\n");
    EXPECT_EQ(o.err, "");
}

TEST_F(BatchTest, JisOptionsApplyToTheOperationsAfterThem) {
    // The shift state runs on from line to line; designation 0 is ESC $ @, kana method 1 is
    // ESC ( I.
    const std::string sjis =
        "\x82\xa0\r\n\xb1"
        "a\r\n";
    Outcome o = Run({"--jis-designation", "0", "--jis-kana", "1", "--sjis-to-jis"}, sjis);
    EXPECT_EQ(o.status, 0) << o.err;
    // あ becomes 24 22 after ESC $ @, and no escape closes the first line. B1 becomes 31 after ESC
    // ( I, and ESC ( B comes in before the letter a.
    EXPECT_EQ(o.out, "\x1b$@$\"\r\n\x1b(I1\x1b(Ba\r\n");
    // Without options the defaults (SO/SI, ESC $ B) hold; options come before what they change.
    o = Run({"--sjis-to-jis", "--jis-kana", "1"}, sjis);
    EXPECT_EQ(o.out,
              "\x1b$B$\"\r\n\x0e\x31\x0f"
              "a\r\n");
}

TEST_F(BatchTest, TargetOptionsBetweenOperations) {
    // LF-only input reads line by line like CR LF (and is written back with LF).
    const std::string input = "a1\nb2\nc3\nd4\ne5\n";
    Outcome o = Run({"--lines", "4", "2", "--upper",                                   // lines 2-4
                     "--select-all", "--search", "5", "--exclusive", "--append", "!",  // not 5
                     "--select-all", "--exclusive", "--interval", "2", "--indent", "2"},
                    input);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "  a1!\nB2!\n  C3!\nD4!\n  e5\n");
}

TEST_F(BatchTest, InPlaceRewritesEveryFileSafely) {
    const std::string f1 = dir_.File("one.txt"), f2 = dir_.File("two.txt");
    WriteFile(f1, "x  \r\n\r\ny\x81\x40\r\n");
    WriteFile(f2, "  \r\nz\r\n");
    ::chmod(f1.c_str(), 0640);
    // The order of the operations counts: trimming first empties the blank line at the top of the
    // second file, and the deletion after it can then remove that line.
    Outcome o =
        Run({"--in-place", "--trim-trailing", "--delete-blank-lines", "--eol", "lf", f1, f2});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    // The trailing blank 81 40 after y is a full-width space and is trimmed like the two ordinary
    // ones after x.
    EXPECT_EQ(ReadFile(f1), "x\ny\n");
    EXPECT_EQ(ReadFile(f2), "z\n");
    // With several files each report names its file.
    o = Run({"--in-place", "--count-chars", f1, f2});
    // x and y make 2 and z makes 1, so line ends are not counted. The expected text also fixes the
    // order of the reports: that of the files on the command line.
    EXPECT_EQ(o.err, f1 + ": 2\n" + f2 + ": 1\n");
    struct stat st {};
    ::stat(f1.c_str(), &st);
    // The file was set to 0640 before the first rewrite, so its permissions must outlast two runs
    // in place.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside them.
    int entries = 0;
    // Looks for names starting with ".quillory", the form this test expects a temporary file to
    // have; rfind with position 0 matches at the start alone.
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
        if (e.path().filename().string().rfind(".quillory", 0) == 0) ++entries;
    EXPECT_EQ(entries, 0);
}

TEST_F(BatchTest, StandardInputToStandardOutputWithWidthAndWrap) {
    // ＡＢｃ１: letters narrow, the digit stays wide; wrapping at 2 never splits １.
    Outcome o =
        Run({"--to-narrow", "alpha", "--wrap", "2"}, "\x82\x60\x82\x61\x82\x83\x82\x50\r\n");
    EXPECT_EQ(o.status, 0) << o.err;
    // "AB" fills the width of 2. On the next line c takes one column and １ two, which makes 3, so
    // １ moves to a line of its own.
    EXPECT_EQ(o.out, "AB\r\nc\r\n\x82\x50\r\n");
    // "-" is standard input as well; -o writes a file instead.
    o = Run({"--lower", "-", "-o", dir_.File("out.txt")}, "ABC");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    // The input had no line break at all, yet the output ends in CR LF: the last line gets the
    // default line end.
    EXPECT_EQ(ReadFile(dir_.File("out.txt")), "abc\r\n");
}

TEST_F(BatchTest, ReplaceAndCountReportOnStandardError) {
    const std::vector<std::string> args{"--replace", "ab", "b", "--count-chars",
                                        "--replace", "zz", "y", "--range-replace",
                                        "[",         "]",  ""};
    const std::string input = "aab\r\n\x82\xa0[x]y\r\n";
    Japanese();
    Outcome o = Run(args, input);
    EXPECT_EQ(o.status, 0);
    // Replacing ab by b turns "aab" into "ab". The result contains the search text again but is
    // not searched a second time, so one replacement is reported. The range from "[" to "]" goes
    // with its brackets, since the replacement is empty.
    EXPECT_EQ(o.out, "ab\r\n\x82\xa0y\r\n");
    // One message for each reporting step, in step order. The count is taken after the first
    // replacement: "ab" has 2 characters and "あ[x]y" has 5, which makes 7. A search text that is
    // not found is reported but leaves the status at 0.
    EXPECT_EQ(o.err, "1個の置換を行いました\n7\n文字列が見つかりません\n1個の置換を行いました\n");
}

TEST_F(BatchTest, MessagesAreEnglishOutsideAJapaneseLocale) {
    const std::string missing = dir_.File("missing.txt");
    // LC_ALL outranks LC_MESSAGES, which outranks LANG. In the fourth row German messages beat a
    // Japanese LANG, so English is expected. The empty values are needed because Run sets LC_ALL
    // itself, and no lower variable would count while it stands.
    struct Case {
        std::vector<std::pair<std::string, std::string>> env;
        bool japanese;
    } cases[] = {
        {{}, false},  // C.UTF-8
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US.UTF-8"}}, false},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP.UTF-8"}}, true},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, false},
        {{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, true},
    };
    for (const Case& c : cases) {
        env_ = c.env;
        Outcome o = Run({"--replace", "a", "b", "--replace", "z", "y"}, "aa\r\n");
        EXPECT_EQ(o.err, c.japanese ? "2個の置換を行いました\n文字列が見つかりません\n"
                                    : "2 replacement(s) made\nstring not found\n");
        o = Run({"--upper", missing});
        // The text in brackets is the system's reason and stays English here even when the message
        // before it is Japanese.
        EXPECT_EQ(o.err, "quillory-batch: " + missing + ": " +
                             (c.japanese ? "ファイルが見つかりません" : "file not found") +
                             " (No such file or directory)\n");
        o = Run({"--upper", "-o", dir_.File("no/dir/out.txt")}, "a");
        EXPECT_NE(o.err.find(c.japanese ? "ファイルに書き込めません" : "cannot write the file"),
                  std::string::npos)
            << o.err;
    }
}

// ---- encodings at the edges ----

// Shift-JIS text that every encoding below can hold (no half-width kana: ISO-2022-JP has none
// in iconv's form).
const std::string kSjisSample =
    "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58"
    "\x83\x67\r\nabc \x81\x60\x81\x5c\r\n";  // 日本語のテキスト, 〜―

TEST_F(BatchTest, EncodingsRoundTripByteForByteWithIconv) {
    // iconv's ISO-2022-JP has no 〜 (FF5E) or ― (2015): that sample stops before them.
    const std::string plainJis = kSjisSample.substr(0, kSjisSample.find("abc")) + "abc\r\n";
    // word is the tool's name for the encoding and iconvName the one iconv knows it by. bom holds
    // the bytes the test puts in front of iconv's result, which carries none for these names.
    struct Case {
        const char* word;
        const char* iconvName;
        const char* bom;
        std::string sjis;
    } cases[] = {
        {"utf-8", "UTF-8", "", kSjisSample},
        {"utf-8-bom", "UTF-8", "\xef\xbb\xbf", kSjisSample},
        {"utf-16le", "UTF-16LE", "", kSjisSample},
        {"utf-16be", "UTF-16BE", "", kSjisSample},
        {"euc-jp", "EUC-JP-MS", "", kSjisSample},
        {"iso-2022-jp", "ISO-2022-JP", "", plainJis},
    };
    for (const Case& c : cases) {
        WriteFile(dir_.File("in.sjis"), c.sjis);
        testing::Iconv iconv(c.iconvName, "CP932");
        // iconv serves as an independent reference. Checking the tool's writing against its own
        // reading would let the same mistake in both directions go unseen.
        const std::optional<std::string> expected = iconv(c.sjis);
        ASSERT_TRUE(expected) << c.word;
        const std::string encoded = c.bom + *expected;
        Outcome o = Run({"--output-encoding", c.word, dir_.File("in.sjis")});
        EXPECT_EQ(o.status, 0) << c.word << o.err;
        EXPECT_EQ(o.out, encoded) << c.word;
        WriteFile(dir_.File("in.enc"), encoded);
        o = Run({"--input-encoding", c.word, dir_.File("in.enc")});
        EXPECT_EQ(o.status, 0) << c.word << o.err;
        // Reading must give back the original bytes, line ends included, for an input with a byte
        // order mark as well as without one.
        EXPECT_EQ(o.out, c.sjis) << c.word;
        // auto finds it, from standard input too.
        o = Run({"--input-encoding", "auto"}, encoded);
        // The two UTF-16 rows have no byte order mark, so here the encoding has to be found from
        // the text alone.
        EXPECT_EQ(o.out, c.sjis) << c.word;
    }
}

TEST_F(BatchTest, GuessPrintsEachInputsEncoding) {
    WriteFile(dir_.File("a.txt"), kSjisSample);
    WriteFile(dir_.File("b.txt"), "\xef\xbb\xbfplain\n");
    WriteFile(dir_.File("c.txt"), "\x1b$B$\"\x1b(B\n");
    Outcome o = Run({"--guess", dir_.File("a.txt")});
    EXPECT_EQ(o.status, 0);
    // With a single input the encoding stands alone; with several, as below, each line starts with
    // the file's name.
    EXPECT_EQ(o.out, "Shift_JIS\n");
    o = Run({"--guess", dir_.File("a.txt"), dir_.File("b.txt"), dir_.File("c.txt")});
    EXPECT_EQ(o.out, dir_.File("a.txt") + ": Shift_JIS\n" + dir_.File("b.txt") + ": UTF-8 (BOM)\n" +
                         dir_.File("c.txt") + ": ISO-2022-JP\n");
    o = Run({"--guess"}, "\xe6\x97\xa5\xe6\x9c\xac\n");
    EXPECT_EQ(o.out, "UTF-8\n");
    o = Run({"--guess", dir_.File("missing.txt"), dir_.File("a.txt")});
    // The missing file sets the status but does not stop the run. The other file's line keeps its
    // name in front, since two inputs were asked for.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, dir_.File("a.txt") + ": Shift_JIS\n");
}

// Everything runs and is written; what could not be converted is reported and gives 3.
TEST_F(BatchTest, UnconvertibleGivesExitThreeAfterEverything) {
    // An empty err stands for a clean run with status 0, anything else for status 3. Columns are
    // not characters: あ takes two, so a bad character after it is at column 3. In "sjis_to_jis"
    // the first line holds the same bytes as the second, but --lines leaves it out, so it is
    // neither converted nor counted.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input, out, err;
    } cases[] = {
        {"utf8_to_sjis",
         {"--utf8-to-sjis", "--upper"},
         "a\r\nb\xf0\x9f\x98\x80"
         "c\r\n",
         "A\r\nB\x81\xac"  // the emoji has no Shift-JIS form: 〓
         "C\r\n",
         "1 character(s) could not be converted (the first at line 2, column 2)\n"},
        {"sjis_to_euc",
         {"--sjis-to-euc"},
         "\x82\xa0\xfb\xfc\xfa\x40\r\n",
         "\xa4\xa2\x80\x80\x80\x80\r\n",
         "2 character(s) could not be converted (the first at line 1, column 3)\n"},
        {"sjis_to_jis",
         {"--lines", "2", "2", "--sjis-to-jis"},
         "\xfb\xfc\r\nx\xfb\xfc\r\n",
         "\xfb\xfc\r\nx\xfb\xfc\r\n",
         "1 character(s) could not be converted (the first at line 2, column 2)\n"},
        {"output_encoding",
         {"--output-encoding", "euc-jp"},
         "\x82\xa0\r\n\xf0\x40\r\n",
         "\xa4\xa2\r\n\x80\x80\r\n",
         "1 character(s) could not be converted (the first at line 2, column 1)\n"},
        {"input_encoding",
         {"--input-encoding", "utf-8"},
         "ok\n\xe3\x81\x82\xff\n",
         "ok\n\x82\xa0\x81\xac\n",  // a byte that is no UTF-8 is no Shift-JIS either
         "1 character(s) could not be converted (the first at line 2, column 3)\n"},
        {"all_converted", {"--sjis-to-utf8"}, "\x82\xa0\r\n", "\xe3\x81\x82\r\n", ""},
    };
    for (const Case& c : cases) {
        Outcome o = Run(c.args, c.input);
        EXPECT_EQ(o.status, c.err.empty() ? 0 : 3) << c.name;
        EXPECT_EQ(o.out, c.out) << c.name;
        EXPECT_EQ(o.err, c.err) << c.name;
    }
    Japanese();
    Outcome o = Run({"--sjis-to-euc"}, "\xfb\xfc\r\n");
    EXPECT_EQ(o.err, "変換できない文字が 1 個あります (最初は 1 行 1 桁)\n");
    // A file that could not be written outweighs it.
    o = Run({"--sjis-to-euc", "-o", dir_.File("no/dir/out.txt")}, "\xfb\xfc\r\n");
    // Status 3 promises that the output was written, so a failed write has to win with status 1.
    EXPECT_EQ(o.status, 1);
}

// Bytes the load rules would cut are refused, on the streamed and the whole-document path,
// unless the input is decoded or --allow-cut is given.
TEST_F(BatchTest, InputTheLoadRulesWouldCutIsRefused) {
    // The length is passed because a string built from the bare literal would end at its first
    // NUL.
    const std::string nul("ab\0cd\r\nef\r\n", 10);
    const std::string utf16 = std::string(
        "\xff\xfe"
        "a\0\r\0\n\0",
        8);
    // The rows named "_whole" leave err empty although they fail; for them it is enough that the
    // message mentions an offset. An end mark 1A as the very last byte loses no text and is
    // accepted, whereas one with text behind it is refused. With --allow-cut the line "ab", NUL,
    // "cd" is read as "ab".
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out, err;
    } cases[] = {
        {"nul_streamed",
         {"--upper"},
         nul,
         1,
         "",
         "quillory-batch: (standard input): NUL byte at offset 2: not read (--allow-cut reads it "
         "cut, or name its encoding with --input-encoding)\n"},
        {"nul_whole", {"--join"}, nul, 1, "", ""},
        {"early_end",
         {"--upper"},
         "x\r\n\x1ay",
         1,
         "",
         "quillory-batch: (standard input): end-of-text byte 0x1A at offset 3 before the end: "
         "not read (--allow-cut reads the text before it)\n"},
        {"early_end_whole", {"--sjis-to-euc"}, "x\r\n\x1ay", 1, "", ""},
        {"final_eof", {"--upper"}, "x\r\n\x1a", 0, "X\r\n", ""},
        {"allow_cut", {"--allow-cut", "--upper"}, nul, 0, "AB\r\nEF\r\n", ""},
        {"utf16_decoded", {"--input-encoding", "utf-16le"}, utf16, 0, "a\r\n", ""},
    };
    for (const Case& c : cases) {
        Outcome o = Run(c.args, c.input);
        EXPECT_EQ(o.status, c.status) << c.name << o.err;
        EXPECT_EQ(o.out, c.out) << c.name;
        if (c.status != 0 && c.err.empty())
            EXPECT_NE(o.err.find("offset"), std::string::npos) << c.name << o.err;
        else
            EXPECT_EQ(o.err, c.err) << c.name;
    }
    // UTF-16 is no NUL input: by default it is decoded, and written back as UTF-16.
    WriteFile(dir_.File("u16.txt"), utf16);
    Outcome o = Run({"--in-place", "--upper", dir_.File("u16.txt")});
    EXPECT_EQ(o.status, 0) << o.err;
    // The byte order mark is back as well, so the result is again 8 bytes long and differs from
    // the input in one letter.
    EXPECT_EQ(ReadFile(dir_.File("u16.txt")), std::string("\xff\xfe"
                                                          "A\0\r\0\n\0",
                                                          8));
    // Read as bytes, it is refused, and a file rewritten in place is left as it was.
    WriteFile(dir_.File("u16.txt"), utf16);
    o = Run({"--input-encoding", "sjis", "--in-place", "--upper", dir_.File("u16.txt")});
    EXPECT_EQ(o.status, 1);
    // The refusal has to come before anything is written, because the input is also the output.
    EXPECT_EQ(ReadFile(dir_.File("u16.txt")), utf16);
}

// ---- line ends: the input's own, the stored one only without a break or when asked ----

TEST_F(BatchTest, LineEndsFollowTheInput) {
    // The rows with a stored value and a break in the input use values that would give another
    // result if they were followed. Stored 0 stands for CR LF and 1 for CR, as the last row and
    // the "no break" row show. A break behind the end mark still sets the line end although the
    // text there is cut away. The last --eol wins.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string input;
        std::string stored;  // "System"/"CrLf", "" for none
        std::string out;
    } cases[] = {
        {"CR LF first", {}, "a\r\nb\nc", "2", "A\r\nB\r\nC\r\n"},
        {"LF first", {}, "a\nb\r\n", "0", "A\nB\n"},
        {"lone CR is content", {}, "a\rb\nc\r\n", "", "A\rB\nC\n"},
        {"no break: stored", {}, "abc", "1", "ABC\r"},
        {"no break, nothing stored", {}, "abc", "", "ABC\r\n"},
        {"break after the end mark", {"--allow-cut"}, "ab\x1a\n", "2", "AB\n"},
        {"--eol settings", {"--eol", "settings"}, "a\nb\n", "1", "A\rB\r"},
        {"--eol as given", {"--eol", "cr"}, "a\r\nb\r\n", "2", "A\rB\r"},
        {"the last --eol", {"--eol", "lf", "--eol", "settings"}, "a\n", "0", "A\r\n"},
    };
    for (const Case& c : cases) {
        // No stored value means no settings file at all, so the one written for an earlier row has
        // to go.
        if (c.stored.empty())
            std::filesystem::remove(SettingsFile());
        else
            WriteSettings("[System]\nCrLf=" + c.stored + "\n");
        std::vector<std::string> args = c.options;
        args.push_back("--upper");
        // The same case runs twice, through standard input and through a named file, since the
        // line end must be found alike on both ways in.
        EXPECT_EQ(Run(args, c.input).out, c.out) << c.name << " (standard input)";
        WriteFile(dir_.File("in.txt"), c.input);
        args.push_back(dir_.File("in.txt"));
        EXPECT_EQ(Run(args, c.input).out, c.out) << c.name << " (file)";
    }
}

TEST_F(BatchTest, EachFileKeepsItsOwnLineEnds) {
    const std::string dos = dir_.File("dos.txt"), unix = dir_.File("unix.txt");
    // The first break far into the file, its CR the last byte a first read would see.
    const std::string longLine(65535, 'x');
    // The CR lands at offset 65535 and its LF at 65536, on the two sides of a 64 KiB boundary.
    // Taken apart, the pair would look like a lone CR, which is content, and the LF after y would
    // then decide.
    WriteFile(dos, longLine + "\r\ny\n");
    WriteFile(unix, "p\nq\r\n");
    Outcome o = Run({"--in-place", "--upper", dos, unix});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadFile(dos), std::string(65535, 'X') + "\r\nY\r\n");
    // The second file starts with LF and must not inherit CR LF from the one before it in the same
    // run.
    EXPECT_EQ(ReadFile(unix), "P\nQ\n");
}

TEST_F(BatchTest, SettingsComeFromTheStoreAndOptionsNeverChangeIt) {
    const std::string ini = "[System]\nCrLf=1\n\n[Jis]\nKana=2\nJis=3\n";
    WriteSettings(ini);
    Outcome o = Run({"--eol", "settings", "--sjis-to-jis"}, "\xb1\x88\x9f\n");
    // Kana=2 leaves the half-width B1 as it is, Jis=3 announces the kanji with ESC $ ( D, and 88
    // 9F becomes 30 21, printed as "0!". CrLf=1 ends the line with CR, because --eol settings asks
    // for the stored value over the input's LF.
    EXPECT_EQ(o.out, "\xb1\x1b$(D0!\r");
    o = Run({"--eol", "crlf", "--jis-kana", "0", "--sjis-to-jis"}, "\xb1\n");
    // Both options override the stored values for this run: the kana goes out after SO, and the
    // line ends in CR LF.
    EXPECT_EQ(o.out, "\x0e\x31\r\n");
    EXPECT_EQ(ReadFile(SettingsFile()), ini);
}

TEST_F(BatchTest, RunsWithoutAnySettingsFile) {
    Outcome o = Run({"--sjis-to-jis"}, "\xb1\x88\x9f");
    // With nothing stored, B1 goes out between SO and SI, the kanji after ESC $ B, and the line
    // ends in CR LF.
    EXPECT_EQ(o.out, "\x0e\x31\x0f\x1b$B0!\r\n");
    // Reading the defaults must not leave a settings file behind.
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(BatchTest, SerialNumbersUseTheFillSetBeforeThem) {
    const std::string input = "a\nbcdef\n\n";
    // The number takes three columns from column 1 and overwrites what stands there: "bcdef" keeps
    // its "ef". Shorter lines, even an empty one, are lengthened to hold it.
    EXPECT_EQ(Run({"--serial", "1", "3", "1", "1"}, input).out, "  1\n  2ef\n  3\n");
    EXPECT_EQ(Run({"--zero-fill", "--serial", "1", "3", "1", "1"}, input).out, "001\n002ef\n003\n");
}

TEST_F(BatchTest, ArgumentsAndMessagesFollowTheLocaleEncoding) {
    // An EUC-JP locale built into the temporary directory (skipped where localedef cannot).
    QUILLORY_REQUIRE(testing::MissingTool("localedef", "libc-bin"));
    QUILLORY_REQUIRE(testing::MissingFile("/usr/share/i18n/locales/ja_JP", "locales"));
    QUILLORY_REQUIRE(testing::MissingFile("/usr/share/i18n/charmaps/EUC-JP.gz", "locales"));
    const std::string locales = dir_.File("locales");
    std::filesystem::create_directories(locales);
    const std::string make = "localedef -i ja_JP -f EUC-JP " + locales + "/ja_JP.eucJP 2>/dev/null";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no ja_JP locale source";
    // LOCPATH makes the C library look for locales in this directory, so nothing has to be
    // installed on the system. LC_ALL replaces the C.UTF-8 that Run sets.
    env_ = {{"LOCPATH", locales}, {"LC_ALL", "ja_JP.eucJP"}};
    // あ typed in EUC-JP (A4 A2) reaches the document as Shift-JIS (82 A0).
    Outcome o = Run({"--replace", "b", "\xa4\xa2"}, "ab\r\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "a\x82\xa0\r\n");
    // "1個の置換を行いました" in EUC-JP.
    EXPECT_EQ(
        o.err,
        "1\xb8\xc4\xa4\xce\xc3\xd6\xb4\xb9\xa4\xf2\xb9\xd4\xa4\xa4\xa4\xde\xa4\xb7\xa4\xbf\n");
    // Bytes that are no EUC-JP text are a usage error.
    o = Run({"--append", "\xa4"});
    EXPECT_EQ(o.status, 2);
}

// ---- usage errors: exit 2, one line naming the problem and --help, nothing written ----

TEST_F(BatchTest, UsageErrorsWriteNothing) {
    const std::string file = dir_.File("keep.txt");
    const std::string out = dir_.File("never.txt");
    const std::vector<std::vector<std::string>> cases = {
        {"--no-such-option", file},
        {"--upper", "--wrap"},                      // missing argument
        {"--wrap", "ten", file},                    // malformed number
        {"--interval", "0", file},                  // out of range
        {"--append", "\xF0\x9F\x98\x80", file},     // no Shift-JIS form
        {"--to-wide", "most", file},                // not a mode
        {"--upper", file, dir_.File("other.txt")},  // several files without --in-place
    };
    for (const auto& c : cases) {
        WriteFile(file, "abc\r\n");
        // The output option comes first, so the parser has already accepted an output file when it
        // meets the mistake. The file must still not be created.
        std::vector<std::string> args{"-o", out};
        args.insert(args.end(), c.begin(), c.end());
        Outcome o = Run(args);
        EXPECT_EQ(o.status, 2) << c[0];
        EXPECT_EQ(o.out, "");
        ASSERT_FALSE(o.err.empty());
        // The first line break is also the last character, so the message is exactly one line.
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        EXPECT_EQ(o.err.rfind("quillory-batch: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find("--help"), std::string::npos) << o.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c[0];
        EXPECT_EQ(ReadFile(file), "abc\r\n");
    }
    // Run on its own because --in-place cannot be combined with the -o used above. The parser lets
    // the euro sign pass and keeps the message with the step; the refusal comes when the run turns
    // out to read bytes.
    Outcome o = Run({"--in-place", "--append", "\xE2\x82\xAC", file});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("U+20AC"), std::string::npos) << o.err;
    EXPECT_EQ(ReadFile(file), "abc\r\n");
}

TEST_F(BatchTest, HelpAndVersion) {
    Outcome o = Run({"--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("--sjis-to-jis"), std::string::npos);
    EXPECT_NE(o.out.find("シフトJIS→JIS"), std::string::npos);
    // When a run streams and when it loads the whole text.
    EXPECT_NE(o.out.find("A run streams"), std::string::npos);
    EXPECT_NE(o.out.find("--threads N"), std::string::npos);
    o = Run({"--version"});
    EXPECT_EQ(o.status, 0);
    // The text after the name is left open, so a new version number does not break the test.
    EXPECT_EQ(o.out.rfind("quillory-batch (Quillory) ", 0), 0u) << o.out;
}

// ---- file errors: exit 1, the message, the path and the reason; old files intact ----

TEST_F(BatchTest, UnreadableInput) {
    Japanese();
    const std::string missing = dir_.File("missing.txt");
    const std::string out = dir_.File("out.txt");
    Outcome o = Run({"--upper", missing, "-o", out});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(missing), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("ファイルが見つかりません"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("No such file or directory"), std::string::npos) << o.err;
    // A missing input must not leave an empty output file behind, which a script could take for a
    // result.
    EXPECT_FALSE(std::filesystem::exists(out));
    // With --in-place the readable files are still done, and the status tells of the failure.
    const std::string ok = dir_.File("ok.txt");
    WriteFile(ok, "abc\r\n");
    o = Run({"--in-place", "--upper", missing, ok});
    EXPECT_EQ(o.status, 1);
    // The readable file comes after the missing one, so this shows that the run goes on past a
    // failure.
    EXPECT_EQ(ReadFile(ok), "ABC\r\n");
    // A directory is no text file.
    o = Run({"--upper", dir_.path().string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("ファイルが見つかりません"), std::string::npos) << o.err;
}

TEST_F(BatchTest, UnwritableOutputLeavesTheOldFile) {
    Japanese();
    const std::string file = dir_.File("old.txt");
    // With its line end the file has 4002 bytes, far beyond the 1000 that may be written, while
    // the error message still fits under the limit that also holds for standard error.
    const std::string old(4000, 'a');
    WriteFile(file, old + "\r\n");
    // Writes beyond 1000 bytes fail (EFBIG), even for a privileged user.
    Outcome o = Run({"--upper", "--in-place", file}, "", 1000);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(file), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("ファイルに書き込めません"), std::string::npos) << o.err;
    // The write has failed part-way by now, so the old text can be complete only if the new text
    // was not written over it.
    EXPECT_EQ(ReadFile(file), old + "\r\n");
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
        if (e.path().filename().string().rfind(".quillory", 0) == 0) ++entries;
    EXPECT_EQ(entries, 0);
    // -o into a folder that does not exist.
    o = Run({"--upper", file, "-o", dir_.File("no/such/dir/out.txt")});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("ファイルに書き込めません"), std::string::npos) << o.err;
    // A full standard output.
    if (std::filesystem::exists("/dev/full")) {
        // Writes to /dev/full fail with ENOSPC. The text is a few bytes long, so the failure must
        // be noticed on the one small write there is.
        o = Run({"--upper"}, "abc\r\n", 0, "/dev/full");
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find("ファイルに書き込めません"), std::string::npos) << o.err;
    }
}

// ---- faults: nothing lost, nothing written from a partial read ----
// (A read failing part-way: tests/stream/read_fault_test.cpp.)

TEST_F(BatchTest, UnreadableStreamsExitOne) {
    const std::string out = dir_.File("out.txt");
    // A directory as standard input.
    stdinPath_ = dir_.path().string();
    Outcome o = Run({"--upper", "-o", out});
    EXPECT_EQ(o.status, 1);
    // Opening a directory for reading succeeds and the first read fails, so the error arises in
    // the read and not in the open as for a missing file.
    EXPECT_NE(o.err.find("(Is a directory)"), std::string::npos) << o.err;
    // Run prefers this path to its `input` argument for as long as it is set.
    stdinPath_.clear();
    // /proc/self/mem cannot be read from its start.
    o = Run({"--upper", "/proc/self/mem", "-o", out});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("/proc/self/mem: "), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(BatchTest, NonRegularOutputsAreWrittenNotReplaced) {
    const std::string file = dir_.File("in.txt");
    WriteFile(file, "abc\r\n");
    // A FIFO with a reader.
    const std::string fifo = dir_.File("fifo");
    const std::string got = dir_.File("got.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing waits for a reader, so cat has to be on its way before the tool
    // starts; otherwise Run would not return.
    pid_t reader = ::fork();
    if (reader == 0) {
        ::execl("/bin/sh", "sh", "-c", ("cat '" + fifo + "' > '" + got + "'").c_str(), nullptr);
        ::_exit(127);
    }
    Outcome o = Run({"--upper", file, "-o", fifo});
    ::waitpid(reader, nullptr, 0);
    EXPECT_EQ(o.status, 0) << o.err;
    // Read after cat has ended, which happens once the tool has closed its end of the FIFO;
    // earlier, the copy might be incomplete.
    EXPECT_EQ(ReadFile(got), "ABC\r\n");
    struct stat st {};
    // lstat looks at the name itself. Had the tool put a regular file in its place, as it may for
    // ordinary output, the type would show it.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A link to the tool's own standard output.
    const std::string link = dir_.File("to_stdout");
    ASSERT_EQ(::symlink("/proc/self/fd/1", link.c_str()), 0);
    o = Run({"--upper", file, "-o", link});
    EXPECT_EQ(o.status, 0) << o.err;
    // /proc/self is resolved by the process that opens it, so the link leads to the tool's own
    // standard output, which Run captures.
    EXPECT_EQ(o.out, "ABC\r\n");
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // A device node of our own with the null device's numbers.
    const std::string dev = dir_.File("dev");
    // Making a device node needs privileges, so this part is passed over where mknod fails.
    if (::mknod(dev.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        o = Run({"--upper", file, "-o", dev});
        EXPECT_EQ(o.status, 0) << o.err;
        ASSERT_EQ(::lstat(dev.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    // A link loop fails; a dangling link creates its target.
    ASSERT_EQ(::symlink("loop2", dir_.File("loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", dir_.File("loop2").c_str()), 0);
    o = Run({"--upper", file, "-o", dir_.File("loop1")});
    EXPECT_EQ(o.status, 1);
    // strerror gives the English text in the test, and the tool runs under C.UTF-8 here, so both
    // word the reason alike.
    EXPECT_NE(o.err.find(std::strerror(ELOOP)), std::string::npos) << o.err;
    ASSERT_EQ(::symlink("made.txt", dir_.File("dangling").c_str()), 0);
    EXPECT_EQ(Run({"--upper", file, "-o", dir_.File("dangling")}).status, 0);
    // The link's target is relative and is resolved from the link's own directory, where the new
    // file must appear.
    EXPECT_EQ(ReadFile(dir_.File("made.txt")), "ABC\r\n");
}

TEST_F(BatchTest, WholeDocumentInPlaceOverAHardLinkedFileKeepsItsText) {
    // A large input is mapped; a file with another link is written through in place, and the
    // first line grows, so the write would overtake lines still to be read from the mapping.
    std::string text;
    // The empty line in each pair gives --join something to work on. The loop stops at the first
    // length of 3 MiB or more.
    for (int i = 0; text.size() < (3u << 20); ++i) text += "line " + std::to_string(i) + "\r\n\r\n";
    const std::string h = dir_.File("big.txt"), h2 = dir_.File("big2.txt");
    const std::string copy = dir_.File("copy.txt");
    WriteFile(h, text);
    WriteFile(copy, text);
    ASSERT_EQ(::link(h.c_str(), h2.c_str()), 0);
    // The expected text comes from the same operations on a file without a second link, sent to
    // standard output, where reading and writing cannot meet.
    const Outcome want = Run({"--join", "--indent", "8", copy});
    ASSERT_EQ(want.status, 0);
    // Guards the test itself: if the operations changed nothing, an input left as it was would
    // pass for a correct result.
    ASSERT_NE(want.out, text);
    EXPECT_EQ(Run({"--join", "--indent", "8", "--in-place", h}).status, 0);
    // Read through the other name, so this also shows that the shared file was written and not
    // replaced. The comparison sits inside EXPECT_TRUE, which keeps megabytes of text out of a
    // failure message.
    EXPECT_TRUE(ReadFile(h2) == want.out);
}

TEST_F(BatchTest, InPlaceKeepsHardLinksOwnersAndWriteProtection) {
    const std::string h = dir_.File("h.txt"), h2 = dir_.File("h2.txt");
    WriteFile(h, "abc\r\n");
    ASSERT_EQ(::link(h.c_str(), h2.c_str()), 0);
    EXPECT_EQ(Run({"--upper", "--in-place", h}).status, 0);
    // A replacement under the first name would leave the old text under the second.
    EXPECT_EQ(ReadFile(h2), "ABC\r\n");

    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
    const std::string owned = dir_.File("owned.txt");
    WriteFile(owned, "abc\r\n");
    ASSERT_EQ(::chown(owned.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(owned.c_str(), 0640), 0);
    EXPECT_EQ(Run({"--upper", "--in-place", owned}).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(owned.c_str(), &st), 0);
    // The tool runs as root here, so a newly made file would belong to root unless its owner and
    // group were carried over.
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // As nobody, in a directory nobody may write: a 444 file is refused like `echo x > ro.txt`.
    ASSERT_EQ(::chown(dir_.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string ro = dir_.File("ro.txt");
    WriteFile(ro, "abc\r\n");
    ASSERT_EQ(::chown(ro.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir_.File("stdin").c_str(), 0644), 0);
    // Checks the premise before the tool is tried: the system itself must refuse this write to
    // nobody. The drop happens in a child so that the test stays root.
    pid_t shell = ::fork();
    if (shell == 0) {
        if (::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0)
            ::execl("/bin/sh", "sh", "-c", ("echo x > '" + ro + "' 2>/dev/null").c_str(), nullptr);
        ::_exit(127);
    }
    int ws = 0;
    ::waitpid(shell, &ws, 0);
    // 127 means that the drop or the start of the shell failed, which would say nothing about the
    // file, so it does not count as a refusal.
    ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) != 0 && WEXITSTATUS(ws) != 127);
    // From here on Run starts the tool as nobody. As root the 444 mode would not stop it, and the
    // test would prove nothing.
    if (!RunAs(nobody))
        GTEST_SKIP() << "nobody cannot reach the temporary directory " << dir_.path();
    Japanese();
    Outcome o = Run({"--upper", "--in-place", ro});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("ファイルに書き込めません (Permission denied)"), std::string::npos)
        << o.err;
    EXPECT_EQ(ReadFile(ro), "abc\r\n");
}

TEST_F(BatchTest, OutOfMemoryIsAnErrorWithAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    Japanese();
    const std::string file = dir_.File("m.txt");
    const std::string out = dir_.File("out.txt");
    WriteFile(file, "abc\r\ndef\r\n");
    // 1 GiB, less than half of the 2147483647 columns asked for below, so the memory must run out
    // whatever the machine has. The limit stays on for the runs after the loop as well.
    addressLimit_ = rlim_t{1} << 30;
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--indent", "2147483647", "--in-place", file},
             {"--cut", "2147483647", file, "-o", out},
         }) {
        Outcome o = Run(args);
        EXPECT_EQ(o.status, 1) << args[0];
        EXPECT_NE(o.err.find(file + ": メモリが不足しています"), std::string::npos) << o.err;
        // The first case rewrites this file in place, so running out of memory must come before
        // its text is touched.
        EXPECT_EQ(ReadFile(file), "abc\r\ndef\r\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Endless NUL bytes: refused at once, or read by the load rules until memory runs out.
    stdinPath_ = "/dev/zero";
    Outcome o = Run({"--upper", "-o", out});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("(standard input): NUL"), std::string::npos) << o.err;
    // This input has no end, so the address limit is what makes the run stop.
    o = Run({"--allow-cut", "--upper", "-o", out});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("(standard input): メモリが不足しています"), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(BatchTest, ShiftJisLocaleTakesTextArgumentsAsBytes) {
    const std::string locales = dir_.File("locales");
    std::filesystem::create_directories(locales);
    // With -c localedef writes the locale in spite of warnings, and its status may then still be
    // non-zero. The test therefore looks for the result and ignores the status.
    const std::string make =
        "localedef -c -i ja_JP -f SHIFT_JIS " + locales + "/ja_JP.SJIS >/dev/null 2>&1";
    std::system(make.c_str());
    if (!std::filesystem::exists(locales + "/ja_JP.SJIS")) GTEST_SKIP() << "no SHIFT_JIS locale";
    env_ = {{"LOCPATH", locales}, {"LC_ALL", "ja_JP.SJIS"}};
    // Backslash and tilde, and a kanji whose second byte is 0x5C (表 = 95 5C).
    Outcome o =
        Run({"--search", "\\", "--append", "~\x95\x5c", "--replace", "~", "\\"}, "a\\b\r\nc\r\n");
    EXPECT_EQ(o.status, 0) << o.err;
    // The search picks the first line for its backslash, so the second gets nothing appended. The
    // appended "~表" then has its tilde replaced by a backslash, and 表 comes through whole although
    // its second byte is the backslash's own 5C.
    EXPECT_EQ(o.out, "a\\b\\\x95\x5c\r\nc\r\n");
    // "1個の置換を行いました" in Shift-JIS.
    EXPECT_EQ(o.err,
              "1\x8c\xc2\x82\xcc\x92\x75\x8a\xb7\x82\xf0\x8d\x73\x82\xa2\x82\xdc"
              "\x82\xb5\x82\xbd\n");
    // A lead byte without its second byte is no text.
    o = Run({"--append", "\x82"});
    EXPECT_EQ(o.status, 2);
}

// ---- the batch result is what the document operation gives in-process ----

// A fixture with a bit of everything the operations look at.
const char kFixture[] =
    "  Hello, World \x81\x40\r\n"
    "\r\n"
    "\x82\xa0\x82\xa2\x83\x4a\x83\x69 \xb1\xb2\xde abc ABC \x82\x60\x82\x81\x82\x50\r\n"
    "   \r\n"
    "\r\n"
    "%82%A0%41+x=82=A0 \x1b$B$\"\x1b(B\r\n"
    "\x8e\xb1\xa4\xa2 tail\tTAB\r\n"
    "[remove]keep[this]too\r\n"
    "4142 2422 2424\r\n"
    "line\rwith\rcr\r\n"
    "\x81\x40\x81\x40indented text that is long enough to wrap around\r\n";

// The same work said twice: args for the command line and run as calls on a Document. The two must
// list the same operations in the same order, so a change to one needs the same change to the
// other.
struct Family {
    const char* name;
    std::vector<std::string> args;
    // The settings are passed along because some options, such as --jis-kana, have no document
    // operation and are matched by a stored value.
    std::function<void(Document&, MemorySettings&)> run;
};

// Each family's calls run on a Document in this process, which is saved to a file; the built tool
// then gets the matching options for the same input, and the bytes are compared. A difference
// points at the command line or the streaming, as the operations are shared.
TEST_F(BatchTest, SameBytesAsTheDocumentOperations) {
    const std::string file = dir_.File("fixture.txt");
    WriteFile(file, kFixture);
    const std::vector<Family> families = {
        {"codes",
         {"--lines", "3", "10", "--jis-to-sjis", "--url-percent", "--url-equals", "--to-code",
          "--from-code", "--sjis-to-euc", "--euc-to-sjis", "--to-jis-code", "--from-jis-code",
          "--jis-kana", "2", "--sjis-to-jis", "--cr-to-newline", "--lf-to-newline",
          "--count-chars"},
         [](Document& d, MemorySettings& p) {
             d.SetTarget(TargetLines(3, 10, "", 1, d.Target().exclusive()));
             ops::JisToSjis(d);
             ops::UrlPercentToSjis(d);
             ops::UrlEqualsToSjis(d);
             ops::CharsToHex(d);
             ops::HexToChars(d);
             ops::SjisToEuc(d);
             ops::EucToSjis(d);
             ops::CharsToJisHex(d);
             ops::JisHexToChars(d);
             // Written directly before SjisToJis, where --jis-kana stands among the arguments.
             p.WriteInt("Jis", "Kana", 2);
             ops::SjisToJis(d);
             ops::CrToLineBreak(d);
             ops::LfToLineBreak(d);
         }},
        {"forms",
         {"--interval",
          "2",
          "--to-wide",
          "all",
          "--upper",
          "--wide-lower",
          "--exclusive",
          "--to-narrow",
          "kana",
          "--lower",
          "--hiragana-to-katakana",
          "--select-all",
          "--to-narrow",
          "digits",
          "--to-wide",
          "alpha",
          "--wide-upper",
          "--katakana-to-hiragana",
          "--to-narrow",
          "all",
          "--to-wide",
          "kana",
          "--to-wide",
          "digits",
          "--to-narrow",
          "alpha"},
         [](Document& d, MemorySettings&) {
             // An interval narrows the target in force and leaves its other parts alone, which is
             // what --interval does on the command line.
             d.SetTarget(d.Target().WithInterval(2));
             ops::ToFullWidth(d, WidthMode::All);
             ops::UpperAscii(d);
             ops::LowerWide(d);
             ops::ToggleExclusive(d);
             ops::ToHalfWidth(d, WidthMode::Kana);
             ops::LowerAscii(d);
             ops::HiraganaToKatakana(d);
             ops::SelectAllLines(d);
             ops::ToHalfWidth(d, WidthMode::Digits);
             ops::ToFullWidth(d, WidthMode::Alphabet);
             ops::UpperWide(d);
             ops::KatakanaToHiragana(d);
             ops::ToHalfWidth(d, WidthMode::All);
             ops::ToFullWidth(d, WidthMode::Kana);
             ops::ToFullWidth(d, WidthMode::Digits);
             ops::ToHalfWidth(d, WidthMode::Alphabet);
         }},
        {"format",
         {"--search",
          "e",
          "--indent-wrap",
          "12",
          "--trim-leading",
          "--select-all",
          "--collapse-blank-lines",
          "--clear-blank-only-lines",
          "--lines",
          "1",
          "6",
          "--embed",
          "3",
          "EM",
          "--insert",
          "5",
          "IN",
          "--serial",
          "2",
          "4",
          "10",
          "-3",
          "--delete-columns",
          "8",
          "9",
          "--select-all",
          "--replace",
          "e",
          "E",
          "--range-replace",
          "[",
          "]",
          "<>",
          "--cut",
          "30",
          "--wrap",
          "9",
          "--indent",
          "1",
          "--trim-trailing",
          "--delete-blank-lines",
          "--append",
          "$",
          "--lines",
          "2",
          "3",
          "--delete-lines",
          "--lines",
          "4",
          "6",
          "--join"},
         [](Document& d, MemorySettings&) {
             d.SetTarget(d.Target().WithSearch("e"));
             ops::IndentWrap(d, 12);
             ops::TrimLeadingBlanks(d);
             ops::SelectAllLines(d);
             ops::CollapseBlankLines(d);
             ops::ClearBlankOnlyLines(d);
             // --lines sets the range alone: search text, interval and exclusive flag are carried
             // over from the target in force. Leaving them at fixed values here could differ from
             // the tool after an earlier --search.
             d.SetTarget(TargetLines(1, 6, d.Target().search(), d.Target().interval(),
                                     d.Target().exclusive()));
             ops::EmbedString(d, 3, "EM");
             ops::InsertString(d, 5, "IN");
             // The first four values are the words given to --serial. The fifth has no counterpart
             // among the arguments, so it must agree with what the tool does by default.
             ops::EmbedSerialNumbers(d, format::SerialFormat{2, 4, 10, -3, true});
             ops::DeleteColumns(d, 8, 9);
             ops::SelectAllLines(d);
             ops::ReplaceString(d, "e", "E");
             ops::ReplaceRange(d, "[", "]", "<>");
             ops::Cut(d, 30);
             ops::Wrap(d, 9);
             ops::Indent(d, 1);
             ops::TrimTrailingBlanks(d);
             ops::DeleteBlankLines(d);
             ops::AppendString(d, "$");
             d.SetTarget(TargetLines(2, 3, d.Target().search(), d.Target().interval(),
                                     d.Target().exclusive()));
             ops::DeleteTargetLines(d);
             d.SetTarget(TargetLines(4, 6, d.Target().search(), d.Target().interval(),
                                     d.Target().exclusive()));
             ops::JoinLines(d);
         }},
    };
    for (const auto& f : families) {
        // A new store for each family, so the kana method written by "codes" does not reach the
        // families after it.
        MemorySettings profile;
        Document doc(profile);
        ASSERT_TRUE(doc.Open(file).ok());
        f.run(doc, profile);
        const std::string expected = dir_.File(std::string(f.name) + ".expected");
        // Saving goes through the document's own writing, so the comparison takes in line ends and
        // the end of the text as well as the operations.
        ASSERT_TRUE(doc.Save(expected).ok());
        std::vector<std::string> args = f.args;
        args.push_back(file);
        Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << f.name << ": " << o.err;
        EXPECT_EQ(o.out, ReadFile(expected)) << f.name;
        // If both sides did nothing, they would agree as well; this makes sure that the family has
        // changed the text.
        EXPECT_NE(o.out, kFixture) << f.name << ": the operations changed nothing";
    }
}

}  // namespace
}  // namespace quillory
