// Table codes: every character and every byte read from outside survives decode and encode,
// in its own encoding exactly, and in the others as its character or as a counted loss.
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "convert/code_table.h"
#include "convert/codec.h"
#include "convert/cp932.h"
#include "convert/sjis.h"
#include "tests/support/iconv_helper.h"

namespace quillory::codes {
namespace {

using testing::Iconv;

std::string Hex(std::string_view s) {
    std::string h;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        h += buf;
    }
    return h;
}

std::string U8(char32_t c) {
    std::string s;
    cp932::AppendUtf8(s, c);
    return s;
}

std::string Utf16(std::u32string_view text, bool big) {
    std::string out;
    auto unit = [&](unsigned u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u);
        out += big ? hi : lo;
        out += big ? lo : hi;
    };
    for (char32_t c : text) {
        if (c > 0xFFFF) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

struct RoundTrip {
    std::string sjis, back;
    Unconvertible in, out;
};

RoundTrip Through(std::string_view raw, Encoding e, CodeTable& table, bool bom = false) {
    RoundTrip r;
    r.sjis = ToSjis(raw, e, &r.in, &table);
    r.back = FromSjis(r.sjis, OutputForm(e, bom), &r.out, &table);
    return r;
}

// Every two-byte character of a decoded text is a whole character: nothing foreign left.
void ExpectOnlyCp932OrTableCodes(std::string_view sjis, const CodeTable& table) {
    for (std::size_t i = 0; i < sjis.size();) {
        std::size_t len;
        const char32_t c = cp932::DecodeChar(sjis, i, &len);
        if (!c && sjis[i] != '\0') {
            ASSERT_EQ(len, 2u) << "at " << i << ": " << Hex(sjis.substr(i, 2));
            ASSERT_NE(table.Find(static_cast<unsigned char>(sjis[i]),
                                 static_cast<unsigned char>(sjis[i + 1])),
                      nullptr)
                << "at " << i << ": " << Hex(sjis.substr(i, 2));
        }
        i += len;
    }
}

TEST(CodeTable, CodesLieInTheEmptyRowsOnceEach) {
    std::set<std::uint16_t> seen;
    for (std::size_t k = 0; k < CodeTable::kCapacity; ++k) {
        const std::uint16_t code = CodeTable::CodeAt(k);
        const auto lead = static_cast<unsigned char>(code >> 8);
        const auto trail = static_cast<unsigned char>(code);
        EXPECT_TRUE(CodeTable::IsTableLead(lead));
        EXPECT_TRUE(sjis::IsTrailByte(trail));
        EXPECT_LT(code, 0xF040);  // the user-defined rows are real characters
        std::size_t len;
        const char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        EXPECT_EQ(cp932::DecodeChar(std::string_view(b, 2), 0, &len), 0u) << Hex({b, 2});
        EXPECT_EQ(CodeTable::IndexOf(lead, trail), k);
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), CodeTable::kCapacity);
}

TEST(CodeTable, OneCodeACharacterAndAFullTableSaysSo) {
    CodeTable t;
    const std::uint16_t smile = t.CodeOf(U'😀');
    EXPECT_EQ(t.CodeOf(U'😀'), smile);
    EXPECT_NE(t.CodeOfBytes("\x80", Encoding::Utf8), smile);
    EXPECT_NE(t.CodeOfBytes("\x80", Encoding::Utf8), t.CodeOfBytes("\x80", Encoding::EucJp));
    for (char32_t c = 0x1F000; t.size() < CodeTable::kCapacity; ++c) ASSERT_NE(t.CodeOf(c), 0);
    EXPECT_FALSE(t.Overflowed());
    EXPECT_EQ(t.CodeOf(U'😀'), smile);  // known characters still find their code
    EXPECT_EQ(t.CodeOf(0x10FFFF), 0);
    EXPECT_TRUE(t.Overflowed());

    // A decoder marks what it could not keep and notes it.
    Unconvertible r;
    const std::string sjis = ToSjis(U8(0x10FFFE) + "a", Encoding::Utf8, &r, &t);
    EXPECT_EQ(Hex(sjis), "81 AC 61 ");
    EXPECT_EQ(r.count, 1u);
}

TEST(CodeTable, ThreadsAgreeOnTheCodes) {
    CodeTable t;
    std::vector<std::vector<std::uint16_t>> got(8);
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < got.size(); ++w)
        workers.emplace_back([&, w] {
            for (char32_t c = 0x1F600; c < 0x1F600 + 300; ++c) got[w].push_back(t.CodeOf(c));
        });
    for (auto& w : workers) w.join();
    for (const auto& g : got) EXPECT_EQ(g, got[0]);
    EXPECT_EQ(t.size(), 300u);
}

