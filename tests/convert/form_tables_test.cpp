// Whole-table checks of the shared tables, through both the lookups and the line converters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/form_tables.h"
#include "convert/forms.h"
#include "tests/convert/sjis_text.h"

namespace quillory::forms {
namespace {

using testing::Hex;
using testing::Sj;
using testing::SjChars;

// The converters append to a string, so this and the next two helpers start each call from an
// empty one and return it.
std::string Half(std::string_view in, Width mode) {
    std::string out;
    ToHalfWidth(in, out, mode);
    return out;
}
std::string Full(std::string_view in, Width mode) {
    std::string out;
    ToFullWidth(in, out, mode);
    return out;
}
template <class F>
std::string Apply(F f, std::string_view in) {
    std::string out;
    f(in, out);
    return out;
}

// Packs one character into the number the lookups take: "A" is 0x41, あ is 0x82A0. The casts to
// unsigned char keep bytes from 80 up from turning negative. The string must hold one or two
// bytes; an empty one has no second byte to read.
std::uint16_t Value(const std::string& c) {
    return c.size() == 1 ? static_cast<unsigned char>(c[0])
                         : static_cast<std::uint16_t>(static_cast<unsigned char>(c[0]) << 8 |
                                                      static_cast<unsigned char>(c[1]));
}

// ASCII 0x20-0x7E in byte order and the full-width form of each.
const char* const kWideAscii =
    "　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？"
    "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"
    "‘ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝￣";

// The same 95 characters that kWideAscii spells out, in the same order.
std::string AsciiRun() {
    std::string s;
    for (int b = 0x20; b <= 0x7E; ++b) s += static_cast<char>(b);
    return s;
}

TEST(FormTables, FullWidthFormTableBothWays) {
    const auto wide = SjChars(kWideAscii);
    // 0x7E - 0x20 + 1 is 95. The loop indexes by b - 0x20, so a character missing from the list
    // would shift all that follow: A is 0x41, index 33.
    ASSERT_EQ(wide.size(), 95u);
    for (int b = 0x20; b <= 0x7E; ++b) {
        const std::string ascii(1, static_cast<char>(b));
        const std::string& w = wide[b - 0x20];
        SCOPED_TRACE(Hex(ascii));
        EXPECT_EQ(FullWidthForm(static_cast<std::uint16_t>(b)), Value(w));
        EXPECT_EQ(HalfWidthForm(Value(w)), b);
        EXPECT_EQ(Full(ascii, Width::All), w);
        EXPECT_EQ(Half(w, Width::All), ascii);
        // The letter and digit modes take exactly their part of the table.
        const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        const bool digit = b >= '0' && b <= '9';
        EXPECT_EQ(Full(ascii, Width::Alphabet), letter ? w : ascii);
        EXPECT_EQ(Half(w, Width::Alphabet), letter ? ascii : w);
        EXPECT_EQ(Full(ascii, Width::Digits), digit ? w : ascii);
        EXPECT_EQ(Half(w, Width::Digits), digit ? ascii : w);
        // Kana mode must leave this whole table alone, in both directions.
        EXPECT_EQ(Full(ascii, Width::Kana), ascii);
        EXPECT_EQ(Half(w, Width::Kana), w);
    }
    // The whole run as one line, too.
    EXPECT_EQ(Full(AsciiRun(), Width::All), Sj(kWideAscii));
    EXPECT_EQ(Half(Sj(kWideAscii), Width::All), AsciiRun());
}

TEST(FormTables, LookalikesHaveNoHalfWidthForm) {
    for (const auto& c : SjChars("＼〜“｀￠￡￢")) {
        // A lookup without a match returns its argument, so "no form" reads as equality.
        EXPECT_EQ(HalfWidthForm(Value(c)), Value(c)) << Hex(c);
        EXPECT_EQ(Half(c, Width::All), c) << Hex(c);
    }
    // 5C is the partner of ￥, which is why ＼ has to stay wide in the loop above: one byte cannot
    // widen to both.
    EXPECT_EQ(Half(Sj("￥"), Width::All), "\x5C");
}

const char* const kHalfKana = "｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
const char* const kHalfKanaWide =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
    "ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

TEST(FormTables, EveryHalfWidthKanaToFullWidth) {
    const auto half = SjChars(kHalfKana);
    const auto wide = SjChars(kHalfKanaWide);
    ASSERT_EQ(half.size(), 63u);
    ASSERT_EQ(wide.size(), 63u);
    for (std::size_t i = 0; i < half.size(); ++i) {
        SCOPED_TRACE(Hex(half[i]));
        // Ties the list to byte order: entry 0 is A1 and entry 62 is DF. A misplaced character in
        // the list fails here and not as a puzzling table error.
        EXPECT_EQ(static_cast<unsigned char>(half[i][0]), 0xA1 + i);
        EXPECT_EQ(FullWidthForm(Value(half[i])), Value(wide[i]));
        EXPECT_EQ(Full(half[i], Width::All), wide[i]);
        EXPECT_EQ(Full(half[i], Width::Kana), wide[i]);
        // Kana counts as neither letter nor digit, so these two modes return it untouched.
        EXPECT_EQ(Full(half[i], Width::Alphabet), half[i]);
        EXPECT_EQ(Full(half[i], Width::Digits), half[i]);
    }
}

// Every full-width katakana, every hiragana, and the half-width text of each.
const char* const kKatakana =
    "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトド"
    "ナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲン"
    "ヴヵヶ";
// Runs parallel to the first 83 entries of kKatakana; ヴヵヶ stand last there because they have no
// partner here.
const char* const kHiragana =
    "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとど"
    "なにぬねのはばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをん";
// One entry for each of kKatakana, at the same index. Voiced kana become two characters, and some
// entries repeat: ワ and ヮ are both ﾜ, カ and ヵ both ｶ, so narrowing cannot be undone for them.
const char* const kKanaHalf[] = {
    "ｧ",  "ｱ",  "ｨ",  "ｲ",  "ｩ",  "ｳ",  "ｪ",  "ｴ", "ｫ",  "ｵ",  "ｶ",  "ｶﾞ", "ｷ",  "ｷﾞ", "ｸ",
    "ｸﾞ", "ｹ",  "ｹﾞ", "ｺ",  "ｺﾞ", "ｻ",  "ｻﾞ", "ｼ", "ｼﾞ", "ｽ",  "ｽﾞ", "ｾ",  "ｾﾞ", "ｿ",  "ｿﾞ",
    "ﾀ",  "ﾀﾞ", "ﾁ",  "ﾁﾞ", "ｯ",  "ﾂ",  "ﾂﾞ", "ﾃ", "ﾃﾞ", "ﾄ",  "ﾄﾞ", "ﾅ",  "ﾆ",  "ﾇ",  "ﾈ",
    "ﾉ",  "ﾊ",  "ﾊﾞ", "ﾊﾟ", "ﾋ",  "ﾋﾞ", "ﾋﾟ", "ﾌ", "ﾌﾞ", "ﾌﾟ", "ﾍ",  "ﾍﾞ", "ﾍﾟ", "ﾎ",  "ﾎﾞ",
    "ﾎﾟ", "ﾏ",  "ﾐ",  "ﾑ",  "ﾒ",  "ﾓ",  "ｬ",  "ﾔ", "ｭ",  "ﾕ",  "ｮ",  "ﾖ",  "ﾗ",  "ﾘ",  "ﾙ",
    "ﾚ",  "ﾛ",  "ﾜ",  "ﾜ",  "ｲ",  "ｴ",  "ｦ",  "ﾝ", "ｳﾞ", "ｶ",  "ｹ",
};

TEST(FormTables, EveryKanaToHalfWidth) {
    const auto kata = SjChars(kKatakana);
    const auto hira = SjChars(kHiragana);
    // 86 is the 83 paired kana plus ヴヵヶ. The three lists are read by one index, so their sizes are
    // settled before the loop.
    ASSERT_EQ(kata.size(), 86u);
    ASSERT_EQ(hira.size(), 83u);
    ASSERT_EQ(std::size(kKanaHalf), kata.size());
    for (std::size_t i = 0; i < kata.size(); ++i) {
        SCOPED_TRACE(Hex(kata[i]));
        const std::string half = Sj(kKanaHalf[i]);
        EXPECT_EQ(Half(kata[i], Width::All), half);
        EXPECT_EQ(Half(kata[i], Width::Kana), half);
        EXPECT_EQ(Half(kata[i], Width::Alphabet), kata[i]);
        EXPECT_EQ(Half(kata[i], Width::Digits), kata[i]);
        // Only the one-byte results are in the kana width table itself.
        EXPECT_EQ(HalfWidthForm(Value(kata[i])), half.size() == 1 ? Value(half) : Value(kata[i]));
        if (i < hira.size()) {
            SCOPED_TRACE(Hex(hira[i]));
            // Hiragana has no half-width shapes and narrows to katakana under All; under Kana it
            // stays.
            EXPECT_EQ(Half(hira[i], Width::All), half);
            EXPECT_EQ(Half(hira[i], Width::Kana), hira[i]);
        }
    }
}

TEST(FormTables, EveryHiraganaKatakanaPair) {
    const auto kata = SjChars(kKatakana);
    const auto hira = SjChars(kHiragana);
    for (std::size_t i = 0; i < hira.size(); ++i) {
        SCOPED_TRACE(Hex(hira[i]));
        EXPECT_EQ(Apply(HiraganaToKatakana, hira[i]), kata[i]);
        EXPECT_EQ(Apply(KatakanaToHiragana, kata[i]), hira[i]);
        // Text already in the target script must pass through, so applying a conversion twice does
        // no harm.
        EXPECT_EQ(Apply(HiraganaToKatakana, kata[i]), kata[i]);
        EXPECT_EQ(Apply(KatakanaToHiragana, hira[i]), hira[i]);
    }
    for (const auto& k : SjChars("ヴヵヶ")) EXPECT_EQ(Apply(KatakanaToHiragana, k), k) << Hex(k);
    // 83 characters of two bytes each; the cut leaves off ヴヵヶ.
    EXPECT_EQ(Apply(HiraganaToKatakana, Sj(kHiragana)), Sj(kKatakana).substr(0, 2 * 83));
}

// One voiced kana in its three spellings. The half-width one is a base letter followed by its
// mark, two bytes in all.
struct VoicedRow {
    const char* katakana;
    const char* hiragana;  // empty when the row has none
    const char* half;
};
// The order must be that of kVoicedKana, since the test compares row i with row i. ヴ, the row
// without hiragana, is last.
const VoicedRow kVoicedRows[] = {
    {"ガ", "が", "ｶﾞ"}, {"ギ", "ぎ", "ｷﾞ"}, {"グ", "ぐ", "ｸﾞ"}, {"ゲ", "げ", "ｹﾞ"},
    {"ゴ", "ご", "ｺﾞ"}, {"ザ", "ざ", "ｻﾞ"}, {"ジ", "じ", "ｼﾞ"}, {"ズ", "ず", "ｽﾞ"},
    {"ゼ", "ぜ", "ｾﾞ"}, {"ゾ", "ぞ", "ｿﾞ"}, {"ダ", "だ", "ﾀﾞ"}, {"ヂ", "ぢ", "ﾁﾞ"},
    {"ヅ", "づ", "ﾂﾞ"}, {"デ", "で", "ﾃﾞ"}, {"ド", "ど", "ﾄﾞ"}, {"バ", "ば", "ﾊﾞ"},
    {"ビ", "び", "ﾋﾞ"}, {"ブ", "ぶ", "ﾌﾞ"}, {"ベ", "べ", "ﾍﾞ"}, {"ボ", "ぼ", "ﾎﾞ"},
    {"パ", "ぱ", "ﾊﾟ"}, {"ピ", "ぴ", "ﾋﾟ"}, {"プ", "ぷ", "ﾌﾟ"}, {"ペ", "ぺ", "ﾍﾟ"},
    {"ポ", "ぽ", "ﾎﾟ"}, {"ヴ", "", "ｳﾞ"},
};

TEST(FormTables, EveryVoicedKanaRowBothWays) {
    ASSERT_EQ(kVoicedKana.size(), std::size(kVoicedRows));
    for (std::size_t i = 0; i < std::size(kVoicedRows); ++i) {
        const auto& row = kVoicedRows[i];
        const std::string kata = Sj(row.katakana), hira = Sj(row.hiragana), half = Sj(row.half);
        SCOPED_TRACE(Hex(kata));
        EXPECT_EQ(kVoicedKana[i].katakana, Value(kata));
        // The table marks missing hiragana with 0. Value must not be called for it, as hira is
        // then empty.
        EXPECT_EQ(kVoicedKana[i].hiragana, hira.empty() ? 0 : Value(hira));
        // A half-width pair travels as one number with the base in the high byte: ｶﾞ is 0xB6DE.
        EXPECT_EQ(HalfPairFromKatakana(Value(kata)), Value(half));
        EXPECT_EQ(KatakanaFromHalfPair(static_cast<unsigned char>(half[0]),
                                       static_cast<unsigned char>(half[1])),
                  Value(kata));
        EXPECT_EQ(Half(kata, Width::All), half);
        EXPECT_EQ(Half(kata, Width::Kana), half);
        EXPECT_EQ(Full(half, Width::All), kata);
        EXPECT_EQ(Full(half, Width::Kana), kata);
        // Without composition the marks are letters of their own, and stay half-width.
        EXPECT_EQ(Full(half, Width::Alphabet), half);
        if (!hira.empty()) {
            EXPECT_EQ(HalfPairFromHiragana(Value(hira)), Value(half));
            EXPECT_EQ(Half(hira, Width::All), half);
        }
    }
    // Unvoiced kana and lone marks are no rows.
    EXPECT_EQ(HalfPairFromKatakana(Value(Sj("カ"))), 0);
    EXPECT_EQ(KatakanaFromHalfPair(0xB1, 0xDE), 0);  // ｱﾞ
    EXPECT_EQ(KatakanaFromHalfPair(0xB6, 0xDF), 0);  // ｶﾟ
    EXPECT_EQ(KatakanaFromHalfPair(0xDE, 0xDE), 0);
}

// Capitals and small letters are matched by position, so both strings need the same order and
// length.
struct CasePairs {
    const char* name;
    const char* capitals;
    const char* smalls;
};
const CasePairs kCasePairs[] = {
    {"ascii", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"},
    {"fullwidth_latin", "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ",
     "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ"},
    {"greek", "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ", "αβγδεζηθικλμνξοπρστυφχψω"},
    {"cyrillic", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"},
};

TEST(FormTables, EveryCasePair) {
    for (const auto& set : kCasePairs) {
        SCOPED_TRACE(set.name);
        const auto caps = SjChars(set.capitals);
        const auto smalls = SjChars(set.smalls);
        ASSERT_EQ(caps.size(), smalls.size());
        for (std::size_t i = 0; i < caps.size(); ++i) {
            SCOPED_TRACE(Hex(caps[i]));
            EXPECT_EQ(UpperCase(Value(smalls[i])), Value(caps[i]));
            EXPECT_EQ(LowerCase(Value(caps[i])), Value(smalls[i]));
            // A letter already in the wanted case comes back unchanged.
            EXPECT_EQ(UpperCase(Value(caps[i])), Value(caps[i]));
            EXPECT_EQ(LowerCase(Value(smalls[i])), Value(smalls[i]));
            EXPECT_EQ(Apply(UpperWide, smalls[i]), caps[i]);
            EXPECT_EQ(Apply(LowerWide, caps[i]), smalls[i]);
            // The ASCII operations touch one-byte letters only.
            std::string s = smalls[i];
            UpperAsciiInPlace(s.data(), s.size());
            // The trail byte of a two-byte letter can look like ASCII: б is 84 71, and 71 is q.
            // Upper-casing byte by byte would turn it into another character.
            EXPECT_EQ(s, smalls[i].size() == 1 ? caps[i] : smalls[i]);
            std::string c = caps[i];
            LowerAsciiInPlace(c.data(), c.size());
            EXPECT_EQ(c, caps[i].size() == 1 ? smalls[i] : caps[i]);
        }
    }
    // The codes the Cyrillic small letters skip, and neighbours of the runs, are no letters.
    for (std::uint16_t c : {0x847F, 0x8461, 0x846F, 0x8492, 0x839E, 0x83B7, 0x83BE, 0x83D7, 0x825F,
                            0x827A, 0x8280, 0x829B, 0x8754, 0x8755, 0xFA40, 0x81F0}) {
        // Most of these codes lie directly beside a run, so a bound that is off by one shows up:
        // 825F comes before Ａ, 827A after Ｚ, and 847F is the gap between the small letters 847E
        // and 8480.
        EXPECT_EQ(UpperCase(c), c) << std::hex << c;
        EXPECT_EQ(LowerCase(c), c) << std::hex << c;
    }
}

}  // namespace
}  // namespace quillory::forms
