// The batch tool's argument parser: argv to a checked list of steps.
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/batch_args.h"
#include "cli/locale_text.h"
#include "commands/command_table.h"

namespace quillory::cli {
namespace {

// Fixture for tests that hand ParseArguments UTF-8 literals. The process is put in a UTF-8 locale
// once, ahead of the suite's first test, and the tests share it without changing it.
class ArgsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // A program starts in the "C" locale, which does not promise UTF-8. The locale is set
        // first so that InitLocaleEncoding runs with it in place.
        std::setlocale(LC_ALL, "C.UTF-8");
        InitLocaleEncoding();
    }
};

// One long command line mixes numbers, text, a bare switch, arguments after "=" and a file. The
// steps must come out in argv order, because a selection such as --lines acts on the operations
// that follow it.
TEST_F(ArgsTest, StepsKeepTheirOrderAndArguments) {
    auto r = ParseArguments({"--lines",
                             "8",
                             "3",
                             "--search",
                             "あ",
                             "--interval",
                             "2",
                             "--exclusive",
                             "--wrap",
                             "40",
                             "--serial",
                             "1",
                             "3",
                             "-5",
                             "+2",
                             "--replace",
                             "ａ",
                             "",
                             "--to-narrow=kana",
                             "--eol=lf",
                             "in.txt"});
    ASSERT_TRUE(r.ok()) << r.error;
    const auto& s = r.invocation.steps;
    // An ASSERT, since the checks below index up to s[8] and would read past the end of a shorter
    // list.
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s[0].action, Action::Lines);
    // The range stays as typed, 8 before 3: putting the ends in order is not the parser's work.
    EXPECT_EQ(s[0].numbers, (std::vector<int>{8, 3}));
    EXPECT_EQ(s[1].action, Action::Search);
    // The argument arrives as UTF-8 (E3 81 82) and the step holds it as Shift-JIS (82 A0).
    EXPECT_EQ(s[1].texts, std::vector<std::string>{"\x82\xa0"});
    EXPECT_EQ(s[2].numbers, std::vector<int>{2});
    EXPECT_EQ(s[3].action, Action::Command);
    EXPECT_EQ(s[3].command->id, commands::ID_EDIT_EXCLUSIVE);
    EXPECT_EQ(s[4].command->id, commands::ID_FORMAT_WRAP);
    EXPECT_EQ(s[4].numbers, std::vector<int>{40});
    // --serial takes four words, so "-5" is read as its third number and not as an option. A
    // leading plus is accepted: "+2" gives 2.
    EXPECT_EQ(s[5].numbers, (std::vector<int>{1, 3, -5, 2}));
    // An empty word is a valid text and must stay as the second entry; dropping it would leave
    // --replace without its replacement.
    EXPECT_EQ(s[6].texts, (std::vector<std::string>{"\x82\x81", ""}));
    // The MODE word picks the row of the table.
    EXPECT_EQ(s[7].command->id, commands::ID_CONVERT_KANA_TO_NARROW);
    // The word "kana" is used up in choosing the command, so nothing of it remains as an argument.
    EXPECT_TRUE(s[7].numbers.empty());
    EXPECT_EQ(s[8].action, Action::Eol);
    // An --eol word becomes its position, counted from 0, in the list crlf, cr, lf, settings; lf
    // is 2.
    EXPECT_EQ(s[8].numbers, std::vector<int>{2});
    EXPECT_EQ(r.invocation.files, std::vector<std::string>{"in.txt"});
    EXPECT_FALSE(r.invocation.output);
}

