// The built quillory-batch, driven as scripts drive it: files, pipes, exit statuses, messages.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/doc.h"
#include "core/profile.h"
#include "tests/core/temp_dir.h"

namespace quillory {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class BatchTest : public ::testing::Test {
  protected:
    void SetUp() override { WriteFile(dir_.File("stdin"), ""); }

    // Runs the tool with `args`, `input` on standard input, the settings store in the temporary
    // directory. `fileSizeLimit` > 0 makes every write beyond that many bytes fail.
    Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
                long fileSizeLimit = 0, const char* stdoutPath = nullptr) {
        WriteFile(dir_.File("stdin"), input);
        const std::string outPath = stdoutPath ? stdoutPath : dir_.File("stdout");
        const std::string errPath = dir_.File("stderr");
        std::vector<std::string> argv{QUILLORY_BATCH};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_t pid = ::fork();
        if (pid == 0) {
            int in = ::open(dir_.File("stdin").c_str(), O_RDONLY);
            int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            for (const auto& [name, value] : env_) ::setenv(name.c_str(), value.c_str(), 1);
            if (fileSizeLimit > 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit rl{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &rl);
            }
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
        if (!stdoutPath) o.out = ReadFile(outPath);
        o.err = ReadFile(errPath);
        return o;
    }

    void WriteSettings(const std::string& ini) {
        std::filesystem::create_directories(config_ + "/Tallowmere");
        WriteFile(SettingsFile(), ini);
    }
    std::string SettingsFile() const { return config_ + "/Tallowmere/Quillory.conf"; }

    TempDir dir_;
    std::string config_ = dir_.File("config");
    std::vector<std::pair<std::string, std::string>> env_;  // more for the child
};

// ---- golden pipelines ----

TEST_F(BatchTest, ConversionChainFromFileToStandardOutput) {
    // JIS あい a, then half-width ｱ by SO/SI: to Shift-JIS, to codes and back, to EUC.
    WriteFile(dir_.File("in.jis"),
              "\x1b$B$\"$$\x1b(Ba\r\n"
              "\x0e\x31\x0f\r\n");
    Outcome o = Run({"--jis-to-sjis", "--to-code", dir_.File("in.jis")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "82 A0 82 A2 61 \r\nB1 \r\n");
    o = Run({"--jis-to-sjis", "--to-code", "--from-code", "--sjis-to-euc", dir_.File("in.jis")});
    EXPECT_EQ(o.status, 0) << o.err;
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
    EXPECT_EQ(o.out, "\x1b$@$\"\r\n\x1b(I1\x1b(Ba\r\n");
    // Without options the defaults (SO/SI, ESC $ B) hold; options come before what they change.
    o = Run({"--sjis-to-jis", "--jis-kana", "1"}, sjis);
    EXPECT_EQ(o.out,
              "\x1b$B$\"\r\n\x0e\x31\x0f"
              "a\r\n");
}

TEST_F(BatchTest, TargetOptionsBetweenOperations) {
    // LF-only input reads line by line like CR LF.
    const std::string input = "a1\nb2\nc3\nd4\ne5\n";
    Outcome o = Run({"--lines", "4", "2", "--upper",                                   // lines 2-4
                     "--select-all", "--search", "5", "--exclusive", "--append", "!",  // not 5
                     "--select-all", "--exclusive", "--interval", "2", "--indent", "2"},
                    input);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "  a1!\r\nB2!\r\n  C3!\r\nD4!\r\n  e5\r\n");
}

TEST_F(BatchTest, InPlaceRewritesEveryFileSafely) {
    const std::string f1 = dir_.File("one.txt"), f2 = dir_.File("two.txt");
    WriteFile(f1, "x  \r\n\r\ny\x81\x40\r\n");
    WriteFile(f2, "  \r\nz\r\n");
    ::chmod(f1.c_str(), 0640);
    Outcome o =
        Run({"--in-place", "--trim-trailing", "--delete-blank-lines", "--eol", "lf", f1, f2});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadFile(f1), "x\ny\n");
    EXPECT_EQ(ReadFile(f2), "z\n");
    // With several files each report names its file.
    o = Run({"--in-place", "--count-chars", f1, f2});
    EXPECT_EQ(o.err, f1 + ": 2\n" + f2 + ": 1\n");
    struct stat st {};
    ::stat(f1.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside them.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
        if (e.path().filename().string().rfind(".quillory", 0) == 0) ++entries;
    EXPECT_EQ(entries, 0);
}

TEST_F(BatchTest, StandardInputToStandardOutputWithWidthAndWrap) {
    // ＡＢｃ１: letters narrow, the digit stays wide; wrapping at 2 never splits １.
    Outcome o =
        Run({"--to-narrow", "alpha", "--wrap", "2"}, "\x82\x60\x82\x61\x82\x83\x82\x50\r\n");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "AB\r\nc\r\n\x82\x50\r\n");
    // "-" is standard input as well; -o writes a file instead.
    o = Run({"--lower", "-", "-o", dir_.File("out.txt")}, "ABC");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadFile(dir_.File("out.txt")), "abc\r\n");
}