// The cases, in and out of each Unicode form.
TEST(TableCodec, CharactersBeyondCp932ComeBack) {
    const std::u32string text = U"ＡＢ😀𠮷ｃ é 한 ‖−¢£¬〜—¥‾ ∥";
    std::string utf8;
    for (char32_t c : text) cp932::AppendUtf8(utf8, c);
    for (Encoding e : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be}) {
        SCOPED_TRACE(EncodingName(e));
        const std::string raw = e == Encoding::Utf8 ? utf8 : Utf16(text, e == Encoding::Utf16Be);
        CodeTable t;
        const RoundTrip r = Through(raw, e, t);
        EXPECT_EQ(Hex(r.back), Hex(raw));
        EXPECT_EQ(r.in.count, 0u);
        EXPECT_EQ(r.out.count, 0u);
        ExpectOnlyCp932OrTableCodes(r.sjis, t);
        // Ｂ stays the code page 932 character, ∥ too; ‖ (whose form decodes as ∥) does not.
        EXPECT_EQ(Hex(r.sjis.substr(0, 4)), "82 60 82 61 ");
        EXPECT_EQ(Hex(r.sjis.substr(r.sjis.size() - 2)), "81 61 ");
        // Across the Unicode forms the characters are the same.
        const std::string asUtf8 = FromSjis(r.sjis, OutputForm(Encoding::Utf8), nullptr, &t);
        EXPECT_EQ(asUtf8, utf8);
    }
}

TEST(TableCodec, ShiftJisTakesOneWayFormsAndMarksTheRest) {
    CodeTable t;
    const std::string sjis = ToSjis("a\u2016\U0001F600\u301Cb\xFF", Encoding::Utf8, nullptr, &t);
    Unconvertible r;
    EXPECT_EQ(Hex(FromSjis(sjis, OutputForm(Encoding::ShiftJis), &r, &t)),
              "61 81 61 81 AC 81 60 62 81 AC ");
    EXPECT_EQ(r.count, 2u);
    EXPECT_EQ(r.first, 3u);     // the emoji's table code
    EXPECT_EQ(r.firstOut, 3u);  // and its 〓
    EXPECT_EQ(r.firstChar, U'\U0001F600');
}

TEST(TableCodec, EucUnassignedCodesAndJisX0212) {
    // A9 A1 is a JIS pair code page 932 lacks; 8F B0 A1 is JIS X 0212; 8E alone is stray.
    const std::string euc = "\xA9\xA1 \x8F\xB0\xA1 \xB0\xA1 \x8E\xE0 \xFF";
    CodeTable t;
    const RoundTrip r = Through(euc, Encoding::EucJp, t);
    EXPECT_EQ(Hex(r.back), Hex(euc));
    EXPECT_EQ(r.out.count, 0u);
    ExpectOnlyCp932OrTableCodes(r.sjis, t);
    EXPECT_EQ(Hex(r.sjis.substr(6, 2)), "88 9F ");  // 亜 stays itself
    // UTF-8 has no form for the raw EUC bytes: U+FFFD, counted, never 85 40.
    Unconvertible u;
    const std::string utf8 = FromSjis(r.sjis, OutputForm(Encoding::Utf8), &u, &t);
    EXPECT_EQ(utf8.substr(0, 4), "\xEF\xBF\xBD ");
    EXPECT_EQ(u.count, 5u);
}

