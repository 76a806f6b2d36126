// The batch tool's defaults on text that is not Shift-JIS: the input's encoding is guessed,
// every character survives every operation, and the result comes back in that encoding.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/iconv_helper.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::Iconv;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the tool with `input` on standard input through a pipe (what a shell pipeline gives),
// or from `stdinFile` when given.
Outcome RunTool(const std::vector<std::string>& args, const std::string& input,
                const std::string& stdinFile = "") {
    TempDir dir;
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int src = stdinFile.empty() ? in[0] : ::open(stdinFile.c_str(), O_RDONLY);
        ::dup2(src, 0), ::dup2(out[1], 1), ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<std::string> argv{QUILLORY_BATCH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    std::thread feed([&] {
        if (stdinFile.empty()) {
            std::string_view s = input;
            while (!s.empty()) {
                const ssize_t n = ::write(in[1], s.data(), s.size());
                if (n <= 0) break;
                s.remove_prefix(static_cast<std::size_t>(n));
            }
        }
        ::close(in[1]);
    });
    Outcome o;
    auto drain = [](int fd, std::string& to) {
        char buf[65536];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) to.append(buf, std::size_t(n));
        ::close(fd);
    };
    std::thread e([&] { drain(err[0], o.err); });
    drain(out[0], o.out);
    e.join();
    feed.join();
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    return o;
}

std::string Repeat(std::string_view s, int n) {
    std::string r;
    while (n-- > 0) r += s;
    return r;
}

// The cases: UTF-8 in, UTF-8 out, nothing cut, nothing turned into mojibake.
TEST(BatchLossless, Utf8DefaultsKeepEveryCharacter) {
    const struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input, out;
        int status;
    } cases[] = {
        {"wrap",
         {"--wrap", "20"},
         Repeat("日本語のテキストです", 3) + "\n",
         Repeat("日本語のテキストです\n", 3),
         0},
        {"narrow",
         {"--to-narrow", "alpha"},
         "ＡＢＣ テスト abc　全角\n",
         "ABC テスト abc　全角\n",
         0},
        {"beyond_cp932", {"--to-narrow", "alpha"}, "ＡＢ😀𠮷ｃ\n", "AB😀𠮷c\n", 0},
        {"named",
         {"--input-encoding", "utf-8", "--output-encoding", "utf-8", "--to-narrow", "alpha"},
         "ＡＢ😀𠮷ｃ é 한\n",
         "AB😀𠮷c é 한\n",
         0},
        {"one_way", {}, "‖ − ¢ £ ¬ 〜 — ¥ ‾ ∥ ～\n", "‖ − ¢ £ ¬ 〜 — ¥ ‾ ∥ ～\n", 0},
        {"bom",
         {"--upper"},
         "\xEF\xBB\xBF"
         "abc😀\r\n",
         "\xEF\xBB\xBF"
         "ABC😀\r\n",
         0},
        {"ill_formed",
         {"--input-encoding", "utf-8", "--output-encoding", "utf-8", "--upper"},
         "a\xFF\xE3\x81 é\xC0\n",
         "A\xFF\xE3\x81 é\xC0\n",
         0},
        // To Shift-JIS: the one-way forms, and 〓 counted for what has none.
        {"to_sjis", {"--output-encoding", "sjis"}, "‖−😀\n", "\x81\x61\x81\x7C\x81\xAC\n", 3},
    };
    for (const Case& c : cases) {
        const Outcome o = RunTool(c.args, c.input);
        EXPECT_EQ(o.status, c.status) << c.name << ": " << o.err;
        EXPECT_EQ(o.out, c.out) << c.name;
        EXPECT_EQ(o.err.empty(), c.status == 0) << c.name << ": " << o.err;
    }
    const Outcome o = RunTool({"--output-encoding", "sjis"}, "ab 😀\n");
    EXPECT_EQ(o.err, "1 character(s) could not be converted (the first at line 1, column 4)\n");
}

