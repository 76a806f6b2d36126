// The line converters: worked examples, what each mode leaves alone, the width round trip and
// a lead byte at the end of a line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/forms.h"
#include "tests/convert/sjis_text.h"

namespace quillory::forms {
namespace {

using testing::Hex;
using testing::Sj;

using Converter = std::function<void(std::string_view, std::string&)>;

// Fixes the mode, so that a converter with three arguments fits the common two-argument type and
// can stand in one list with the others.
Converter HalfOf(Width mode) {
    return [mode](std::string_view in, std::string& out) { ToHalfWidth(in, out, mode); };
}
Converter FullOf(Width mode) {
    return [mode](std::string_view in, std::string& out) { ToFullWidth(in, out, mode); };
}
// Gives an in-place operation the appending form of the rest. The input view is read-only, so the
// change is made on a copy; the returned bool is ignored.
Converter InPlace(bool (*change)(char*, std::size_t)) {
    return [change](std::string_view in, std::string& out) {
        std::string s(in);
        change(s.data(), s.size());
        out += s;
    };
}

struct Named {
    const char* name;
    Converter convert;
};
// Built on the first call and kept for the rest of the run, which lets ByName hand out references
// into it. Tests that loop over this list cover a new converter as soon as it is added here.
const std::vector<Named>& AllConverters() {
    static const std::vector<Named> all = {
        {"half_all", HalfOf(Width::All)},
        {"half_alphabet", HalfOf(Width::Alphabet)},
        {"half_digits", HalfOf(Width::Digits)},
        {"half_kana", HalfOf(Width::Kana)},
        {"full_all", FullOf(Width::All)},
        {"full_alphabet", FullOf(Width::Alphabet)},
        {"full_digits", FullOf(Width::Digits)},
        {"full_kana", FullOf(Width::Kana)},
        {"upper_wide", UpperWide},
        {"lower_wide", LowerWide},
        {"hiragana_to_katakana", HiraganaToKatakana},
        {"katakana_to_hiragana", KatakanaToHiragana},
        {"upper_ascii", InPlace(UpperAsciiInPlace)},
        {"lower_ascii", InPlace(LowerAsciiInPlace)},
    };
    return all;
}
// An unknown name throws, so a misspelt name in an example table fails its test and is not passed
// over.
const Converter& ByName(const std::string& name) {
    for (const auto& c : AllConverters())
        if (name == c.name) return c.convert;
    throw std::runtime_error("no converter " + name);
}

std::string Apply(const Converter& c, std::string_view in) {
    std::string out;
    c(in, out);
    return out;
}

// Input and expected text are both UTF-8 for the reader's sake; the tests turn them into Shift-JIS
// before use.
struct Example {
    const char* converter;
    const char* in;  // UTF-8
    const char* expected;
};

TEST(FormConverters, Examples) {
    // Kana mode is not symmetric: narrowing leaves 「」 and ー wide, while widening does take ｡ and
    // ｰ. A mark joins its letter just where a voiced kana exists, so ｶﾞ becomes ガ but ｱﾞ becomes
    // ア゛.
    const Example examples[] = {
        {"half_all", "ガッコウ", "ｶﾞｯｺｳ"},
        {"half_all", "ひらがな", "ﾋﾗｶﾞﾅ"},
        {"half_all", "ぐく", "ｸﾞｸ"},
        {"half_all", "ヴ", "ｳﾞ"},
        {"half_all", "ワヮ", "ﾜﾜ"},
        {"half_all", "ヶ", "ｹ"},
        {"half_all", "　", " "},
        {"half_all", "￥", "\\"},
        {"half_all", "＼漢", "＼漢"},
        {"half_all", "、。「」・ー゛゜", "､｡｢｣･ｰﾞﾟ"},
        {"half_kana", "カー", "ｶー"},
        {"half_kana", "ひらがな", "ひらがな"},
        {"half_kana", "「テスト」", "「ﾃｽﾄ」"},
        {"half_alphabet", "Ａ１ａ", "A１a"},
        {"half_digits", "Ａ１ａ", "Ａ1ａ"},
        {"full_all", "ｶﾞ", "ガ"},
        {"full_all", "ﾊﾟ", "パ"},
        {"full_all", "ｳﾞ", "ヴ"},
        {"full_all", "ｱﾞ", "ア゛"},
        {"full_all", "ｶﾟ", "カ゜"},
        {"full_all", "ﾞﾞ", "゛゛"},
        {"full_all", "ﾜ", "ワ"},
        {"full_all", " ", "　"},
        {"full_all", "\\~", "￥￣"},
        {"full_kana", "a｡ｰ", "a。ー"},
        {"full_kana", "ｶﾞﾊﾟｱﾞ", "ガパア゛"},
        {"full_alphabet", "Ab1", "Ａｂ1"},
        {"full_alphabet", "ｶﾞ", "ｶﾞ"},
        {"full_digits", "a1", "a１"},
        {"upper_ascii", "abcａ", "ABCａ"},
        {"upper_ascii", "ヒ", "ヒ"},  // 83 71: the second byte is q
        {"lower_ascii", "ア", "ア"},  // 83 41: the second byte is A
        {"upper_wide", "aａαа", "AＡΑА"},
        {"lower_wide", "ＡΩЁ", "ａωё"},
        {"hiragana_to_katakana", "みむ", "ミム"},
        {"hiragana_to_katakana", "ゎゐゑをん", "ヮヰヱヲン"},
        {"hiragana_to_katakana", "ゝゞー", "ゝゞー"},
        {"katakana_to_hiragana", "ヴヵヶ", "ヴヵヶ"},
        {"katakana_to_hiragana", "カタカナ", "かたかな"},
    };
    for (const auto& e : examples) {
        SCOPED_TRACE(std::string(e.converter) + " " + e.in);
        const std::string out = Apply(ByName(e.converter), Sj(e.in));
        EXPECT_EQ(out, Sj(e.expected)) << Hex(out);
    }
    // ミム are 83 7E and 83 80, either side of the unused 83 7F.
    EXPECT_EQ(Apply(HiraganaToKatakana, Sj("みむ")), "\x83\x7E\x83\x80");
}

// One line with a character of every kind; what each mode makes of it.
TEST(FormConverters, ModeBoundaries) {
    // Mixes both widths of letters, digits and kana with punctuation, a kanji, Greek and Cyrillic,
    // so a mode that reaches too far changes something it should not.
    const char* line = "Ab1 ~ｶﾞｱ｡ﾞＡｂ２　＋ガア、ー゛があ漢＼Ωё";
    // Each row differs from the line just in what its mode covers. Under full_all ｶﾞ joins into ガ
    // while ｡ﾞ stays two characters, and Ω and ё change in the two wide case rows alone.
    const Example modes[] = {
        {"half_all", line, "Ab1 ~ｶﾞｱ｡ﾞAb2 +ｶﾞｱ､ｰﾞｶﾞｱ漢＼Ωё"},
        {"half_alphabet", line, "Ab1 ~ｶﾞｱ｡ﾞAb２　＋ガア、ー゛があ漢＼Ωё"},
        {"half_digits", line, "Ab1 ~ｶﾞｱ｡ﾞＡｂ2　＋ガア、ー゛があ漢＼Ωё"},
        {"half_kana", line, "Ab1 ~ｶﾞｱ｡ﾞＡｂ２　＋ｶﾞｱ、ー゛があ漢＼Ωё"},
        {"full_all", line, "Ａｂ１　￣ガア。゛Ａｂ２　＋ガア、ー゛があ漢＼Ωё"},
        {"full_alphabet", line, "Ａｂ1 ~ｶﾞｱ｡ﾞＡｂ２　＋ガア、ー゛があ漢＼Ωё"},
        {"full_digits", line, "Ab１ ~ｶﾞｱ｡ﾞＡｂ２　＋ガア、ー゛があ漢＼Ωё"},
        {"full_kana", line, "Ab1 ~ガア。゛Ａｂ２　＋ガア、ー゛があ漢＼Ωё"},
        {"upper_wide", line, "AB1 ~ｶﾞｱ｡ﾞＡＢ２　＋ガア、ー゛があ漢＼ΩЁ"},
        {"lower_wide", line, "ab1 ~ｶﾞｱ｡ﾞａｂ２　＋ガア、ー゛があ漢＼ωё"},
        {"hiragana_to_katakana", line, "Ab1 ~ｶﾞｱ｡ﾞＡｂ２　＋ガア、ー゛ガア漢＼Ωё"},
        {"katakana_to_hiragana", line, "Ab1 ~ｶﾞｱ｡ﾞＡｂ２　＋があ、ー゛があ漢＼Ωё"},
        {"upper_ascii", line, "AB1 ~ｶﾞｱ｡ﾞＡｂ２　＋ガア、ー゛があ漢＼Ωё"},
        {"lower_ascii", line, "ab1 ~ｶﾞｱ｡ﾞＡｂ２　＋ガア、ー゛があ漢＼Ωё"},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.converter);
        const std::string out = Apply(ByName(m.converter), Sj(m.in));
        EXPECT_EQ(out, Sj(m.expected)) << Hex(out);
    }
}

// Narrowing then widening everything keeps katakana, makes hiragana katakana, and loses only
// what half-width text cannot tell apart.
TEST(FormConverters, WidthRoundTrip) {
    // Narrowing must run first: it is the step that loses distinctions, and widening shows what is
    // left of them.
    const auto roundTrip = [](const std::string& s) {
        return Apply(FullOf(Width::All), Apply(HalfOf(Width::All), s));
    };
    const char* kata =
        "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトド"
        "ナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲン"
        "ヴヵヶ";
    // Differs from kata in five places: ヮヰヱヵヶ come back as ワイエカケ, because each pair shares one
    // half-width form.
    const char* kataBack =
        "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトド"
        "ナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロワワイエヲン"
        "ヴカケ";
    const char* hira =
        "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとど"
        "なにぬねのはばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをん";
    EXPECT_EQ(roundTrip(Sj(kata)), Sj(kataBack));
    // Hiragana narrows to the same bytes as its katakana, so it returns as the first 83
    // characters, 166 bytes, of the katakana result.
    EXPECT_EQ(roundTrip(Sj(hira)), Sj(kataBack).substr(0, 2 * 83));
    // Wide text keeps か and ゛ as separate characters, but narrowed they are the same bytes as a
    // voiced kana, and widening joins them.
    EXPECT_EQ(roundTrip(Sj("か゛は゜")), Sj("ガパ"));
    // Characters with a one-to-one half-width form, and kanji, which have none, must survive
    // unchanged.
    const std::string ascii =
        Sj("　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？＠ＡＺ［￥］＾＿‘ａｚ"
           "｛｜｝￣、。「」・ー゛゜漢字");
    EXPECT_EQ(roundTrip(ascii), ascii);
}

TEST(FormConverters, LeadByteAtEndOfLine) {
    // The line converters drop it; the in-place ASCII operations keep it.
    for (const auto& c : AllConverters()) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const bool inPlace = name == "upper_ascii" || name == "lower_ascii";
        // The lead byte is tried alone, after a full pair, after a half-width kana that could
        // still wait for a mark, and as FC after a pair.
        for (const std::string& in : {std::string("\x82"), std::string("\x83\x41\x82"),
                                      std::string("\xB6\x82"), std::string("\x82\x9F\xFC")}) {
            const std::string out = Apply(c.convert, in);
            // The same input without its last byte gives the expected text, so the check holds for
            // each converter without a table of results.
            const std::string body = Apply(c.convert, in.substr(0, in.size() - 1));
            EXPECT_EQ(out, inPlace ? body + in.back() : body) << Hex(in) << " -> " << Hex(out);
        }
    }
    EXPECT_EQ(Apply(FullOf(Width::All), "a\x82"), Sj("ａ"));
    EXPECT_EQ(Apply(InPlace(UpperAsciiInPlace), "a\x82"), "A\x82");
}