TEST(TableCodec, IsoJisOutputOfTableCodes) {
    CodeTable t;
    const std::string sjis = ToSjis("\u2016\U0001F600", Encoding::Utf8, nullptr, &t);
    Unconvertible r;
    EXPECT_EQ(FromSjis(sjis, OutputForm(Encoding::Iso2022Jp), &r, &t), "\x1B$B!B\".\x1B(B");
    EXPECT_EQ(r.count, 1u);
    // A JIS pair in the empty rows round-trips as its JIS bytes.
    CodeTable j;
    const std::string jis = "\x1B$B)!0!\x1B(B";
    const std::string once = ToSjis(jis, Encoding::Iso2022Jp, nullptr, &j);
    ExpectOnlyCp932OrTableCodes(once, j);
    EXPECT_EQ(FromSjis(once, OutputForm(Encoding::Iso2022Jp), nullptr, &j), jis);
}

// The document's own SJIS -> EUC and SJIS -> JIS conversions leave a table code without a
// form there as it is (counted), so converting back gives the line exactly; what has a form
// (raw EUC bytes, a one-way character) is written in it.
TEST(TableCodec, InDocumentConversionsLeaveCodesTheWayBackFinds) {
    CodeTable t;
    const std::string line = ToSjis("a😀‖日本b", Encoding::Utf8, nullptr, &t) +
                             ToSjis("\xA9\xA1", Encoding::EucJp, nullptr, &t) + "\xB6\xC5";  // ｶﾅ
    ASSERT_EQ(t.size(), 3u);
    const struct {
        const char* name;
        JisOptions jis;
    } jisCases[] = {{"shift_kana", {}}, {"escape_kana", {KanaMethod::Escape, 1}}};

    std::string euc;
    Unconvertible r;
    SjisToEucKeepingCodesLine(line, euc, t, &r);
    EXPECT_EQ(r.count, 1u);  // the emoji: ‖ and the EUC pair have forms
    EXPECT_NE(euc.find("\xA9\xA1"), std::string::npos);
    std::string back;
    EucToSjisLine(euc, back);
    EXPECT_EQ(Hex(back.substr(0, 3)), Hex(line.substr(0, 3)));  // a and the emoji's code

    for (const auto& c : jisCases) {
        SCOPED_TRACE(c.name);
        std::string jis;
        JisState state;
        Unconvertible rj;
        SjisToJisKeepingCodesLine(line, jis, state, c.jis, t, &rj);
        EXPECT_EQ(rj.count, 1u);
        std::string sjis;
        JisState in;
        JisToSjisLine(jis, sjis, in, nullptr);
        EXPECT_EQ(Hex(sjis.substr(0, 3)), Hex(line.substr(0, 3)));
        EXPECT_EQ(Hex(sjis.substr(sjis.size() - 2)), Hex(line.substr(line.size() - 2)));
    }
}

TEST(TableCodec, DisplayAndTypedText) {
    CodeTable t;
    const std::string line = Utf8ToLine("x\U0001F600\u3042", t);
    EXPECT_EQ(line.size(), 5u);
    EXPECT_EQ(LineToUtf8(line, &t), "x\U0001F600\u3042");
    EXPECT_EQ(LineToUtf8("\x85\x40", nullptr), "\uFFFD");
    EXPECT_EQ(Utf8ToLine("\U0001F600", t), line.substr(1, 2));  // typed finds the same code
}

// ---- the round-trip property, fuzzed ----

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    std::uniform_int_distribution<int> pick(0, 255), kind(0, 3);
    for (auto& c : s) {
        c = static_cast<char>(pick(rng));
        if (kind(rng) == 0) c = static_cast<char>(pick(rng) & 0x7F);  // some ASCII
    }
    return s;
}

