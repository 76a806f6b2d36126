// 自動判別→シフトJIS on documents whose lines come in different codes: every line converted as
// the code it is in, with glibc's iconv as the outside check. The hard lines are short EUC
// whose bytes all lie in 0xA1-0xDF, which read as clean half-width katakana in Shift-JIS too:
// they take the reading the rest of the document supports, and are counted when nothing
// decides them.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/code_table.h"
#include "convert/codes.h"
#include "convert/guess.h"
#include "core/doc.h"
#include "tests/support/iconv_helper.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using testing::Iconv;
using testing::Lines;
using testing::TestDoc;

std::string To(const char* encoding, const std::string& utf8) {
    Iconv cd(encoding, "UTF-8");
    auto r = cd(utf8);
    if (!r) ADD_FAILURE() << "iconv to " << encoding << " refused " << utf8;
    return r.value_or("");
}

// UTF-8 characters one by one.
std::vector<std::string> Chars(const std::string& utf8) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = 1;
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0xF0)
            len = 4;
        else if (b >= 0xE0)
            len = 3;
        else if (b >= 0xC0)
            len = 2;
        out.push_back(utf8.substr(i, len));
        i += len;
    }
    return out;
}

const char kKanji[] =
    "日本語文字変換漢字情報処理会社東京大阪電話番号住所氏名年月時分秒価格税込送料無料商品注文確認"
    "発送予定連絡先書類作成資料会議議事録担当者部署営業開発技術品質管理斎藤佐山田中村小林加吉高橋"
    "出力入設定画面表示検索削除追加保存印刷接続";
const char kKana[] =
    "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
    "がぎぐげござじずぜぞだでどばびぶべぼアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフ"
    "ヘホマミムメモヤユヨラリルレロワヲンー";
const char kPunct[] = "、。「」・（）！？　“”";

// Kanji and punctuation whose EUC bytes all lie in 0xA1-0xDF: the ones that read as
// half-width katakana in Shift-JIS.
std::vector<std::string> KanaRangeChars() {
    std::vector<std::string> out;
    for (const std::string& c : Chars(std::string(kKanji) + kPunct)) {
        const std::string euc = To("EUC-JP", c);
        bool inRange = true;
        for (unsigned char b : euc) inRange = inRange && b >= 0xA1 && b <= 0xDF;
        if (inRange) out.push_back(c);
    }
    return out;
}

struct Mixed {
    Lines lines;            // as the document holds them
    Lines expected;         // in Shift-JIS
    std::vector<int> form;  // 0 JIS, 1 EUC, 2 UTF-8
};

// `count` lines, JIS, EUC-JP and UTF-8 in turn; one in four a short line of kanji whose
// EUC bytes lie in 0xA1-0xDF.
Mixed MakeMixed(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    const std::vector<std::string> kanji = Chars(kKanji), kana = Chars(kKana),
                                   punct = Chars(kPunct), hard = KanaRangeChars();
    const std::vector<std::string> ascii = {"OK", "ID", "No.", "2026", "abc", " ", "test"};
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    Mixed m;
    for (std::size_t k = 0; k < count; ++k) {
        std::string u;
        if (rng() % 4 == 0) {
            const std::size_t n = 1 + rng() % 3;
            for (std::size_t j = 0; j < n; ++j) u += pick(hard);
        } else {
            const std::size_t n = 3 + rng() % 20;
            for (std::size_t j = 0; j < n; ++j) {
                const unsigned r = rng() % 10;
                u += r < 4 ? pick(kanji) : r < 8 ? pick(kana) : r < 9 ? pick(punct) : pick(ascii);
            }
        }
        const int form = static_cast<int>(k % 3);
        m.form.push_back(form);
        m.lines.push_back(form == 0 ? To("ISO-2022-JP", u) : form == 1 ? To("EUC-JP", u) : u);
        m.expected.push_back(To("CP932", u));
    }
    return m;
}