TEST_F(ArgsTest, FilesAndOutput) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;
        const char* output;
        bool inPlace;
    };
    // Files and options may be mixed: "c" after --lower still joins "a" and "b". No file at all
    // gives an empty list, while "-" stays in the list as a name.
    const Case cases[] = {
        {{}, {}, nullptr, false},
        {{"-"}, {"-"}, nullptr, false},
        {{"a", "-o", "b"}, {"a"}, "b", false},
        {{"--output=b", "--upper"}, {}, "b", false},
        {{"--in-place", "a", "b", "--lower", "c"}, {"a", "b", "c"}, nullptr, true},
        // After "--" a name that looks like an option is a file; an option's argument may
        // start with a dash.
        {{"--search", "--x", "--", "--upper"}, {"--upper"}, nullptr, false},
    };
    for (const auto& c : cases) {
        auto r = ParseArguments(c.args);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.invocation.files, c.files);
        // A null output in the table means that no output option was given, so presence is
        // compared before the name.
        EXPECT_EQ(r.invocation.output.has_value(), c.output != nullptr);
        if (c.output) {
            EXPECT_EQ(*r.invocation.output, c.output);
        }
        EXPECT_EQ(r.invocation.inPlace, c.inPlace);
    }
}

// Probes both sides of each limit: 1 to 32767 for an interval, 1 to 1024 for threads, and the full
// 32-bit range for a serial increment, where -2147483648 passes and -2147483649 does not. The
// 23-digit number must be refused rather than wrap round into range. The wording of such refusals
// is checked in the test after this one.
TEST_F(ArgsTest, NumberLimits) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--interval", "1"}, true},
        {{"--interval", "32767"}, true},
        {{"--interval", "0"}, false},
        {{"--interval", "32768"}, false},
        {{"--embed", "0", "x"}, false},
        {{"--delete-columns", "1", "32768"}, false},
        {{"--serial", "1", "0", "1", "1"}, false},
        {{"--serial", "1", "1", "-2147483648", "2147483647"}, true},
        {{"--serial", "1", "1", "-2147483649", "1"}, false},
        {{"--lines", "-5", "99999999999999999999999"}, false},
        {{"--wrap", "0"}, true},  // the number dialog takes any integer; the operation decides
        {{"--jis-kana", "2"}, true},
        {{"--jis-kana", "3"}, false},
        {{"--jis-designation", "3"}, true},
        {{"--jis-designation", "-1"}, false},
        {{"--threads", "1"}, true},
        {{"--threads=1024", "file"}, true},
        {{"--threads", "0"}, false},
        {{"--threads", "1025"}, false},
    };
    for (const auto& c : cases) {
        auto r = ParseArguments(c.args);
        // The failure text reads args[1], so a row needs at least two words; the "--threads=1024"
        // row has its second from a file name.
        EXPECT_EQ(r.ok(), c.ok) << c.args[0] << " " << c.args[1] << ": " << r.error;
    }
}

// Every kind of usage error, with the words its one-line message must carry.
TEST_F(ArgsTest, UsageErrorsNameTheProblem) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Besides bad words, the rows cover combinations that are wrong as a whole, such as --in-place
    // with -o, or two files without --in-place. Those need the complete command line, as no single
    // word in them is at fault.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--wrap"}, "--wrap: missing argument N"},
        {{"--serial", "1", "2"}, "--serial: missing argument INITIAL"},
        {{"--range-replace", "[", "]"}, "--range-replace: missing argument REPLACEMENT"},
        {{"-o"}, "-o: missing argument OUT"},
        {{"--wrap", "4x"}, "--wrap: '4x' is not a whole number"},
        {{"--lines", "1", ""}, "--lines: '' is not a whole number"},
        {{"--cut", "-"}, "--cut: '-' is not a whole number"},
        {{"--interval", "0"}, "--interval: 0 is out of range (1 to 32767)"},
        {{"--insert", "40000", "x"}, "--insert: 40000 is out of range (1 to 32767)"},
        {{"--indent", "2147483648"}, "--indent: 2147483648 is out of range"},
        {{"--to-wide", "every"}, "--to-wide: 'every' is not one of all, alpha, digits, kana"},
        {{"--eol", "CRLF"}, "--eol: 'CRLF' is not one of crlf, cr, lf, settings"},
        {{"--upper=1"}, "--upper takes no argument"},
        {{"--embed=3"}, "--embed takes 2 arguments (POS TEXT)"},
        {{"--replace", "\xFF", "x"}, "--replace: '\xFF' is not valid text"},
        {{"--in-place"}, "--in-place needs at least one FILE"},
        {{"--in-place", "a", "-o", "b"}, "--in-place and -o cannot be combined"},
        {{"--in-place", "a", "-"}, "--in-place cannot rewrite standard input"},
        {{"a", "b"}, "more than one FILE needs --in-place"},
        {{"-o", "a", "-o", "b"}, "the output file is given twice"},
        {{"--threads"}, "--threads: missing argument N"},
        {{"--threads", "many"}, "--threads: 'many' is not a whole number"},
    };
    for (const auto& c : cases) {
        auto r = ParseArguments(c.args);
        ASSERT_FALSE(r.ok()) << c.args[0];
        // The table holds the telling part of the message, so a substring search leaves room for
        // words around it.
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        // Scripts and logs take a usage error as one line, so the parser's text must bring no line
        // break of its own.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
    // A character beyond Shift-JIS is kept for a decoded input; its message waits for a run
    // that reads bytes (the batch tests run both).
    for (const auto& [args, message] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--append", "\xF0\x9F\x98\x80"},
              "--append: the character '\xF0\x9F\x98\x80' (U+1F600) has no Shift-JIS form"},
             {{"--search", "a\xE2\x82\xAC"}, "(U+20AC) has no Shift-JIS form"}}) {
        auto r = ParseArguments(args);
        ASSERT_TRUE(r.ok()) << r.error;
        // The step carries the ready message beside the text. In "a€" the letter has a Shift-JIS
        // form, so the message is about U+20AC. at(0) throws if the parser produced no step,
        // instead of reading an empty list.
        EXPECT_NE(r.invocation.steps.at(0).outsideCp932.find(message), std::string::npos);
        // unicodeTexts keeps the argument in its UTF-8 form, byte for byte as given, for a run
        // whose input is decoded.
        EXPECT_EQ(r.invocation.steps.at(0).unicodeTexts.back(), args.back());
    }
}