TEST(BatchLossless, EucAndUtf16ComeBackInTheirOwnEncoding) {
    Iconv toEuc("EUC-JP", "UTF-8");
    const std::string euc =
        *toEuc(Repeat("日本語のテキストです。東京都 abc\n", 3)) + "\xA9\xA1 \x8F\xB0\xA1 abc\n";
    Outcome o = RunTool({"--upper"}, euc);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, *toEuc(Repeat("日本語のテキストです。東京都 ABC\n", 3)) +
                         "\xA9\xA1 \x8F\xB0\xA1 ABC\n");
    // Into UTF-8 the unassigned pair has no character: U+FFFD, counted; never 85 40.
    o = RunTool({"--output-encoding", "utf-8"}, euc);
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.out.find("\xEF\xBF\xBD "), std::string::npos);
    EXPECT_EQ(o.out.find("\x85\x40"), std::string::npos);

    const std::string u16 = std::string("\xFF\xFE", 2) + std::string("a\0=\xD8\0\xDE\r\0\n\0", 10);
    o = RunTool({"--upper"}, u16);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, std::string("\xFF\xFE", 2) + std::string("A\0=\xD8\0\xDE\r\0\n\0", 10));
}

// A text of characters beyond code page 932 and stray bytes through the operations: each
// comes out whole, as often as it went in; only what the operation touches changes.
TEST(BatchLossless, EveryOperationKeepsTableCodesWhole) {
    // Stray bytes make a text no UTF-8 to the guess: those runs name the encodings.
    const std::vector<std::string> named = {"--input-encoding", "utf-8", "--output-encoding",
                                            "utf-8"};
    const std::vector<std::string> wellFormed = {"😀", "𠮷", "é", "한", "‖", "¢"};
    std::vector<std::string> all = wellFormed;
    all.push_back("\xFF");
    all.push_back("\xFE");  // each stray byte is a character of its own
    const std::vector<std::vector<std::string>> ops = {
        {"--wrap", "3"},
        {"--wrap", "7"},
        {"--indent-wrap", "5"},
        {"--cut", "9"},
        {"--indent", "4"},
        {"--to-narrow", "all"},
        {"--to-wide", "all"},
        {"--upper"},
        {"--lower"},
        {"--wide-upper"},
        {"--hiragana-to-katakana"},
        {"--katakana-to-hiragana"},
        {"--trim-trailing"},
        {"--trim-leading"},
        {"--join"},
        {"--insert", "5", "x"},
        {"--delete-columns", "3", "4"},
        {"--append", "z"},
        {"--replace", "あ", "い"},
    };
    for (const bool strays : {false, true}) {
        const std::vector<std::string>& pieces = strays ? all : wellFormed;
        std::string line;
        for (int k = 0; k < 3; ++k)
            for (const auto& p : pieces) line += p + "あ";
        const std::string input = line + "\n" + "  " + line + "  \n";
        for (const auto& op : ops) {
            std::vector<std::string> args = strays ? named : std::vector<std::string>{};
            args.insert(args.end(), op.begin(), op.end());
            const Outcome o = RunTool(args, input);
            ASSERT_EQ(o.status, 0) << op[0] << ": " << o.err;
            if (op[0] == "--cut" || op[0] == "--delete-columns") {
                // These drop characters: whatever is left is whole.
                std::string rest = o.out;
                for (const auto& p : pieces)
                    for (std::size_t at; (at = rest.find(p)) != std::string::npos;)
                        rest.erase(at, p.size());
                for (std::size_t i = 0; i < rest.size(); ++i)
                    if (static_cast<unsigned char>(rest[i]) >= 0x80) {
                        EXPECT_EQ(rest.substr(i, 3), "あ") << op[0] << " cut a piece: " << o.out;
                        i += 2;
                    }
                continue;
            }
            for (const auto& p : pieces) {
                std::size_t n = 0;
                for (std::size_t at = 0; (at = o.out.find(p, at)) != std::string::npos;
                     at += p.size())
                    ++n;
                EXPECT_EQ(n, 6u) << op[0] << " lost " << p << " in " << o.out;
            }
        }
    }
}

