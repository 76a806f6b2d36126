// The UTF-8 / UTF-16 codec against glibc's iconv "CP932", and its edge forms.
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

std::string Utf8Of(char32_t c) {
    std::string s;
    cp932::AppendUtf8(s, c);
    return s;
}

// Shift-JIS of UTF-8 text by iconv.
std::string In932(std::string_view utf8) {
    return Iconv("CP932", "UTF-8")(utf8).value();
}

std::string U8ToSjis(std::string_view in, Unconvertible* r = nullptr) {
    std::string out;
    Utf8ToSjisLine(in, out, r);
    return out;
}
std::string SjisToU8(std::string_view in, Unconvertible* r = nullptr) {
    std::string out;
    SjisToUtf8Line(in, out, r);
    return out;
}

// Every one-byte code and every lead/trail pair, through both line converters and the UTF-16
// encoders, against iconv.
TEST(CodecIconv, EveryCp932CharacterBothWays) {
    Iconv toUtf8("UTF-8", "CP932"), fromUtf8("CP932", "UTF-8");
    Iconv toLe("UTF-16LE", "CP932"), toBe("UTF-16BE", "CP932");
    ASSERT_TRUE(toUtf8.ok() && fromUtf8.ok() && toLe.ok() && toBe.ok());
    std::vector<std::string> codes;
    for (unsigned b = 0x80; b < 0x100; ++b)
        if (!sjis::IsLeadByte(static_cast<unsigned char>(b)))
            codes.push_back({static_cast<char>(b)});
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!sjis::IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0; trail < 0x100; ++trail)
            codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
    int decodable = 0;
    for (const std::string& s : codes) {
        Unconvertible r;
        const std::string ours = SjisToU8(s, &r);
        const auto theirs = toUtf8(s);
        if (r.count == 0) {
            ++decodable;
            ASSERT_TRUE(theirs) << Hex(s);
            EXPECT_EQ(Hex(ours), Hex(*theirs)) << Hex(s);
            // Back again: iconv's choice among the duplicates of the vendor rows.
            Unconvertible back;
            EXPECT_EQ(Hex(U8ToSjis(ours, &back)), Hex(*fromUtf8(ours))) << Hex(s);
            EXPECT_EQ(back.count, 0u) << Hex(s);
            EXPECT_EQ(Hex(FromSjis(s, OutputForm(Encoding::Utf16Le), nullptr)), Hex(*toLe(s)));
            EXPECT_EQ(Hex(FromSjis(s, OutputForm(Encoding::Utf16Be), nullptr)), Hex(*toBe(s)));
        } else {
            // Left as it was and counted; iconv has no character for it either, apart from
            // the single bytes Windows shows none for.
            EXPECT_EQ(Hex(ours), Hex(s));
            EXPECT_EQ(r.count, 1u) << Hex(s);
            EXPECT_EQ(r.first, 0u);
            const bool noCharacter = s == "\x80" || s == "\xA0" || s >= "\xFD";
            if (!noCharacter && theirs) {
                // A lead byte with a byte that is no trail byte: iconv takes the byte after
                // it as a character of its own.
                EXPECT_FALSE(sjis::IsTrailByte(static_cast<unsigned char>(s[1]))) << Hex(s);
            }
            Unconvertible r16;
            EXPECT_EQ(Hex(FromSjis(s, OutputForm(Encoding::Utf16Le), &r16)).substr(0, 6), "FD FF ")
                << Hex(s);
            EXPECT_EQ(r16.count, 1u);
        }
    }
    EXPECT_GT(decodable, 7900);
}