TEST(FormConverters, CharactersAcrossBlockBoundaries) {
    // Long lines are taken in blocks; a character converts the same wherever it falls,
    // including a pair or a voiced kana split across two blocks.
    const std::vector<std::string> samples = {Sj("ｶﾞ"), Sj("ガ"), Sj("漢"), Sj("ａ"),   Sj("が"),
                                              Sj("ﾞ"),  "a",      "1",      "\x82\x0A", Sj("ｶ")};
    for (const auto& c : AllConverters()) {
        SCOPED_TRACE(c.name);
        // Up to 67 two-byte characters plus an optional single byte put the sample at each offset
        // from 0 to 135, odd and even.
        for (int pairs = 0; pairs < 68; ++pairs) {
            for (int singles = 0; singles < 2; ++singles) {
                std::string pad;
                for (int k = 0; k < pairs; ++k) pad += Sj("漢");
                pad.append(static_cast<std::size_t>(singles), 'x');
                for (const auto& sample : samples) {
                    const std::string line = pad + sample + "x" + pad;
                    // The parts may be converted separately and joined because the padding and the
                    // x hold no kana or marks: nothing beside the sample can combine with it.
                    const std::string expected = Apply(c.convert, pad) + Apply(c.convert, sample) +
                                                 Apply(c.convert, "x") + Apply(c.convert, pad);
                    ASSERT_EQ(Apply(c.convert, line), expected) << pad.size() << " " << Hex(sample);
                    // And with a lone lead byte at the end.
                    const std::string cut = Apply(c.convert, line + "\x82");
                    const std::string name = c.name;
                    const bool inPlace = name == "upper_ascii" || name == "lower_ascii";
                    ASSERT_EQ(cut, inPlace ? expected + "\x82" : expected) << pad.size();
                }
            }
        }
    }
}