char32_t RandomChar(std::mt19937& rng) {
    static const std::vector<std::pair<char32_t, char32_t>> kRanges = {
        {0x20, 0x7E},       {0x0A, 0x0A},     {0xA0, 0x17F},    {0x3041, 0x3096},
        {0x30A1, 0x30FA},   {0x4E00, 0x9FFF}, {0xFF61, 0xFF9F}, {0xFF01, 0xFF5E},
        {0x2010, 0x2312},   {0xAC00, 0xAC40}, {0xE000, 0xE010}, {0x1F600, 0x1F64F},
        {0x20B9F, 0x20BA0}, {0x301C, 0x301C}, {0xA2, 0xAC},     {0xFEFF, 0xFFFD}};
    std::uniform_int_distribution<std::size_t> r(0, kRanges.size() - 1);
    const auto [lo, hi] = kRanges[r(rng)];
    return std::uniform_int_distribution<char32_t>(lo, hi)(rng);
}

TEST(TableRoundTrip, RandomBytesComeBackExactly) {
    std::mt19937 rng(22);
    for (int round = 0; round < 400; ++round) {
        const std::string raw = RandomBytes(rng, 1 + rng() % 300);
        for (Encoding e : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be, Encoding::EucJp}) {
            SCOPED_TRACE(std::string(EncodingName(e)) + " " + Hex(raw));
            CodeTable t;
            const bool bom = (e == Encoding::Utf8 && raw.starts_with("\xEF\xBB\xBF")) ||
                             (e == Encoding::Utf16Le && raw.starts_with("\xFF\xFE")) ||
                             (e == Encoding::Utf16Be && raw.starts_with("\xFE\xFF"));
            const RoundTrip r = Through(raw, e, t, bom);
            ASSERT_FALSE(t.Overflowed());
            ASSERT_EQ(Hex(r.back), Hex(raw));
            ASSERT_EQ(r.in.count + r.out.count, 0u);
            ExpectOnlyCp932OrTableCodes(r.sjis, t);
        }
    }
}

TEST(TableRoundTrip, RandomTextInEveryEncoding) {
    std::mt19937 rng(2022);
    Iconv toEuc("EUC-JP-MS", "UTF-32LE");
    for (int round = 0; round < 300; ++round) {
        std::u32string text;
        for (std::size_t k = 1 + rng() % 60; k; --k) text += RandomChar(rng);
        std::string utf8;
        for (char32_t c : text) cp932::AppendUtf8(utf8, c);
        for (Encoding e : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be}) {
            const std::string raw =
                e == Encoding::Utf8 ? utf8 : Utf16(text, e == Encoding::Utf16Be);
            CodeTable t;
            const RoundTrip r = Through(raw, e, t);
            ASSERT_EQ(Hex(r.back), Hex(raw)) << EncodingName(e);
            ASSERT_EQ(r.in.count + r.out.count, 0u);
            ExpectOnlyCp932OrTableCodes(r.sjis, t);
            // Into each other Unicode form and back gives the same text.
            ASSERT_EQ(FromSjis(r.sjis, OutputForm(Encoding::Utf8), nullptr, &t), utf8);
        }
        // EUC-JP of the characters EUC-JP has, by iconv: exactly back; the JIS form of the
        // same decodes to the same document text.
        std::u32string inEuc;
        for (char32_t c : text) {
            const std::u32string one(1, c);
            if (toEuc(std::string_view(reinterpret_cast<const char*>(one.data()), 4))) inEuc += c;
        }
        const auto euc =
            toEuc(std::string_view(reinterpret_cast<const char*>(inEuc.data()), inEuc.size() * 4));
        ASSERT_TRUE(euc);
        CodeTable t;
        const RoundTrip r = Through(*euc, Encoding::EucJp, t);
        ASSERT_EQ(Hex(r.back), Hex(*euc));
        const std::string jis = FromSjis(r.sjis, OutputForm(Encoding::Iso2022Jp), nullptr, &t);
        CodeTable j;
        const std::string again = ToSjis(jis, Encoding::Iso2022Jp, nullptr, &j);
        ASSERT_EQ(FromSjis(again, OutputForm(Encoding::Iso2022Jp), nullptr, &j), jis);
    }
}

}  // namespace
}  // namespace quillory::codes