// Every code point through Utf8ToSjisLine against iconv's encoder; the mappings that do not
// come back (the one-way table) are the ones OneWayMappings lists.
TEST(CodecIconv, EveryCodePointAndTheOneWayTable) {
    Iconv fromUtf8("CP932", "UTF-8"), toUtf8("UTF-8", "CP932");
    ASSERT_TRUE(fromUtf8.ok() && toUtf8.ok());
    std::map<char32_t, std::string> oneWay;
    std::size_t dropped = 0;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string u = Utf8Of(c);
        Unconvertible r;
        const std::string ours = U8ToSjis(u, &r);
        const auto theirs = fromUtf8(u);
        if (theirs && !theirs->empty()) {
            ASSERT_EQ(Hex(ours), Hex(*theirs)) << std::hex << static_cast<unsigned>(c);
            ASSERT_EQ(r.count, 0u);
            if (*toUtf8(*theirs) != u) oneWay[c] = *theirs;
        } else {
            // No form (or iconv writes nothing for it, as for the tag characters): the bytes
            // stay and are reported, never dropped.
            dropped += theirs.has_value();
            ASSERT_EQ(ours, u) << std::hex << static_cast<unsigned>(c);
            ASSERT_EQ(r.count, 1u);
            ASSERT_EQ(r.firstChar, c);
        }
    }
    EXPECT_GT(dropped, 0u);  // the tag characters U+E0000-E007F
    std::map<char32_t, std::string> listed;
    for (const auto& m : cp932::OneWayMappings()) {
        std::string b;
        if (m.code > 0xFF) b += static_cast<char>(m.code >> 8);
        b += static_cast<char>(m.code & 0xFF);
        listed[m.unicode] = b;
    }
    EXPECT_EQ(listed, oneWay);
    // The forms Linux input methods write, as the issue names them.
    const std::map<char32_t, std::string> named = {{U'\u301C', "\x81\x60"}, {U'\u2014', "\x81\x5C"},
                                                   {U'\u2212', "\x81\x7C"}, {U'\u2016', "\x81\x61"},
                                                   {U'\u00A2', "\x81\x91"}, {U'\u00A3', "\x81\x92"},
                                                   {U'\u00AC', "\x81\xCA"}, {U'\u00A5', "\x5C"}};
    for (const auto& [c, bytes] : named) {
        EXPECT_EQ(Hex(oneWay[c]), Hex(bytes));
        // The edge encoder for typed and pasted text takes them as well.
        const auto typed = cp932::FromUtf8(Utf8Of(c));
        EXPECT_TRUE(typed.unencodable.empty());
        EXPECT_EQ(Hex(typed.bytes), Hex(bytes));
    }
}

struct EdgeCase {
    const char* name;
    std::string in;
    std::string out;
    std::size_t count;
    std::size_t first;
    std::size_t firstOut;
    char32_t firstChar;
};

void CheckLine(void (*f)(std::string_view, std::string&, Unconvertible*), const EdgeCase& c) {
    Unconvertible r;
    std::string out;
    f(c.in, out, &r);
    EXPECT_EQ(Hex(out), Hex(c.out)) << c.name;
    EXPECT_EQ(r.count, c.count) << c.name;
    if (c.count) {
        EXPECT_EQ(r.first, c.first) << c.name;
        EXPECT_EQ(r.firstOut, c.firstOut) << c.name;
        EXPECT_EQ(static_cast<unsigned>(r.firstChar), static_cast<unsigned>(c.firstChar)) << c.name;
    }
}