TEST(FormConverters, MalformedPairsPassThrough) {
    // A lead byte takes the next byte whatever it is; such pairs are copied, and the byte
    // after a lead is never converted on its own.
    for (const auto& c : AllConverters()) {
        SCOPED_TRACE(c.name);
        // Some second bytes would change if read alone: 20 widens to a full-width space and DE to
        // ゛. Unchanged output shows that they were taken as part of the pair.
        for (const std::string& in : {std::string("\x82\x0A"), std::string("\x83\x20"),
                                      std::string("\x81\x0D"), std::string("\x84\xDE")}) {
            EXPECT_EQ(Apply(c.convert, in), in) << Hex(in);
        }
    }
}

TEST(FormConverters, AppendsToOutput) {
    // Text already in the output must survive; a converter that assigned to out or cleared it
    // would lose "keep".
    std::string out = "keep";
    ToFullWidth("1", out, Width::Digits);
    EXPECT_EQ(out, "keep" + Sj("１"));
}

TEST(FormConverters, LongLinesAreNotCut) {
    // Widening doubles the line; nothing caps it at the old scratch-buffer size.
    const std::string in(40000, 'a');
    const std::string out = Apply(FullOf(Width::All), in);
    // The length is checked first and stops the test, so a cut line is reported by its size before
    // two long strings are compared.
    ASSERT_EQ(out.size(), 80000u);
    std::string expected;
    for (int i = 0; i < 40000; ++i) expected += Sj("ａ");
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace quillory::forms
