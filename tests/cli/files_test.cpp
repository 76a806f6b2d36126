// Many files in one run: a list in, a directory of results and a parsable summary out, and
// settings that do not depend on the machine.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/batch_files.h"
#include "settings/plain_settings.h"
#include "settings/settings_store.h"
#include "tests/support/run_tool.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;
using testing::ToolCall;
using testing::ToolRun;
using testing::WriteFile;

// Each test gets a temporary directory of its own. Inputs live in in/, which is also the tool's
// working directory, so a test can name them relatively. Results, lists and settings files go
// beside in/, where they cannot be mistaken for inputs.
class ManyFiles : public ::testing::Test {
  protected:
    std::string In(const std::string& rel) const { return dir_.File("in/" + rel); }
    // Run starts the tool in this directory, so it must exist even when a test puts nothing there.
    void SetUp() override { fs::create_directories(In("")); }
    // Makes the parent directories first, so `rel` may be nested, as in "sub/deep/b.txt".
    void Put(const std::string& rel, const std::string& bytes) {
        fs::create_directories(fs::path(In(rel)).parent_path());
        WriteFile(In(rel), bytes);
    }
    // Names in `args` are relative to in/. Anything outside it has to be passed as a full path
    // from dir_.File.
    ToolRun Run(std::vector<std::string> args, const std::string& input = {}) {
        ToolCall call;
        call.args = std::move(args);
        call.input = input;
        call.cwd = dir_.File("in");
        return RunTool(call, dir_);
    }
    // The bytes one run over `rel` alone writes with `ops`.
    std::string Alone(const std::string& rel, const std::vector<std::string>& ops) {
        std::vector<std::string> args = ops;
        // alone.out is overwritten by every call, so the bytes are read back before returning. A
        // failed run is reported with EXPECT, because gtest's ASSERT macros cannot be used in a
        // function that returns a value.
        args.insert(args.end(), {"-o", dir_.File("alone.out"), rel});
        const ToolRun r = Run(args);
        EXPECT_EQ(r.status, 0) << rel << ": " << r.err;
        return ReadFile(dir_.File("alone.out"));
    }
    TempDir dir_;
};

const std::string kSjis = "abc\r\n\x82\xa0\x82\xa2\r\n\r\n";  // abc, あい, a blank line

