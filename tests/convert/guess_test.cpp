// The encoding guess on real-looking Japanese texts, side by side with nkf --guess where nkf is
// installed, and the per-line repair on mixed documents.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "convert/guess.h"
#include "tests/support/iconv_helper.h"
#include "tests/support/requirements.h"

namespace quillory::codes {
namespace {

using testing::Iconv;

std::string In(const char* encoding, std::string_view utf8) {
    Iconv cd(encoding, "UTF-8");
    auto r = cd(utf8);
    if (!r) ADD_FAILURE() << "iconv to " << encoding << " refused " << utf8;
    return r.value_or("");
}

// `seed` repeated to about `size` bytes of UTF-8, cut after a line break where there is one.
std::string Sized(std::string_view seed, std::size_t size) {
    std::string s;
    while (s.size() < size) s += seed;
    const std::size_t lf = s.rfind('\n', size);
    s.resize(lf != std::string::npos && lf > size / 2 ? lf + 1 : size);
    // Never cut a character: drop continuation bytes at the cut.
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
    return s;
}

// nkf's answer in our terms; nullopt when nkf is not installed or says something else.
std::optional<Encoding> Nkf(const std::string& bytes) {
    static const bool have = std::system("nkf --version >/dev/null 2>&1") == 0;
    if (!have) return std::nullopt;
    char path[] = "/tmp/quillory_guess_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return std::nullopt;
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    std::string answer;
    if (written) {
        if (FILE* p = popen(("nkf --guess " + std::string(path)).c_str(), "r")) {
            char buf[128];
            while (std::fgets(buf, sizeof buf, p)) answer += buf;
            pclose(p);
        }
    }
    unlink(path);
    auto starts = [&](std::string_view w) { return answer.rfind(w, 0) == 0; };
    if (starts("Shift_JIS")) return Encoding::ShiftJis;
    if (starts("EUC-JP")) return Encoding::EucJp;
    if (starts("ISO-2022-JP")) return Encoding::Iso2022Jp;
    if (starts("UTF-8")) return Encoding::Utf8;
    if (starts("UTF-16") && answer.find("BE") != std::string::npos) return Encoding::Utf16Be;
    if (starts("UTF-16")) return Encoding::Utf16Le;
    if (starts("ASCII")) return Encoding::Ascii;
    if (starts("BINARY")) return Encoding::Binary;
    return std::nullopt;
}

const char kMeeting[] =
    "本日の会議は午後三時から東京本社の第二会議室で行います。資料は事前にメールでお送りします"
    "ので、ご確認ください。\r\n";
const char kOneWord[] =
    "Please forward the invoice to the accounting team by Friday. Thanks, 田中\n"
    "The server restarts at 02:00 every night; logs are kept for 30 days.\n";
const char kKatakana[] = "データベース サーバー ネットワーク アカウント パスワード\n";
const char kHalfKana[] = "ﾃﾞｰﾀﾍﾞｰｽ ｻｰﾊﾞｰ ｶﾞｲﾄﾞﾌﾞｯｸ ﾃｽﾄ\n";
const char kMixed[] =
    "int main(int argc, char** argv) {\n"
    "    // 設定ファイルを読み込む\n"
    "    load(\"config.ini\");\n"
    "    return 0;  /* 正常終了 */\n"
    "}\n";

struct GuessCase {
    GuessCase(std::string n, std::string b, Encoding e, bool withBom = false,
              std::optional<Encoding> nkfSays = std::nullopt, bool nkfMisses = false)
        : name(std::move(n)),
          bytes(std::move(b)),
          expected(e),
          bom(withBom),
          nkf(nkfSays),
          nkfBlind(nkfMisses) {}
    std::string name;
    std::string bytes;
    Encoding expected;
    bool bom;
    std::optional<Encoding> nkf;  // what nkf --guess answers where it differs
    bool nkfBlind;                // a form nkf does not detect: any answer but ours
};

std::vector<GuessCase> GuessCases() {
    using E = Encoding;
    std::vector<GuessCase> cases;
    const std::vector<std::pair<std::string, std::string>> texts = {{"meeting", kMeeting},
                                                                    {"one Japanese word", kOneWord},
                                                                    {"katakana", kKatakana},
                                                                    {"mixed source", kMixed}};
    for (const auto& [what, seed] : texts) {
        for (std::size_t size : {20, 100, 1000, 10000}) {
            const std::string u = Sized(seed, size);
            const std::string tag = what + " " + std::to_string(size);
            // Twenty bytes of the English text hold no Japanese yet.
            const bool ascii =
                std::all_of(u.begin(), u.end(), [](char c) { return (c & 0x80) == 0; });
            if (ascii) {
                cases.push_back({tag + " ascii", u, E::Ascii});
                continue;
            }
            cases.push_back({tag + " sjis", In("CP932", u), E::ShiftJis});
            cases.push_back({tag + " euc", In("EUC-JP", u), E::EucJp});
            cases.push_back({tag + " jis", In("ISO-2022-JP", u), E::Iso2022Jp});
            cases.push_back({tag + " utf8", u, E::Utf8});
            cases.push_back({tag + " utf8 bom", "\xEF\xBB\xBF" + u, E::Utf8, true});
            cases.push_back(
                {tag + " utf16le bom", "\xFF\xFE" + In("UTF-16LE", u), E::Utf16Le, true});
            cases.push_back(
                {tag + " utf16be bom", "\xFE\xFF" + In("UTF-16BE", u), E::Utf16Be, true});
            // Without a BOM nkf does not recognise UTF-16 (it answers BINARY, ASCII or
            // Shift_JIS by the content). Neither do we when there is no ASCII, so no NUL, and
            // the bytes read as Shift-JIS: the one case here.
            const bool noAscii = what == "meeting" && size == 20;
            cases.push_back({tag + " utf16le", In("UTF-16LE", u),
                             noAscii ? E::ShiftJis : E::Utf16Le, false, std::nullopt, !noAscii});
            cases.push_back(
                {tag + " utf16be", In("UTF-16BE", u), E::Utf16Be, false, std::nullopt, true});
        }
    }
    // Half-width katakana only: the hard case. Shift-JIS kana read as valid EUC kanji pairs
    // and EUC kana read as valid Shift-JIS kanji of row 0x8E; the kana readings win on
    // plausibility. nkf takes EUC kana for Shift-JIS.
    for (std::size_t size : {20, 100, 1000}) {
        const std::string u = Sized(kHalfKana, size);
        const std::string tag = "half-width kana " + std::to_string(size);
        cases.push_back({tag + " sjis", In("CP932", u), E::ShiftJis, false,
                         size == 20 ? std::optional(E::EucJp) : std::nullopt});
        cases.push_back({tag + " euc", In("EUC-JP", u), E::EucJp, false, E::ShiftJis});
    }
    // Kana that happen to pair up as UTF-8 (ﾊｲ is CA B2, ʲ; ﾃｨ is C3 A8, è) stay Shift-JIS: the
    // UTF-8 reading is no text. Latin, Greek and Cyrillic words in UTF-8 are.
    cases.push_back({"half-width kana that is valid UTF-8", In("CP932", "ﾊｲ ﾏｲ ﾎｰ ﾊｲ ﾏｲ ﾎｰ ﾊｲ"),
                     E::ShiftJis, false, E::EucJp});
    cases.push_back({"ﾊｲ, valid UTF-8", In("CP932", "ﾊｲ\n"), E::ShiftJis, false, E::EucJp});
    cases.push_back({"ﾃｨ, valid UTF-8", In("CP932", "ﾃｨ\r\n"), E::ShiftJis, false, E::EucJp});
    cases.push_back({"ﾊｲ ﾘｱ in a line of ASCII, valid UTF-8", In("CP932", "No.12 ﾊｲ ﾘｱ OK\n"),
                     E::ShiftJis, false, E::EucJp});
    cases.push_back({"latin utf8", "café au lait, naïve façade\n", E::Utf8, false, E::EucJp});
    cases.push_back({"greek utf8", "Καλημέρα κόσμε\n", E::Utf8});
    cases.push_back({"cyrillic utf8", "Привет, мир\n", E::Utf8});
    // Short EUC whose bytes all lie in 0xA1-0xDF reads as clean half-width katakana in code
    // page 932 too (斎藤 as ｺﾘﾆ｣): how common the characters are decides.
    for (const char* word : {"斎藤\n", "東京\n", "日本語\n", "佐藤\n", "山田\n", "“出力”\r\n"}) {
        cases.push_back({std::string("short euc ") + word, In("EUC-JP", word), E::EucJp});
        cases.push_back({std::string("short sjis ") + word, In("CP932", word), E::ShiftJis});
    }
    // Real half-width katakana words still read as Shift-JIS, not as EUC kanji pairs.
    for (const char* word : {"ﾃﾞｰﾀ\n", "ｻｰﾊﾞｰ\n", "ﾎﾟｲﾝﾄ\n", "ｺｰﾄﾞ\n"})
        cases.push_back({std::string("short half-width sjis ") + word, In("CP932", word),
                         E::ShiftJis, false,
                         std::string_view(word) == "ｻｰﾊﾞｰ\n" || std::string_view(word) == "ﾎﾟｲﾝﾄ\n"
                             ? std::nullopt
                             : std::optional(E::EucJp)});
    // One NUL in a short Shift-JIS file is no UTF-16: the units between are not text in either
    // order. The NUL counts as a control byte, which a few bytes of text cannot carry.
    cases.push_back(
        {"sjis with one NUL",
         In("CP932", "一行目\r\n二行目") + std::string("\0ABC\r\n", 6) + In("CP932", "三行目\r\n"),
         E::ShiftJis});
    cases.push_back(
        {"ascii line and a NUL", std::string("abc\r\n\0", 6), E::Binary, false, E::Ascii});
    cases.push_back(
        {"short utf16le", In("UTF-16LE", "abc\r\n"), E::Utf16Le, false, std::nullopt, true});
    cases.push_back({"short utf16be with kanji", In("UTF-16BE", "会議 at 3\n"), E::Utf16Be, false,
                     std::nullopt, true});
    cases.push_back({"ascii", "plain text, 7 bits only\n", E::Ascii});
    cases.push_back({"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0", 20),
                     E::Binary, false, E::ShiftJis});
    {
        std::mt19937 rng(7);
        std::string noise(4096, '\0');
        for (auto& c : noise) c = static_cast<char>(rng());
        cases.push_back({"random bytes", noise, E::Binary});
    }
    // Kanji-only EUC whose bytes all fall in 0xB0-0xDF reads as clean half-width katakana in
    // Shift-JIS too, and both score alike: a tie that libuchardet leaves undecided (unknown),
    // so the program's own code wins (as nkf's does).
    {
        std::string euc;
        std::mt19937 rng(3);
        for (int line = 0; line < 60; ++line) {
            for (int k = 0; k < 12; ++k) {
                euc += static_cast<char>(0xB0 + rng() % 0x20);  // rows of level-1 kanji
                euc += static_cast<char>(0xB0 + rng() % 0x30);
            }
            euc += '\n';
        }
        cases.push_back({"kanji-only euc that is half-width kana", euc, E::ShiftJis});
    }
    // Mostly Shift-JIS with one EUC line pasted in: the majority reading.
    cases.push_back({"sjis with an euc line",
                     In("CP932", Sized(kMeeting, 3000)) + In("EUC-JP", "一行だけ違う\n"),
                     E::ShiftJis, false, E::Binary});
    return cases;
}

TEST(Guess, TableOfSamples) {
    for (const auto& c : GuessCases()) {
        const EncodingGuess g = GuessEncoding(c.bytes);
        EXPECT_EQ(EncodingName(g.encoding), EncodingName(c.expected)) << c.name;
        EXPECT_EQ(g.bom, c.bom) << c.name;
    }
}

TEST(Guess, SideBySideWithNkf) {
    QUILLORY_REQUIRE(testing::MissingTool("nkf", "nkf"));
    int agreed = 0;
    for (const auto& c : GuessCases()) {
        const auto theirs = Nkf(c.bytes);
        const Encoding ours = GuessEncoding(c.bytes).encoding;
        if (c.nkfBlind) {
            EXPECT_FALSE(theirs && *theirs == ours) << c.name << " now agrees with nkf";
            continue;
        }
        const Encoding expected = c.nkf.value_or(ours);
        EXPECT_TRUE(theirs && *theirs == expected)
            << c.name << ": nkf says "
            << (theirs ? std::string(EncodingName(*theirs)) : std::string("something else"))
            << ", the table " << EncodingName(expected);
        agreed += !c.nkf.has_value();
    }
    EXPECT_GT(agreed, 80);
}

// UTF-8 is answered only when every byte is; the check runs in four streams split at
// character starts, so the bad byte is put at each split and at the very end.
TEST(Guess, NeverUtf8WhenABytePastTheSampleIsBad) {
    const std::string u = Sized(kMeeting, 3 << 20);
    ASSERT_EQ(GuessEncoding(u).encoding, Encoding::Utf8);
    for (std::size_t at : {u.size() / 4, u.size() / 2, u.size() / 4 * 3, u.size() - 1}) {
        for (std::size_t d : {0, 1, 2}) {
            std::string bad = u;
            bad[std::min(at + d, bad.size() - 1)] = '\xFF';
            EXPECT_FALSE(IsValidUtf8(bad)) << at + d;
            EXPECT_NE(GuessEncoding(bad).encoding, Encoding::Utf8) << at + d;
        }
        // A sequence cut by the split: its lead byte alone.
        std::string cut = u;
        std::size_t k = at;
        while ((static_cast<unsigned char>(cut[k]) & 0xC0) != 0xC0) --k;
        cut[k + 1] = 'x';
        EXPECT_FALSE(IsValidUtf8(cut)) << at;
    }
    const std::vector<std::pair<std::string, bool>> small = {{"", true},
                                                             {"a", true},
                                                             {"\xE3\x81\x82", true},
                                                             {"\xE3\x81", false},
                                                             {"\xC0\xAF", false},
                                                             {"\xED\xA0\x80", false},
                                                             {"\xF4\x8F\xBF\xBF", true},
                                                             {"\xF4\x90\x80\x80", false},
                                                             {"\x80", false}};
    for (const auto& [s, valid] : small) EXPECT_EQ(IsValidUtf8(s), valid) << s;
}

TEST(GuessLine, OneLineAlone) {
    using E = Encoding;
    struct Case {
        const char* name;
        std::string line;
        std::optional<Encoding> expected;
    };
    const std::vector<Case> cases = {
        {"ascii", "just ascii", std::nullopt},
        {"empty", "", std::nullopt},
        {"jis", In("ISO-2022-JP", "会議は三時から"), E::Iso2022Jp},
        {"jis kana by SO/SI", "\x0E\x31\x32\x0F", E::Iso2022Jp},
        {"euc", In("EUC-JP", "会議は三時から"), E::EucJp},
        {"sjis", In("CP932", "会議は三時から"), E::ShiftJis},
        {"utf8", "会議は三時から", E::Utf8},
        {"one word in ascii, sjis", In("CP932", "Thanks, 田中"), E::ShiftJis},
        {"one word in ascii, euc", In("EUC-JP", "Thanks, 田中"), E::EucJp},
        {"one word in ascii, utf8", "Thanks, 田中", E::Utf8},
        {"half-width kana, sjis", In("CP932", "ﾃﾞｰﾀﾍﾞｰｽ ｻｰﾊﾞｰ"), E::ShiftJis},
        {"half-width kana, euc", In("EUC-JP", "ﾃﾞｰﾀﾍﾞｰｽ ｻｰﾊﾞｰ"), E::EucJp},
        // Four kana bytes are also two EUC kanji, scoring alike: the line cannot tell.
        {"four kana bytes", In("CP932", "ｱｲｳｴ"), std::nullopt},
        // Latin in UTF-8 against a clean Shift-JIS reading: no safe answer.
        {"latin utf8", "café", std::nullopt},
        {"broken every way", "\xFF\xFE\xFD", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = GuessLineEncoding(c.line);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got && c.expected) {
            EXPECT_EQ(EncodingName(*got), EncodingName(*c.expected)) << c.name;
        }
    }
}

// The repair the document runs: each line by its own guess, the whole text's guess when the
// line cannot tell.
TEST(GuessLine, RepairOfAMixedDocument) {
    const std::vector<std::string> utf8 = {"会議は午後三時からです。",
                                           "Meeting at 3 pm.",
                                           "資料を添付しました。",
                                           "ﾃﾞｰﾀﾍﾞｰｽ ｻｰﾊﾞｰ",
                                           "ご確認ください。",
                                           "以上、よろしくお願いします。",
                                           "田中"};
    const std::vector<const char*> forms = {"ISO-2022-JP", "ASCII", "EUC-JP", "CP932",
                                            "UTF-8",       "CP932", "EUC-JP"};
    std::vector<std::string> lines, expected;
    std::string whole;
    for (std::size_t k = 0; k < utf8.size(); ++k) {
        lines.push_back(std::string(forms[k]) == "ASCII" ? utf8[k] : In(forms[k], utf8[k]));
        expected.push_back(In("CP932", utf8[k]));
        whole += lines.back() + "\n";
    }
    const Encoding fallback = GuessEncoding(whole).encoding;
    JisState jis;
    std::size_t unconvertible = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Encoding e = GuessLineEncoding(lines[k]).value_or(fallback);
        std::string out;
        Unconvertible r;
        LineToSjisLine(lines[k], e, out, jis, &r);
        EXPECT_EQ(out, expected[k]) << k << " as " << EncodingName(e);
        unconvertible += r.count;
    }
    EXPECT_EQ(unconvertible, 0u);

    // What has no Shift-JIS form is counted, whichever code it came in.
    struct Bad {
        std::string line;
        Encoding from;
        std::size_t count;
        std::size_t first;
    };
    const std::vector<Bad> bad = {
        {"a😀b", Encoding::Utf8, 1, 1},
        {"\x8F\xB0\xA1"
         "x",
         Encoding::EucJp, 1, 0},                      // JIS X 0212
        {"\xB0\xA1\x8E", Encoding::EucJp, 1, 2},      // single shift 2 at the end
        {"\x1B$B\x30", Encoding::Iso2022Jp, 1, 3},    // half a kanji
        {"\x0E\x60\x0F", Encoding::Iso2022Jp, 1, 1},  // no katakana at 0x60
    };
    for (const auto& b : bad) {
        JisState st;
        Unconvertible r;
        std::string out;
        LineToSjisLine(b.line, b.from, out, st, &r);
        EXPECT_EQ(r.count, b.count) << b.line;
        EXPECT_EQ(r.first, b.first) << b.line;
    }
}

}  // namespace
}  // namespace quillory::codes