// Texts on the command line go through the document's table: an emoji typed finds the emoji
// read, and writes one. A text read as bytes has no place for it: a usage error, as before.
TEST(BatchLossless, TypedTextsUseTheTable) {
    Outcome o = RunTool({"--replace", "😀", "😺"}, "a😀b 😀\n");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "a😺b 😺\n");
    o = RunTool({"--search", "‖", "--append", " ¢"}, "‖\n∥\n");
    EXPECT_EQ(o.out, "‖ ¢\n∥\n");
    o = RunTool({"--input-encoding", "sjis", "--append", "😀"}, "abc\r\n");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("has no Shift-JIS form"), std::string::npos) << o.err;
}

TEST(BatchLossless, CheckWritesNothingAndTellsTheLoss) {
    TempDir dir;
    const std::string out = dir.File("out.txt");
    Outcome o = RunTool({"--check", "--output-encoding", "euc-jp", "-o", out}, "ok\nab😀\n");
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "1 character(s) could not be converted (the first at line 2, column 3)\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    o = RunTool({"--check", "--upper"}, "ab😀\n");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
}

TEST(BatchLossless, AFullTableIsAnErrorAndWritesNothing) {
    TempDir dir;
    const std::string out = dir.File("out.txt");
    std::string text;
    for (char32_t c = 0x1F000; c < 0x1F000 + 1000; ++c) {
        text += static_cast<char>(0xF0 | c >> 18);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    const Outcome o = RunTool({"--upper", "-o", out}, "日本語\n" + text + "\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("940"), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Shift-JIS input is still read as bytes: the same result as --input-encoding sjis, from a
// pipe and from a file, streamed or not; a pipe of endless NULs is refused at once.
TEST(BatchLossless, ShiftJisIsReadAsBytesAsBefore) {
    TempDir dir;
    Iconv toSjis("CP932", "UTF-8");
    const std::string sjis =
        *toSjis(Repeat("日本語のテキストです。ｶﾀｶﾅ abc　\r\n", 5000)) + "\x85\x40\xFF\x80 tail\r\n";
    WriteFile(dir.File("s.txt"), sjis);
    for (const auto& op : std::vector<std::vector<std::string>>{
             {"--upper"}, {"--wrap", "10"}, {"--to-narrow", "all"}, {"--join"}}) {
        std::vector<std::string> bytes = {"--input-encoding", "sjis"};
        bytes.insert(bytes.end(), op.begin(), op.end());
        const Outcome want = RunTool(bytes, sjis);
        ASSERT_EQ(want.status, 0) << want.err;
        EXPECT_EQ(RunTool(op, sjis).out, want.out) << op[0];
        EXPECT_EQ(RunTool(op, "", dir.File("s.txt")).out, want.out) << op[0];
    }
    const Outcome o = RunTool({"--upper"}, "", "/dev/zero");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("NUL"), std::string::npos) << o.err;
}

// A long ASCII start tells nothing: from a pipe as from a file, the text after it decides
// (a UTF-8 tail stays UTF-8 whole, a Shift-JIS tail is read as bytes as before).
TEST(BatchLossless, ALongAsciiHeadDoesNotDecideTheReading) {
    TempDir dir;
    Iconv toSjis("CP932", "UTF-8");
    const std::string tail = Repeat("日本語のテキストです", 3) + "\n";
    for (const std::size_t head : {std::size_t{100} << 10, std::size_t{3} << 20}) {
        const std::string ascii = Repeat("abc def\n", static_cast<int>(head / 8));
        const struct {
            const char* name;
            std::string input, out;
        } cases[] = {
            {"utf8", ascii + tail, ascii + Repeat("日本語のテキストです\n", 3)},
            {"sjis", ascii + *toSjis(tail), ascii + *toSjis(Repeat("日本語のテキストです\n", 3))},
        };
        for (const auto& c : cases) {
            WriteFile(dir.File("in.txt"), c.input);
            const Outcome piped = RunTool({"--wrap", "20"}, c.input);
            EXPECT_EQ(piped.status, 0) << c.name << " " << head << ": " << piped.err;
            EXPECT_TRUE(piped.out == c.out) << c.name << " " << head;
            EXPECT_TRUE(RunTool({"--wrap", "20"}, "", dir.File("in.txt")).out == c.out)
                << c.name << " " << head;
        }
    }
}

}  // namespace
}  // namespace quillory