TEST_F(ArgsTest, HelpAndVersionStopParsing) {
    // The unknown option after --help would be an error if it were read, so ok() shows that
    // parsing stopped there.
    auto r = ParseArguments({"--upper", "--help", "--no-such-option"});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.invocation.help);
    // Two files without --in-place are a usage error elsewhere; after --version that check must
    // not apply.
    r = ParseArguments({"--version", "a", "b"});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.invocation.version);
    // An error before --help still counts.
    EXPECT_FALSE(ParseArguments({"--wrap", "x", "--help"}).ok());
}

TEST_F(ArgsTest, HelpListsEveryOperationWithItsMenuCaption) {
    const std::string help = HelpText();
    // Pairs of an option, with its argument names as the help prints them, and the menu caption
    // that belongs to it. An operation whose option or caption changes needs its row changed as
    // well.
    const std::pair<const char*, const char*> expected[] = {
        {"--jis-to-sjis", "JIS→シフトJIS"},
        {"--sjis-to-jis", "シフトJIS→JIS"},
        {"--euc-to-sjis", "EUC→シフトJIS"},
        {"--sjis-to-euc", "シフトJIS→EUC"},
        {"--url-percent", "URL形式(%)→シフトJIS"},
        {"--url-equals", "URL形式(=)→シフトJIS"},
        {"--cr-to-newline", "CR→改行変換"},
        {"--lf-to-newline", "LF→改行変換"},
        {"--to-code", "コード化"},
        {"--to-jis-code", "文字→コード > JIS"},
        {"--from-code", "文字化"},
        {"--from-jis-code", "コード→文字 > JIS"},
        {"--to-narrow MODE", "全角→半角"},
        {"--to-wide MODE", "半角→全角"},
        {"--upper", "小文字→大文字"},
        {"--lower", "大文字→小文字"},
        {"--wide-upper", "全角小文字→全角大文字"},
        {"--wide-lower", "全角大文字→全角小文字"},
        {"--hiragana-to-katakana", "ひらがな→カタカナ"},
        {"--katakana-to-hiragana", "カタカナ→ひらがな"},
        {"--wrap N", "折り返し"},
        {"--indent-wrap N", "ｲﾝﾃﾞﾝﾄ折り返し"},
        {"--cut N", "カット"},
        {"--indent N", "インデント"},
        {"--join", "一行化"},
        {"--delete-lines", "行の削除"},
        {"--delete-blank-lines", "空白行の削除"},
        {"--collapse-blank-lines", "複数空行を1行に"},
        {"--clear-blank-only-lines", "空白のみの行の空白削除"},
        {"--trim-leading", "先頭の空白を削除"},
        {"--trim-trailing", "後方の空白を削除"},
        {"--append TEXT", "最後に文字を追加"},
        {"--embed POS TEXT", "文字の埋め込み"},
        {"--insert POS TEXT", "文字の挿入"},
        {"--delete-columns FIRST LAST", "文字の削除"},
        {"--serial POS DIGITS INITIAL INCREMENT", "連番の埋め込み"},
        {"--replace SEARCH REPLACEMENT", "置換"},
        {"--range-replace START END REPLACEMENT", "複雑な置換"},
        {"--count-chars", "文字数のカウント"},
        {"--lines START END", "対象行選択"},
        {"--exclusive", "排他選択"},
        {"--select-all", "全て選択"},
    };
    // The search text has two spaces before the option and one after it. The last space keeps
    // "--url-percent" from matching a longer name such as "--url-percent-utf8".
    for (const auto& [option, caption] : expected) {
        // The caption stands on the option's own line.
        auto at = help.find(std::string("  ") + option + " ");
        ASSERT_NE(at, std::string::npos) << option;
        auto eol = help.find('\n', at);
        // The search is confined to the text between the option and the next line break, so a
        // caption printed beside another option does not count.
        EXPECT_NE(help.substr(at, eol - at).find(caption), std::string::npos) << option;
    }
    // Grouped like the menus: the 整形 group comes before 変換, which comes before 表示.
    auto fmt = help.find("\n整形:"), conv = help.find("\n変換:"), view = help.find("\n表示:");
    ASSERT_NE(fmt, std::string::npos);
    EXPECT_LT(fmt, help.find("--wrap N"));
    EXPECT_LT(help.find("--replace SEARCH"), conv);
    // A missing 変換 heading gives npos, the largest value of its type, which is below nothing, so
    // this line fails in that case.
    EXPECT_LT(conv, help.find("--jis-to-sjis"));
    EXPECT_LT(help.find("--from-jis-code"), view);
}