TEST(Utf8ToSjis, EdgeForms) {
    constexpr auto kNone = Unconvertible::kNone;
    const std::vector<EdgeCase> cases = {
        {"ascii", "abc", "abc", 0, kNone, kNone, 0},
        {"kana kanji", "あ亜ｱ", "\x82\xA0\x88\x9F\xB1", 0, kNone, kNone, 0},
        {"one-way forms", "〜−¥", "\x81\x60\x81\x7C\x5C", 0, kNone, kNone, 0},
        {"emoji kept", "a😀b",
         "a\xF0\x9F\x98\x80"
         "b",
         1, 1, 1, U'😀'},
        {"latin kept", "xé亜", "x\xC3\xA9\x88\x9F", 1, 1, 1, U'é'},
        {"overlong 2", "a\xC0\x80z", "a\xC0\x80z", 2, 1, 1, 0},
        {"overlong 3", "\xE0\x80\x80", "\xE0\x80\x80", 3, 0, 0, 0},
        {"overlong 4", "\xF0\x80\x80\x80", "\xF0\x80\x80\x80", 4, 0, 0, 0},
        {"surrogate", "\xED\xA0\x80!", "\xED\xA0\x80!", 3, 0, 0, 0},
        {"above 10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80", 4, 0, 0, 0},
        {"F5", "\xF5\x80", "\xF5\x80", 2, 0, 0, 0},
        {"cut at the end", "あ\xE3\x81", "\x82\xA0\xE3\x81", 1, 3, 2, 0},
        {"cut before ascii",
         "\xE3\x81"
         "a亜",
         "\xE3\x81"
         "a\x88\x9F",
         1, 0, 0, 0},
        {"stray continuation", "\x82\xA0", "\x82\xA0", 2, 0, 0, 0},
        {"BOM has no form", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx", 1, 0, 0, U'\uFEFF'},
        {"after a long run", std::string(40, 'a') + "漢字😀",
         std::string(40, 'a') + "\x8A\xBF\x8E\x9A\xF0\x9F\x98\x80", 1, 46, 44, U'😀'},
    };
    for (const auto& c : cases) CheckLine(Utf8ToSjisLine, c);
}

TEST(SjisToUtf8, EdgeForms) {
    constexpr auto kNone = Unconvertible::kNone;
    const std::vector<EdgeCase> cases = {
        {"plain", "a\x82\xA0\xB1", "aあｱ", 0, kNone, kNone, 0},
        {"lone lead at the end", "\x82\xA0\x82", "あ\x82", 1, 2, 3, 0},
        {"unassigned pair", "x\x85\x40y", "x\x85\x40y", 1, 1, 1, 0},
        {"lead with ascii", "\x82 a", "\x82 a", 1, 0, 0, 0},
        {"stray bytes", "\x80\xA0\xFD\xFE\xFF", "\x80\xA0\xFD\xFE\xFF", 5, 0, 0, 0},
        {"vendor rows", "\x87\x40\xFA\x40\xED\x40", "①ⅰ纊", 0, kNone, kNone, 0},
    };
    for (const auto& c : cases) CheckLine(SjisToUtf8Line, c);
}

// Random lines of pieces with known results, so the two-at-a-time paths meet every
// alignment, block end and line end.
TEST(Utf8ToSjis, RandomLinesMatchTheirPieces) {
    Iconv fromUtf8("CP932", "UTF-8"), toUtf8("UTF-8", "CP932");
    struct Piece {
        std::string utf8, sjis;
        bool bad;
    };
    const std::vector<Piece> pieces = {{"a", "a", false},
                                       {" ", " ", false},
                                       {"あ", "\x82\xA0", false},
                                       {"漢", "\x8A\xBF", false},
                                       {"ｱ", "\xB1", false},
                                       {"〜", "\x81\x60", false},
                                       {"‾", "\x7E", false},
                                       {"¥", "\x5C", false},
                                       {"Ω", "\x83\xB6", false},
                                       {"😀", "😀", true},
                                       {"é", "é", true},
                                       {"\xE3\x81", "\xE3\x81", true},
                                       {"\xC3", "\xC3", true},
                                       {"\xED\xA0\x80", "\xED\xA0\x80", true},
                                       {"\xE0\x81\x81", "\xE0\x81\x81", true}};  // an overlong A
    for (const auto& p : pieces) {
        if (p.bad) continue;
        ASSERT_EQ(Hex(*fromUtf8(p.utf8)), Hex(p.sjis)) << p.utf8;
    }
    std::mt19937 rng(932);
    for (int round = 0; round < 20000; ++round) {
        std::string in, expected;
        std::size_t count = 0, first = Unconvertible::kNone, firstOut = 0;
        const int n = static_cast<int>(rng() % 60);
        for (int k = 0; k < n; ++k) {
            const Piece& p = pieces[rng() % pieces.size()];
            if (p.bad && !count) first = in.size(), firstOut = expected.size();
            // A surrogate and an overlong form are ill-formed byte by byte.
            count += p.bad ? (p.utf8.size() == 3 && p.utf8[0] != '\xE3' ? 3 : 1) : 0;
            in += p.utf8;
            expected += p.sjis;
            // A cut sequence must not take the next piece's bytes as its own.
            if (p.utf8 == "\xE3\x81" || p.utf8 == "\xC3") in += "-", expected += "-";
        }
        Unconvertible r;
        ASSERT_EQ(Hex(U8ToSjis(in, &r)), Hex(expected));
        ASSERT_EQ(r.count, count);
        if (count) {
            ASSERT_EQ(r.first, first);
            ASSERT_EQ(r.firstOut, firstOut);
        }
        // And back: what converted decodes to what it was.
        if (!count) {
            ASSERT_EQ(Hex(SjisToU8(expected)), Hex(*toUtf8(expected)));
        }
    }
}

struct Utf16Case {
    const char* name;
    std::string in;
    Encoding from;
    std::string sjis;
    std::size_t count;
    std::size_t first;
    char32_t firstChar;
};

TEST(Utf16, WholeTextsToSjis) {
    using E = Encoding;
    const std::vector<Utf16Case> cases = {
        {"LE with BOM",
         std::string("\xFF\xFE"
                     "a\0\x42\x30\r\0\n\0",
                     10),
         E::Utf16Le, "a\x82\xA0\r\n", 0, 0, 0},
        {"LE without BOM", std::string("a\0\x42\x30", 4), E::Utf16Le, "a\x82\xA0", 0, 0, 0},
        {"BE with BOM", std::string("\xFE\xFF\0a\x30\x42", 6), E::Utf16Be, "a\x82\xA0", 0, 0, 0},
        {"BE without BOM", std::string("\0a\x30\x42\xFF\x61", 6), E::Utf16Be, "a\x82\xA0\xA1", 0, 0,
         0},
        {"a BOM of the other order is content", std::string("\xFE\xFF", 2), E::Utf16Le,
         "\xEF\xBF\xBE", 1, 0, U'\uFFFE'},
        {"surrogate pair", std::string("\x3D\xD8\x00\xDEx\0", 6), E::Utf16Le, "😀x", 1, 0, U'😀'},
        {"lone high surrogate", std::string("\x3D\xD8x\0", 4), E::Utf16Le, "\xEF\xBF\xBDx", 1, 0,
         0xD83D},
        {"lone low surrogate", std::string("\xDE\0\0x", 4), E::Utf16Be, "\xEF\xBF\xBDx", 1, 0,
         0xDE00},
        {"odd length", std::string("a\0b", 3), E::Utf16Le, "a\xEF\xBF\xBD", 1, 2, 0},
        {"one-way forms", std::string("\x1C\x30\xA5\0", 4), E::Utf16Le, "\x81\x60\x5C", 0, 0, 0},
        {"no form", std::string("\xE9\0", 2), E::Utf16Le, "é", 1, 0, U'é'},
        {"EUC-JP noting JIS X 0212", "a\x8F\xB0\xA1", E::EucJp, "a\x8F\xB0\xA1", 1, 1, 0},
        {"ISO-2022-JP noting half a kanji", "\x1B$B4A0", E::Iso2022Jp,
         "\x8A\xBF"
         "0",
         1, 5, 0},
        {"UTF-8 BOM skipped", "\xEF\xBB\xBFあ", E::Utf8, "\x82\xA0", 0, 0, 0},
        {"UTF-8 offsets count the BOM", "\xEF\xBB\xBF😀", E::Utf8, "😀", 1, 3, U'😀'},
        {"ASCII ahead of the SIMD width", std::string("a\0b\0c\0d\0e\0f\0g\0h\0i\0\x42\x30", 20),
         E::Utf16Le, "abcdefghi\x82\xA0", 0, 0, 0},
    };
    for (const auto& c : cases) {
        Unconvertible r;
        EXPECT_EQ(Hex(ToSjis(c.in, c.from, &r)), Hex(c.sjis)) << c.name;
        EXPECT_EQ(r.count, c.count) << c.name;
        if (c.count) {
            EXPECT_EQ(r.first, c.first) << c.name;
            EXPECT_EQ(static_cast<unsigned>(r.firstChar), static_cast<unsigned>(c.firstChar))
                << c.name;
        }
    }
}

TEST(Utf16, RoundTripOfLongTextsAgainstIconv) {
    Iconv toLe("UTF-16LE", "CP932"), toBe("UTF-16BE", "CP932");
    std::mt19937 rng(16);
    const std::vector<std::string> chars = {"a",        "Z",    " ",        "\r\n",     "\x82\xA0",
                                            "\x88\x9F", "\xB1", "\x81\x60", "\x87\x40", "\xFA\x40"};
    for (int round = 0; round < 300; ++round) {
        std::string s;
        for (int k = static_cast<int>(rng() % 400); k > 0; --k) s += chars[rng() % chars.size()];
        for (bool big : {false, true}) {
            const Encoding e = big ? Encoding::Utf16Be : Encoding::Utf16Le;
            for (bool bom : {false, true}) {
                Unconvertible r;
                const std::string u16 = FromSjis(s, OutputForm(e, bom), &r);
                std::string expected = *(big ? toBe : toLe)(s);
                if (bom) expected.insert(0, big ? "\xFE\xFF" : "\xFF\xFE");
                ASSERT_EQ(Hex(u16), Hex(expected));
                ASSERT_EQ(Hex(ToSjis(u16, e, &r)), Hex(s));
                ASSERT_EQ(r.count, 0u);
            }
        }
    }
}

// Whole texts are converted in pieces of some hundred KiB: nothing may be cut where a piece
// ends, and report offsets count from the start of the text.
TEST(WholeTexts, LongerThanAPiece) {
    // UTF-16 without line breaks, surrogate pairs everywhere, one unit shifted so that pairs
    // fall on every parity of offset.
    std::string u16 = std::string("a\0", 2);
    std::string sjis = "a";
    std::size_t emoji = 0;
    while (u16.size() < 700 * 1024) {
        u16 += std::string("\x42\x30\x3D\xD8\x00\xDE", 6);  // あ 😀
        sjis += "\x82\xA0😀";
        ++emoji;
    }
    Unconvertible r;
    ASSERT_EQ(ToSjis(u16, Encoding::Utf16Le, &r), sjis);
    EXPECT_EQ(r.count, emoji);
    EXPECT_EQ(r.first, 4u);
    EXPECT_EQ(r.firstOut, 3u);
    // UTF-8 lines with one character without a form far past the first piece.
    std::string u8, expected;
    while (u8.size() < 500 * 1024) u8 += "会議は三時から\n", expected += In932("会議は三時から\n");
    const std::size_t at = u8.size(), atOut = expected.size();
    u8 += "é\n";
    expected += "é\n";
    r = {};
    ASSERT_EQ(ToSjis("\xEF\xBB\xBF" + u8, Encoding::Utf8, &r), expected);
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.first, at + 3);  // the BOM counts in the text's offsets
    EXPECT_EQ(r.firstOut, atOut);
    // And out again: an undecodable pair far past the first piece.
    std::string back = expected;
    back.insert(atOut, "\x85\x40");
    r = {};
    const std::string out = FromSjis(back, OutputForm(Encoding::Utf8), &r);
    EXPECT_EQ(r.count, 1u);  // (the é kept as UTF-8 bytes reads as two half-width kana)
    EXPECT_EQ(r.first, atOut);
    EXPECT_EQ(out.substr(0, at), u8.substr(0, at));
}