TEST(AutoToSjis, EveryLineOfAMixedDocumentInItsOwnCode) {
    for (unsigned seed : {22u, 23u, 24u}) {
        const Mixed m = MakeMixed(3000, seed);
        TestDoc t(m.lines);
        const codes::UnconvertibleInText report = t.doc.AutoToSjis();
        const Lines got = t.lines();
        ASSERT_EQ(got.size(), m.expected.size());
        std::size_t wrong = 0, rawEuc = 0;
        for (std::size_t k = 0; k < got.size(); ++k) {
            if (got[k] == m.expected[k]) continue;
            ++wrong;
            rawEuc += m.form[k] == 1 && got[k] == m.lines[k];
            if (wrong <= 5)
                ADD_FAILURE() << "line " << k << " (form " << m.form[k]
                              << ") wrong: " << ::testing::PrintToString(m.lines[k]);
        }
        EXPECT_EQ(rawEuc, 0u);
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(report.count, 0u);  // the rest of the document decides every short line
    }
}

// `printf '\xa1\xc8\xbd\xd0\xce\xcf\xa1\xc9\r\n'`, EUC “出力”, alone and among other lines.
TEST(AutoToSjis, ShortEucLines) {
    const std::string quoted = "\xa1\xc8\xbd\xd0\xce\xcf\xa1\xc9";
    {
        TestDoc t({quoted});
        t.doc.AutoToSjis();
        EXPECT_EQ(t.lines(), (Lines{"\x81\x67\x8f\x6f\x97\xcd\x81\x68"}));
    }
    // 斎藤 (BA D8 C6 A3) and 佐藤 after an EUC line that decides alone.
    {
        TestDoc t({To("EUC-JP", "会議は午後三時から東京本社で"), "\xba\xd8\xc6\xa3",
                   To("EUC-JP", "佐藤")});
        const codes::UnconvertibleInText r = t.doc.AutoToSjis();
        EXPECT_EQ(t.lines(), (Lines{To("CP932", "会議は午後三時から東京本社で"),
                                    To("CP932", "斎藤"), To("CP932", "佐藤")}));
        EXPECT_EQ(r.count, 0u);
    }
    // Real Shift-JIS half-width katakana among Shift-JIS lines stays as it is.
    {
        const Lines sjis = {To("CP932", "データを送信しました"), To("CP932", "ｻｰﾊﾞｰ"),
                            To("CP932", "ｱｲｳｴ")};
        TestDoc t(sjis);
        const codes::UnconvertibleInText r = t.doc.AutoToSjis();
        EXPECT_EQ(t.lines(), sjis);
        EXPECT_EQ(r.count, 0u);
    }
}

// A line that reads cleanly both ways, in a document where no other line says which code it
// is in, is left as it stands and counted, with its place.
TEST(AutoToSjis, AnAmbiguousLineNothingDecidesIsCounted) {
    const std::string fourKana = "\xb1\xb2\xb3\xb4";  // ｱｲｳｴ, or two EUC kanji
    ASSERT_FALSE(codes::GuessLineEncoding(fourKana).has_value());
    TestDoc t({"plain ASCII", fourKana, "\x1b$B4A;z\x1b(B"});
    const codes::UnconvertibleInText r = t.doc.AutoToSjis();
    EXPECT_EQ(t.lines(), (Lines{"plain ASCII", fourKana, "\x8a\xbf\x8e\x9a"}));
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.firstLine, 1u);
    EXPECT_EQ(r.firstColumn, 0u);
}

// With the document's table a line's characters beyond code page 932 and its stray bytes take
// table codes, in each encoding a line can be read in: written back in that encoding, the line
// is what it was.
TEST(AutoToSjisTable, EveryReadingKeepsWhatShiftJisLacks) {
    const struct {
        codes::Encoding from;
        std::string line;
    } cases[] = {
        {codes::Encoding::Utf8, "a😀𠮷é 日本\xFF"},
        {codes::Encoding::EucJp, "\xA9\xA1 \x8F\xB0\xA1 \xC6\xFC"},
        {codes::Encoding::Iso2022Jp, "\x1B$B)!F|\x1B(B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(codes::EncodingName(c.from));
        codes::CodeTable table;
        codes::JisState jis;
        std::string sjis(codes::LineToSjisTableBound(c.line.size()), '\0');
        sjis.resize(static_cast<std::size_t>(
            codes::LineToSjisTableInto(c.line, c.from, sjis.data(), jis, table, nullptr) -
            sjis.data()));
        EXPECT_FALSE(table.empty());
        EXPECT_EQ(codes::FromSjis(sjis, codes::OutputForm(c.from), nullptr, &table), c.line);
    }
}

}  // namespace
}  // namespace quillory