// Random command lines from option names and odd words: the parser either accepts or gives
// one line, and never reads past the end of argv.
TEST_F(ArgsTest, RandomCommandLinesGiveOneLineOrSteps) {
    // The words are picked to collide: options that want one to four arguments, numbers inside and
    // outside the limits, an empty word, and "\x82", which is not valid UTF-8. Strung together at
    // random, many lines end in the middle of an option's arguments.
    const std::vector<std::string> words = {"--lines",
                                            "--search",
                                            "--interval",
                                            "--serial",
                                            "--embed",
                                            "--range-replace",
                                            "--to-wide",
                                            "--eol",
                                            "-o",
                                            "--in-place",
                                            "--",
                                            "-",
                                            "--wrap=",
                                            "--upper=x",
                                            "1",
                                            "-1",
                                            "0",
                                            "32768",
                                            "all",
                                            "lf",
                                            "",
                                            "\x82",
                                            "\xE3\x81\x82",
                                            "file",
                                            "--count-chars"};
    // A fixed seed gives the same 20000 command lines on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    // The arithmetic is on unsigned 32-bit values, where overflow wraps by definition.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::string> args;
        // Zero to six words; with none, the parser sees an empty command line.
        const int n = static_cast<int>(next() % 7);
        // In this generator the lowest bit merely alternates and the bits next to it repeat after
        // short periods, so the low eight are dropped before the pick.
        for (int i = 0; i < n; ++i) args.push_back(words[(next() >> 8) % words.size()]);
        auto r = ParseArguments(args);
        if (!r.ok()) {
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
            continue;
        }
        // Four is the most that an option takes: --serial has four numbers, --range-replace three
        // texts. A larger sum would mean that a step took words belonging to the next one.
        for (const auto& step : r.invocation.steps)
            EXPECT_LE(step.numbers.size() + step.texts.size(), 4u);
    }
}

}  // namespace
}  // namespace quillory::cli