TEST(SjisEncoder, PiecesAndTheEndOfText) {
    // ISO-2022-JP returns to ASCII before each line break and at the end.
    SjisEncoder jis{OutputForm(Encoding::Iso2022Jp)};
    std::string out;
    jis.Write("\x8A\xBF", out, nullptr);
    jis.Write("\r\n", out, nullptr);
    jis.Write("\x8E\x9A", out, nullptr);
    jis.Finish(out);
    EXPECT_EQ(out, "\x1B$B4A\x1B(B\r\n\x1B$B;z\x1B(B");
    // A BOM is written once, also for an empty text.
    std::string empty;
    SjisEncoder bom{OutputForm(Encoding::Utf8, true)};
    bom.Finish(empty);
    EXPECT_EQ(empty, "\xEF\xBB\xBF");
    EXPECT_EQ(FromSjis("\x82\xA0\r\n\x82\xA0", OutputForm(Encoding::Utf8, true), nullptr),
              "\xEF\xBB\xBFあ\r\nあ");
    // EUC-JP: a character without a JIS code is 80 80 and reported.
    Unconvertible r;
    EXPECT_EQ(Hex(FromSjis("a\xFB\xFC", OutputForm(Encoding::EucJp), &r)), Hex("a\x80\x80"));
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(static_cast<unsigned>(r.firstChar), 0x9AD9u);  // 髙
}

}  // namespace
}  // namespace quillory::codes