TEST_F(BatchTest, ReplaceAndCountReportOnStandardError) {
    Outcome o = Run({"--replace", "ab", "b", "--count-chars", "--replace", "zz", "y",
                     "--range-replace", "[", "]", ""},
                    "aab\r\n\x82\xa0[x]y\r\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "ab\r\n\x82\xa0y\r\n");
    EXPECT_EQ(o.err, "1個の置換を行いました\n7\n文字列が見つかりません\n1個の置換を行いました\n");
}

TEST_F(BatchTest, SettingsComeFromTheStoreAndOptionsNeverChangeIt) {
    const std::string ini = "[System]\nCrLf=1\n\n[Jis]\nKana=2\nJis=3\n";
    WriteSettings(ini);
    Outcome o = Run({"--sjis-to-jis"}, "\xb1\x88\x9f\n");
    EXPECT_EQ(o.out, "\xb1\x1b$(D0!\r");
    o = Run({"--eol", "crlf", "--jis-kana", "0", "--sjis-to-jis"}, "\xb1\n");
    EXPECT_EQ(o.out, "\x0e\x31\r\n");
    EXPECT_EQ(ReadFile(SettingsFile()), ini);
}

TEST_F(BatchTest, RunsWithoutAnySettingsFile) {
    Outcome o = Run({"--sjis-to-jis"}, "\xb1\x88\x9f");
    EXPECT_EQ(o.out, "\x0e\x31\x0f\x1b$B0!\r\n");
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(BatchTest, SerialNumbersUseTheFillSetBeforeThem) {
    const std::string input = "a\nbcdef\n\n";
    EXPECT_EQ(Run({"--serial", "1", "3", "1", "1"}, input).out, "  1\r\n  2ef\r\n  3\r\n");
    EXPECT_EQ(Run({"--zero-fill", "--serial", "1", "3", "1", "1"}, input).out,
              "001\r\n002ef\r\n003\r\n");
}

TEST_F(BatchTest, ArgumentsAndMessagesFollowTheLocaleEncoding) {
    // An EUC-JP locale built into the temporary directory (skipped where localedef cannot).
    const std::string locales = dir_.File("locales");
    std::filesystem::create_directories(locales);
    const std::string make = "localedef -i ja_JP -f EUC-JP " + locales + "/ja_JP.eucJP 2>/dev/null";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no ja_JP locale source";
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
        std::vector<std::string> args{"-o", out};
        args.insert(args.end(), c.begin(), c.end());
        Outcome o = Run(args);
        EXPECT_EQ(o.status, 2) << c[0];
        EXPECT_EQ(o.out, "");
        ASSERT_FALSE(o.err.empty());
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        EXPECT_EQ(o.err.rfind("quillory-batch: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find("--help"), std::string::npos) << o.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c[0];
        EXPECT_EQ(ReadFile(file), "abc\r\n");
    }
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
    EXPECT_EQ(o.out.rfind("quillory-batch (Quillory) ", 0), 0u) << o.out;
}

// ---- file errors: exit 1, the message, the path and the reason; old files intact ----

TEST_F(BatchTest, UnreadableInput) {
    const std::string missing = dir_.File("missing.txt");
    const std::string out = dir_.File("out.txt");
    Outcome o = Run({"--upper", missing, "-o", out});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(missing), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("ファイルが見つかりません"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("No such file or directory"), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    // With --in-place the readable files are still done, and the status tells of the failure.
    const std::string ok = dir_.File("ok.txt");
    WriteFile(ok, "abc\r\n");
    o = Run({"--in-place", "--upper", missing, ok});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(ReadFile(ok), "ABC\r\n");
    // A directory is no text file.
    o = Run({"--upper", dir_.path().string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("ファイルが見つかりません"), std::string::npos) << o.err;
}

TEST_F(BatchTest, UnwritableOutputLeavesTheOldFile) {
    const std::string file = dir_.File("old.txt");
    const std::string old(4000, 'a');
    WriteFile(file, old + "\r\n");
    // Writes beyond 1000 bytes fail (EFBIG), even for a privileged user.
    Outcome o = Run({"--upper", "--in-place", file}, "", 1000);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(file), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("ファイルに書き込めません"), std::string::npos) << o.err;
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
        o = Run({"--upper"}, "abc\r\n", 0, "/dev/full");
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find("ファイルに書き込めません"), std::string::npos) << o.err;
    }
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

struct Family {
    const char* name;
    std::vector<std::string> args;
    std::function<void(CQuilloryDoc&, CMemoryProfile&)> run;
};

TEST_F(BatchTest, SameBytesAsTheDocumentOperations) {
    const std::string file = dir_.File("fixture.txt");
    WriteFile(file, kFixture);
    const std::vector<Family> families = {
        {"codes",
         {"--lines", "3", "10", "--jis-to-sjis", "--url-percent", "--url-equals", "--to-code",
          "--from-code", "--sjis-to-euc", "--euc-to-sjis", "--to-jis-code", "--from-jis-code",
          "--jis-kana", "2", "--sjis-to-jis", "--cr-to-newline", "--lf-to-newline",
          "--count-chars"},
         [](CQuilloryDoc& d, CMemoryProfile& p) {
             d.SetTargetConditions(3, 10, "", 1);
             d.JisToSjis();
             d.UrlPercentToSjis();
             d.UrlEqualsToSjis();
             d.CharsToHex();
             d.HexToChars();
             d.SjisToEuc();
             d.EucToSjis();
             d.CharsToJisHex();
             d.JisHexToChars();
             p.WriteProfileInt("Jis", "Kana", 2);
             d.SjisToJis();
             d.CrToLineBreak();
             d.LfToLineBreak();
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
         [](CQuilloryDoc& d, CMemoryProfile&) {
             d.m_nInterval = 2;
             d.ToFullWidth(WidthMode::All);
             d.UpperAscii();
             d.LowerWide();
             d.ToggleExclusive();
             d.ToHalfWidth(WidthMode::Kana);
             d.LowerAscii();
             d.HiraganaToKatakana();
             d.SelectAllLines();
             d.ToHalfWidth(WidthMode::Digits);
             d.ToFullWidth(WidthMode::Alphabet);
             d.UpperWide();
             d.KatakanaToHiragana();
             d.ToHalfWidth(WidthMode::All);
             d.ToFullWidth(WidthMode::Kana);
             d.ToFullWidth(WidthMode::Digits);
             d.ToHalfWidth(WidthMode::Alphabet);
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
         [](CQuilloryDoc& d, CMemoryProfile&) {
             d.m_strSearch = "e";
             d.m_nColumns = 12;
             d.IndentWrapLines();
             d.TrimLeadingBlanks();
             d.SelectAllLines();
             d.CollapseBlankLines();
             d.ClearBlankOnlyLines();
             d.SetTargetConditions(1, 6, d.m_strSearch, d.m_nInterval);
             d.m_nEmbedPos = 3;
             d.m_strEmbed = "EM";
             d.EmbedString();
             d.m_nInsertPos = 5;
             d.m_strInsert = "IN";
             d.InsertString();
             d.m_nSerialPos = 2;
             d.m_nSerialDigits = 4;
             d.m_nSerialInitial = 10;
             d.m_nSerialIncrement = -3;
             d.EmbedSerialNumbers();
             d.DeleteColumns(8, 9);
             d.SelectAllLines();
             d.ReplaceString("e", "E");
             d.ReplaceRange("[", "]", "<>");
             d.m_nColumns = 30;
             d.CutLines();
             d.m_nColumns = 9;
             d.WrapLines();
             d.m_nColumns = 1;
             d.IndentLines();
             d.TrimTrailingBlanks();
             d.DeleteBlankLines();
             d.AppendString("$");
             d.SetTargetConditions(2, 3, d.m_strSearch, d.m_nInterval);
             d.DeleteTargetLines();
             d.SetTargetConditions(4, 6, d.m_strSearch, d.m_nInterval);
             d.JoinLines();
         }},
    };
    for (const auto& f : families) {
        CMemoryProfile profile;
        CQuilloryDoc doc(profile);
        ASSERT_TRUE(doc.OnOpenDocument(file).ok());
        f.run(doc, profile);
        const std::string expected = dir_.File(std::string(f.name) + ".expected");
        ASSERT_TRUE(doc.OnSaveDocument(expected).ok());
        std::vector<std::string> args = f.args;
        args.push_back(file);
        Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << f.name << ": " << o.err;
        EXPECT_EQ(o.out, ReadFile(expected)) << f.name;
        EXPECT_NE(o.out, kFixture) << f.name << ": the operations changed nothing";
    }
}

}  // namespace
}  // namespace quillory