TEST_F(ManyFiles, ListInDirectoryOfResultsOut) {
    Put("a.txt", kSjis);
    Put("sub/deep/b.txt", "line\nnext\n");
    Put("c.txt", "no break");
    // The length is explicit because a string built from the bare literal would stop at the NUL
    // and hold only "a".
    Put("nul.txt", std::string("a\0b\n", 4));
    fs::create_directories(In("folder"));
    // Bad inputs stand between good ones, and a good one comes last, so the run has to carry on
    // after each failure to produce c.txt.
    const std::vector<std::string> names = {"a.txt",       "nul.txt", "sub/deep/b.txt",
                                            "missing.txt", "folder",  "c.txt"};
    const std::vector<std::string> ops = {"--sjis-to-euc", "--upper"};
    struct Case {
        const char* what;
        bool nulls;
        bool fromStdin;
    } cases[] = {{"NUL-separated on standard input", true, true},
                 {"one a line in a file", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second case would otherwise find the first case's results and pass without writing
        // anything.
        fs::remove_all(dir_.File("out"));
        std::string list;
        // The separator is added as a char, so a NUL is kept in the string. Every name is followed
        // by one, the last included, and that must not count as a further, empty name.
        for (const auto& n : names) list += n + (c.nulls ? '\0' : '\n');
        WriteFile(dir_.File("list"), list);
        std::vector<std::string> args = {"--files-from", c.fromStdin ? "-" : dir_.File("list"),
                                         "--output-dir", dir_.File("out")};
        if (c.nulls) args.push_back("--null");
        args.insert(args.end(), ops.begin(), ops.end());
        // With the list in a file, standard input is empty, so names can only come from the file.
        const ToolRun r = Run(args, c.fromStdin ? list : std::string());
        // Three of the six inputs succeed, yet one failure is enough to make the whole run end
        // with 1.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        // A file must not be affected by its neighbours: its result equals that of a run over it
        // alone, at the same relative path below out/.
        for (const char* good : {"a.txt", "sub/deep/b.txt", "c.txt"})
            EXPECT_EQ(ReadFile(dir_.File(std::string("out/") + good)), Alone(good, ops)) << good;
        for (const char* bad : {"nul.txt", "missing.txt", "folder"})
            EXPECT_FALSE(fs::exists(dir_.File(std::string("out/") + bad))) << bad;
        // One message for each bad input, each naming it, in the list's order.
        const auto nul = r.err.find("nul.txt"), missing = r.err.find("missing.txt"),
                   folder = r.err.find("folder");
        ASSERT_NE(nul, std::string::npos) << r.err;
        ASSERT_NE(missing, std::string::npos) << r.err;
        ASSERT_NE(folder, std::string::npos) << r.err;
        EXPECT_LT(nul, missing);
        EXPECT_LT(missing, folder);
        // One line feed for each bad input also means that the good ones add nothing to standard
        // error.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    }
}

TEST_F(ManyFiles, InPlaceFromAListAndItsRefusals) {
    Put("a.txt", "abc\n");
    Put("b.txt", "def\n");
    ToolRun r = Run({"--files-from", "-", "--in-place", "--upper"}, "a.txt\nb.txt\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(In("a.txt")), "ABC\n");
    EXPECT_EQ(ReadFile(In("b.txt")), "DEF\n");
    // Named twice, a file is rewritten once, and the second is reported.
    r = Run({"--in-place", "--append", "!", "b.txt", "b.txt"});
    EXPECT_EQ(r.status, 1);
    // A second rewrite would have left "DEF!!\n".
    EXPECT_EQ(ReadFile(In("b.txt")), "DEF!\n");
    // Usage errors are found before any file is touched.
    WriteFile(dir_.File("list"), std::string("a.txt\n-\n"));
    // `says` is a part of the message that has to appear, so that a case cannot pass by being
    // refused for some other reason. The list file holds "-" as an entry: standard input has no
    // file to rewrite and no name to use below an output directory.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--files-from", dir_.File("list"), "--in-place", "--lower"}, "standard input"},
        {{"--files-from", "-", "--output-dir", "o", "--lower"}, "standard input"},
        {{"--lower", "a.txt", "b.txt"}, "more than one FILE"},
        {{"--files-from", dir_.File("list"), "-o", "x", "--lower"}, "more than one FILE"},
        {{"--summary", "json", "--lower", "a.txt"}, "--summary"},
        {{"--summary", "xml", "--output-dir", "o", "a.txt"}, "json"},
        {{"--null", "--lower", "a.txt"}, "--files-from"},
        {{"--output-dir", "o", "--in-place", "a.txt"}, "--in-place"},
        {{"--settings", "s.conf", "--no-settings", "a.txt"}, "--no-settings"},
    };
    for (const Case& c : cases) {
        // All cases get this input, but it matters to the one that reads its list from "-": there
        // the second entry is again "-".
        r = Run(c.args, "a.txt\n-\n");
        EXPECT_EQ(r.status, 2) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // Had a refused run got as far as its --lower, this would read "abc\n".
    EXPECT_EQ(ReadFile(In("a.txt")), "ABC\n");
    // The relative "o" would have been made in the working directory, which is in/.
    EXPECT_FALSE(fs::exists(In("o")));
}

TEST_F(ManyFiles, OutputDirNeverWritesOutside) {
    Put("a.txt", "a\n");
    Put("x/y.txt", "y\n");
    WriteFile(dir_.File("outside.txt"), "o\n");
    // Symbolic links are resolved, so the absolute inputs below match the working directory even
    // when the temporary directory is reached through a link.
    const std::string cwd = fs::canonical(In("")).string();
    // An absolute input below the working directory is written by its relative part. A ".." is
    // refused even where the path would end inside, as x/../a.txt does, and so is the working
    // directory itself.
    struct Case {
        std::string input;
        const char* written;  // below out/, or nullptr: refused
    } cases[] = {
        {"a.txt", "a.txt"},
        {"./x//y.txt", "x/y.txt"},
        {cwd + "/x/y.txt", "x/y.txt"},
        {"../outside.txt", nullptr},
        {"x/../a.txt", nullptr},
        {dir_.File("outside.txt"), nullptr},
        {cwd, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        fs::remove_all(dir_.File("out"));
        const ToolRun r = Run({"--output-dir", dir_.File("out"), "--upper", c.input});
        if (c.written) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fs::is_regular_file(dir_.File(std::string("out/") + c.written)));
        } else {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("output directory"), std::string::npos) << r.err;
        }
        // A run that wrote to the input's own place would have left "O\n", since --upper is given.
        EXPECT_EQ(ReadFile(dir_.File("outside.txt")), "o\n");
        // Counting every regular file below the temporary directory shows a result written to an
        // unexpected place, which looking for the expected one cannot. Names starting with a dot
        // are left out of the count.
        std::size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
            files += e.is_regular_file() && e.path().filename().string()[0] != '.';
        // A written case gives 4 and a refused one 3, so a refusal leaves no partial result behind
        // either.
        EXPECT_EQ(files, 3u + (c.written ? 1 : 0));  // a.txt, x/y.txt, outside.txt
    }
}

TEST(PathUnderDir, RelativeBelowTheDirectoryOrRefused) {
    // Empty and "." parts are dropped, so "./s//t/./a.txt" becomes s/t/a.txt. The working
    // directory has to match whole parts: "/w/cc/a.txt" begins with the text "/w/c" but is not
    // below it. Two dots refuse a path only as a whole part, so "a..b/..c" is accepted.
    struct Case {
        const char* input;
        const char* out;  // nullptr: refused
    } cases[] = {
        {"a.txt", "D/a.txt"},
        {"./s//t/./a.txt", "D/s/t/a.txt"},
        {"/w/c/s/a.txt", "D/s/a.txt"},
        {"/w/c", nullptr},
        {"/w/cc/a.txt", nullptr},
        {"/w/a.txt", nullptr},
        {"../a.txt", nullptr},
        {"s/../a.txt", nullptr},
        {"s/..", nullptr},
        {".", nullptr},
        {"", nullptr},
        {"a..b/..c", "D/a..b/..c"},
    };
    for (const Case& c : cases) {
        // The directory's own trailing slash must not be doubled: "D/" and "a.txt" give "D/a.txt".
        const std::optional<std::string> got = cli::PathUnderDir("D/", c.input, "/w/c");
        // In the refused branch `*got` is read only when the check fails, that is, when there is a
        // value, because gtest evaluates a streamed message only on failure.
        if (c.out)
            EXPECT_EQ(got.value_or("(refused)"), c.out) << c.input;
        else
            EXPECT_FALSE(got) << c.input << " -> " << *got;
    }
    // For the root the slash is already the whole directory, so the result is "/a/b" and not
    // "//a/b".
    EXPECT_EQ(cli::PathUnderDir("/", "a/b", "/w").value_or(""), "/a/b");
    // An absolute input can be placed only relative to a known working directory, so without one
    // it is refused.
    EXPECT_FALSE(cli::PathUnderDir("D", "/etc/passwd", ""));  // the current directory unknown
}

TEST(JsonString, AnyBytesGiveValidJson) {
    struct Case {
        std::string bytes;
        std::string json;
    } cases[] = {
        {"plain a.txt", "\"plain a.txt\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"t\tn\nr\r\x01\x1f\x7f", "\"t\\tn\\nr\\r\\u0001\\u001f\\u007f\""},
        {"\xe3\x81\x82 \xf0\x9f\x98\x80", "\"\xe3\x81\x82 \xf0\x9f\x98\x80\""},
        // Shift-JIS あ, a lone continuation byte, an overlong NUL, a cut sequence, a
        // surrogate and a code point past U+10FFFF: each byte as U+DC80 + byte.
        {"\x82\xa0", "\"\\udc82\\udca0\""},
        {"a\x80z", "\"a\\udc80z\""},
        {"\xc0\x80", "\"\\udcc0\\udc80\""},
        {"\xe3\x81", "\"\\udce3\\udc81\""},
        {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
        {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
        {std::string("\0", 1), "\"\\u0000\""},
    };
    for (const Case& c : cases) EXPECT_EQ(cli::JsonString(c.bytes), c.json);
}

// On a parse error this records a failure and returns an empty object, so the caller's checks then
// see missing values.
QJsonObject ParseSummary(const std::string& text) {
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(text), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << text;
    return d.object();
}

TEST_F(ManyFiles, SummaryPerInputIsTheOnlyOutput) {
    Put("ok.txt", kSjis);
    Put("gaiji.txt", "ab\r\nx\xf0\x40y\xf0\x41\r\n");  // two user-defined characters
    Put("nul.txt", std::string("a\0b\n", 4));
    Put("ctl\x01\"name\xff.txt", "n\n");  // a control character, a quote, not UTF-8
    const std::vector<std::string> inputs = {"ok.txt", "gaiji.txt", "nul.txt", "missing.txt",
                                             "ctl\x01\"name\xff.txt"};
    std::vector<std::string> args = {"--output-dir", dir_.File("out"), "--summary", "json",
                                     "--sjis-to-euc"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const ToolRun r = Run(args);
    // One input ends with 3 and two with 1; the run reports 1, so an input that failed outranks
    // one that lost characters.
    EXPECT_EQ(r.status, 1) << r.err;
    const QJsonObject summary = ParseSummary(r.out);
    EXPECT_EQ(summary["status"].toInt(), 1);
    const QJsonArray files = summary["files"].toArray();
    // Fatal, because the loop below indexes five entries.
    ASSERT_EQ(files.size(), 5);
    struct Want {
        int status;
        bool message;
        long long unconvertible;
        int line, column;
    } want[] = {{0, false, 0, 0, 0},
                {3, true, 2, 2, 2},
                {1, true, 0, 0, 0},
                {1, true, 0, 0, 0},
                {0, false, 0, 0, 0}};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(inputs[static_cast<std::size_t>(k)]);
        const QJsonObject f = files[k].toObject();
        const Want& w = want[k];
        EXPECT_EQ(f["status"].toInt(), w.status);
        EXPECT_EQ(f["message"].isString(), w.message);
        EXPECT_EQ(f["unconvertible"].toInteger(), w.unconvertible);
        if (w.unconvertible) {
            EXPECT_EQ(f["firstUnconvertible"]["line"].toInt(), w.line);
            EXPECT_EQ(f["firstUnconvertible"]["column"].toInt(), w.column);
        } else {
            // The key must be present with a JSON null: for an absent key Qt gives an undefined
            // value, for which isNull() is false.
            EXPECT_TRUE(f["firstUnconvertible"].isNull());
        }
        const std::string in = In(inputs[static_cast<std::size_t>(k)]);
        // missing.txt has no size to compare with. nul.txt has, so a refused input must still
        // report all its bytes as read.
        if (fs::exists(in)) {
            EXPECT_EQ(f["bytesRead"].toInteger(), static_cast<qint64>(fs::file_size(in)));
        }
        const std::string out = dir_.File("out/" + inputs[static_cast<std::size_t>(k)]);
        // An input that was refused has no file below out/ and must report 0.
        EXPECT_EQ(f["bytesWritten"].toInteger(),
                  fs::exists(out) ? static_cast<qint64>(fs::file_size(out)) : 0);
    }
    EXPECT_EQ(files[0].toObject()["path"].toString(), "ok.txt");
    // Looked for in the raw text, because parsing would undo the very escapes being checked.
    EXPECT_NE(r.out.find("\"ctl\\u0001\\\"name\\udcff.txt\""), std::string::npos) << r.out;
    // Messages still go to standard error.
    EXPECT_NE(r.err.find("nul.txt"), std::string::npos);
}

TEST_F(ManyFiles, SummaryOfStandardInputCountsItsBytes) {
    // The converted text takes standard output here, so the summary goes to a file of its own.
    const ToolRun r =
        Run({"--summary-file", dir_.File("s.json"), "--sjis-to-euc"}, "ab\r\nx\xf0\x40y\r\n");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "ab\r\nx\x80\x80y\r\n");
    const QJsonObject f = ParseSummary(ReadFile(dir_.File("s.json")))["files"][0].toObject();
    EXPECT_EQ(f["path"].toString(), "-");
    // "ab" CR LF is 4 bytes, x is 1, the pair F0 40 is 2, and y CR LF is 3.
    EXPECT_EQ(f["bytesRead"].toInteger(), 10);
    EXPECT_EQ(f["bytesWritten"].toInteger(), static_cast<qint64>(r.out.size()));
    EXPECT_EQ(f["unconvertible"].toInteger(), 1);
    // Empty input ends at once: the run must still see its end.
    const ToolRun empty = Run({"--summary-file", dir_.File("e.json"), "--upper"}, "");
    EXPECT_EQ(empty.status, 0) << empty.err;
    const QJsonObject e = ParseSummary(ReadFile(dir_.File("e.json")))["files"][0].toObject();
    EXPECT_EQ(e["bytesRead"].toInteger(), 0);
}

TEST_F(ManyFiles, GuessFromAListNamesEachFile) {
    Put("a.txt", "abc\n");
    // 82 cannot start a character in UTF-8, so these bytes are not valid UTF-8.
    Put("b.txt", "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\n");
    const ToolRun r = Run({"--guess", "--files-from", "-"}, "a.txt\nb.txt\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a.txt: ASCII\nb.txt: Shift_JIS\n");
}

TEST_F(ManyFiles, SettingsNamedNoneOrAbsent) {
    // A text without a line break takes the stored line end: CR LF (0), CR (1), LF (2).
    fs::create_directories(dir_.File(".config/Tallowmere"));
    // The first case passes no option and still expects LF, so this file has to be found through
    // the environment that RunTool sets up.
    WriteFile(dir_.File(".config/Tallowmere/Quillory.conf"), "[System]\nCrLf=2\n");
    WriteFile(dir_.File("cr.conf"), "[System]\nCrLf=1\n");
    Put("t.txt", "abc");
    // The line end added to "abc" tells which settings were used. CR LF is what comes out when no
    // file is read, so neither file stores 0. A file named explicitly must exist, whereas a
    // missing default one is no error.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        int status;
        std::string out;
    } cases[] = {
        {"the user's", {}, {}, 0, "abc\n"},
        {"none", {"--no-settings"}, {}, 0, "abc\r\n"},
        {"named", {"--settings", dir_.File("cr.conf")}, {}, 0, "abc\r"},
        {"named, missing", {"--settings", dir_.File("none.conf")}, {}, 1, ""},
        {"no HOME, no XDG_CONFIG_HOME", {}, {{"HOME", ""}, {"XDG_CONFIG_HOME", ""}}, 0, "abc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolCall call;
        call.args = c.args;
        // A full path, because this call sets no working directory.
        call.args.push_back(In("t.txt"));
        call.env = c.env;
        const ToolRun r = RunTool(call, dir_);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.status) {
            EXPECT_NE(r.err.find("none.conf"), std::string::npos) << r.err;
        }
    }
}

TEST(DefaultSettingsPath, NoneWithoutHomeOrConfigHome) {
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Copied before the loop, since setenv and unsetenv may invalidate what getenv returned. The
    // variables belong to the whole test process and have to be put back at the end.
    const std::string savedHome = home ? home : "", savedXdg = xdg ? xdg : "";
    // An empty variable counts as unset, and a relative XDG_CONFIG_HOME is ignored. An absolute
    // one is enough without HOME.
    struct Case {
        const char* home;
        const char* xdg;
        std::string path;
    } cases[] = {{nullptr, nullptr, ""},
                 {"", "", ""},
                 {nullptr, "relative", ""},
                 {"/h", nullptr, "/h/.config/Tallowmere/Quillory.conf"},
                 {nullptr, "/x", "/x/Tallowmere/Quillory.conf"}};
    for (const Case& c : cases) {
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
        // The window's store and the batch tool's agree.
        EXPECT_EQ(IniSettings::DefaultFilePath(), c.path)
            << (c.home ? c.home : "-") << " " << (c.xdg ? c.xdg : "-");
        EXPECT_EQ(PlainSettings::DefaultFilePath(), c.path)
            << (c.home ? c.home : "-") << " " << (c.xdg ? c.xdg : "-");
    }
    // The old pointer serves only to tell unset from empty; the text comes from the copy.
    home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
    xdg ? ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ManyFiles, SideBySideKeepsOrderModesAndBytes) {
    // Enough inputs that several threads save at once: messages in the list's order, every
    // file made with the mode the umask gives, every result the bytes of a run alone.
    std::string list;
    for (int k = 0; k < 240; ++k) {
        const std::string name = "d" + std::to_string(k % 5) + "/f" + std::to_string(k) + ".txt";
        // Every seventh name, from f3 to f234, is listed but never made: 34 missing inputs among
        // 206 real ones. The files share five directories, so the threads also need the same
        // output directories at the same time.
        if (k % 7 != 3) Put(name, "line " + std::to_string(k) + "\r\n\x82\xa0 x\r\n");
        list += name + '\n';
    }
    const ToolRun r = Run({"--threads", "8", "--files-from", "-", "--output-dir", dir_.File("out"),
                           "--to-wide", "all"},
                          list);
    EXPECT_EQ(r.status, 1);
    // Each search starts where the previous name was found, so a message out of order is not
    // found. The leading slash and the ".txt" keep f3 from matching f13 or f31.
    std::size_t at = 0;
    for (int k = 3; k < 240; k += 7) {
        const std::string name = "/f" + std::to_string(k) + ".txt";
        const std::size_t found = r.err.find(name, at);
        ASSERT_NE(found, std::string::npos) << name << " in order in:\n" << r.err;
        at = found;
    }
    const std::string alone = Alone("d1/f1.txt", {"--to-wide", "all"});
    ToolCall modes;
    modes.args = {"--threads",         "12",     "--files-from", "-", "--output-dir",
                  dir_.File("masked"), "--upper"};
    modes.input = list;
    modes.cwd = dir_.File("in");
    // New files asked for with 0666 come out as 0666 & ~027 = 0640. A umask belongs to the whole
    // process, so the threads must not disturb it for one another.
    modes.umask = 027;
    // The outcome is not checked, as the missing inputs make this run fail too; only the files it
    // leaves matter.
    RunTool(modes, dir_);
    for (int k = 0; k < 240; ++k) {
        if (k % 7 == 3) continue;
        const std::string name = "d" + std::to_string(k % 5) + "/f" + std::to_string(k) + ".txt";
        struct stat st {};
        ASSERT_EQ(::stat(dir_.File("masked/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
        // `alone` holds the result for d1/f1.txt, which is k == 1. It is compared with out/, from
        // the first run, because masked/ was made with another operation.
        if (k == 1) {
            EXPECT_EQ(ReadFile(dir_.File("out/" + name)), alone);
        }
    }
}

}  // namespace
}  // namespace quillory
