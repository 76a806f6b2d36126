// Seeded random bytes through every form conversion; under the sanitizers (the asan-ubsan
// preset) any read past a line or overflow fails the run.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "convert/form_tables.h"
#include "convert/forms.h"
#include "convert/sjis.h"
#include "core/doc.h"
#include "tests/convert/sjis_text.h"
#include "tests/support/test_doc.h"

namespace quillory::forms {
namespace {

using testing::Hex;

// Mostly bytes the conversions care about: lead bytes of the rows they map, trail bytes,
// half-width kana and marks, letters and digits, and bytes no table holds.
std::string RandomLine(std::mt19937& rng) {
    // With k below 4, four bytes in ten are drawn from the whole range 0 to 255; the other six
    // come from this palette, so lead bytes, trail bytes and marks meet each other far more often
    // than they would by pure chance.
    static const unsigned char palette[] = {
        0x81, 0x82, 0x83, 0x84, 0x87, 0x9F, 0xE0, 0xEE, 0xFA, 0xFC, 0x40, 0x4F, 0x5B,
        0x60, 0x7E, 0x7F, 0x80, 0x8A, 0x8F, 0x9E, 0xA0, 0xB6, 0xCA, 0xDE, 0xDF, 0xF0,
        0xFD, 0xFF, 0x00, 0x0A, 0x0D, 0x20, 0x30, 0x39, 0x41, 0x5A, 0x61, 0x7A, 0x5C};
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> any(0, 255);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof palette - 1);
    std::uniform_int_distribution<int> shortLen(0, 40);
    // One line in ten is long: 0 to 2000 bytes in steps of 50, for example shortLen 7 gives 350.
    // The rest have 0 to 40 bytes, so empty and very short lines come up often.
    const std::size_t len = kind(rng) == 0 ? std::size_t(shortLen(rng)) * 50 : shortLen(rng);
    std::string s;
    s.reserve(len);
    for (std::size_t i = 0; i < len; ++i) {
        const int k = kind(rng);
        s += static_cast<char>(k < 4 ? any(rng) : palette[pick(rng)]);
    }
    return s;
}

// Walks by whole characters and looks at where the walk stops. NextChar steps two bytes over a
// lead byte even when it is the last one, so a line ending in half a character leaves i at size +
// 1, while a complete line leaves it exactly at size. For the two bytes 0x41 0x82 the walk goes 0,
// 1, 3, and 3 > 2.
bool EndsWithLoneLead(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) i = sjis::NextChar(s, i);
    return i > s.size();
}

using Converter = std::function<void(std::string_view, std::string&)>;
// One row of the table that LineConverters runs: a label for failure messages, the conversion
// bound to its mode, and how the output length may relate to the input length.
struct Named {
    const char* name;
    Converter convert;
    // Shrinks allows at most the input length, Grows at most twice that, and SameSize demands
    // exactly the same length. A new converter must be given the right one, since LineConverters
    // picks its length check by it.
    enum Growth { Shrinks, Grows, SameSize } growth;
};

std::vector<Named> Converters() {
    // The mode is captured by value because the returned converter outlives this call and is run
    // later from the table.
    auto half = [](Width m) -> Converter {
        return [m](std::string_view in, std::string& out) { ToHalfWidth(in, out, m); };
    };
    auto full = [](Width m) -> Converter {
        return [m](std::string_view in, std::string& out) { ToFullWidth(in, out, m); };
    };
    return {
        {"half_all", half(Width::All), Named::Shrinks},
        {"half_alphabet", half(Width::Alphabet), Named::Shrinks},
        {"half_digits", half(Width::Digits), Named::Shrinks},
        {"half_kana", half(Width::Kana), Named::Shrinks},
        {"full_all", full(Width::All), Named::Grows},
        {"full_alphabet", full(Width::Alphabet), Named::Grows},
        {"full_digits", full(Width::Digits), Named::Grows},
        {"full_kana", full(Width::Kana), Named::Grows},
        {"upper_wide", UpperWide, Named::SameSize},
        {"lower_wide", LowerWide, Named::SameSize},
        {"hiragana_to_katakana", HiraganaToKatakana, Named::SameSize},
        {"katakana_to_hiragana", KatakanaToHiragana, Named::SameSize},
    };
}

std::string Apply(const Converter& c, std::string_view in) {
    std::string out;
    // The conversion gets a fresh empty string, so the result holds its output alone and two
    // results can be compared directly.
    c(in, out);
    return out;
}

// A plain character walk over the lookups, one character at a time: the optimised
// converters must give the same bytes.
void PutChar(std::string& out, std::uint16_t c) {
    // Values from 0x100 up are two-byte characters and go out high byte first: 0x82A0 becomes 0x82
    // 0xA0, while 0x41 is a single byte. A half-width kana with its mark packed into one value,
    // such as 0xB6DE, is written the same way.
    if (c >= 0x100) out += static_cast<char>(c >> 8);
    out += static_cast<char>(c);
}

// Decodes one character at a time and hands convert its code, the index just after it and the
// output. What convert returns is the number of further input bytes it used up, which the walk
// then skips.
template <class F>
std::string Walk(std::string_view in, F&& convert) {
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        // A lead byte with nothing after it is dropped and ends the walk before CharAt could look
        // for its missing trail byte. The converters under test must drop it as well, or the
        // comparison fails.
        if (sjis::IsLeadByte(static_cast<unsigned char>(in[i])) && i + 1 >= in.size()) break;
        const std::uint16_t c = sjis::CharAt(in, i);
        const std::size_t next = sjis::NextChar(in, i);
        i = next + convert(c, next, out);
    }
    return out;
}

std::string PlainHalf(std::string_view in, Width mode) {
    return Walk(in, [mode](std::uint16_t c, std::size_t, std::string& out) -> std::size_t {
        // Starting from the character itself means that whatever the mode does not take passes
        // through unchanged.
        std::uint16_t r = c;
        const bool kata = IsFullWidthKatakana(c), hira = IsHiragana(c);
        if (mode == Width::All || mode == Width::Kana) {
            // Katakana is taken in both modes, hiragana under All alone. Kana mode therefore
            // leaves hiragana as it is, although it has a half-width form by way of katakana.
            if (kata || (hira && mode == Width::All)) {
                std::uint16_t pair = HalfPairFromKatakana(c);
                if (!pair && mode == Width::All) pair = HalfPairFromHiragana(c);
                // Zero from the pair lookups means the character has no form made of a kana and a
                // separate mark, so the single-character form is used instead.
                r = pair ? pair : HalfWidthForm(c);
            } else if (mode == Width::All) {
                r = HalfWidthForm(c);
            }
        } else if (mode == Width::Alphabet) {
            // The letter test is made on the half-width form rather than on c, which lets one
            // ASCII check pick out the full-width letters.
            if (IsAsciiLetter(HalfWidthForm(c))) r = HalfWidthForm(c);
        } else if (IsFullWidthDigit(c)) {
            r = HalfWidthForm(c);
        }
        PutChar(out, r);
        return 0;
    });
}

std::string PlainFull(std::string_view in, Width mode) {
    return Walk(in, [in, mode](std::uint16_t c, std::size_t next, std::string& out) -> std::size_t {
        // These are the one-byte half-width kana and marks. Since c holds both bytes of a two-byte
        // character, a trail byte in the same range cannot be mistaken for one.
        const bool kana = c >= 0xA1 && c <= 0xDF;
        // The mark is only looked at here, and the size check keeps that read inside the line when
        // a kana comes last.
        if ((mode == Width::All || mode == Width::Kana) && kana && next < in.size()) {
            const auto mark = static_cast<unsigned char>(in[next]);
            if (const std::uint16_t k = KatakanaFromHalfPair(static_cast<unsigned char>(c), mark)) {
                PutChar(out, k);
                // Tells Walk to skip the mark, which is now part of the character just written.
                return 1;
            }
        }
        bool take = false;
        switch (mode) {
            case Width::All:
                take = (c >= 0x20 && c <= 0x7E) || kana;
                break;
            case Width::Kana:
                take = kana;
                break;
            case Width::Alphabet:
                take = IsAsciiLetter(c);
                break;
            case Width::Digits:
                take = IsAsciiDigit(c);
                break;
        }
        // A kana that found no mark to join arrives here too and is widened alone under All and
        // Kana; characters the mode does not take are written back as they were.
        PutChar(out, take ? FullWidthForm(c) : c);
        return 0;
    });
}

// The lookup is a template argument, so one body serves all the character-for-character
// conversions. Such an argument must have exactly this function type, and Hira2Kata and Kata2Hira
// provide it for the two kana lookups.
template <std::uint16_t (*F)(std::uint16_t)>
std::string PlainMap(std::string_view in) {
    return Walk(in, [](std::uint16_t c, std::size_t, std::string& out) -> std::size_t {
        PutChar(out, F(c));
        return 0;
    });
}

std::uint16_t Hira2Kata(std::uint16_t c) {
    return KatakanaFromHiragana(c);
}
std::uint16_t Kata2Hira(std::uint16_t c) {
    return HiraganaFromKatakana(c);
}

// Changes a copy in place rather than going through Walk, so a lone lead byte at the end stays and
// the length never changes. Stepping by characters keeps trail bytes out of reach: in 0x82 0x61
// the second byte equals 'a' but must not become 0x41.
std::string PlainAscii(std::string_view in, bool upper) {
    std::string out(in);
    for (std::size_t i = 0; i < out.size(); i = sjis::NextChar(out, i)) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (upper && b >= 'a' && b <= 'z') out[i] = static_cast<char>(b - 0x20);
        if (!upper && b >= 'A' && b <= 'Z') out[i] = static_cast<char>(b + 0x20);
    }
    return out;
}

// LineConverters runs this many lines for each converter in the table, the other line tests this
// many in all.
constexpr int kLines = 20000;

TEST(FormsRandom, LineConverters) {
    for (const auto& c : Converters()) {
        SCOPED_TRACE(c.name);
        // Seeded anew for each converter, so all of them see the same lines and a failure does not
        // depend on the converters run before it.
        std::mt19937 rng(12345);
        for (int n = 0; n < kLines; ++n) {
            const std::string in = RandomLine(rng);
            // Exactly sized copy, so that reading past the end is caught.
            const std::vector<char> exact(in.begin(), in.end());
            const std::string out = Apply(c.convert, std::string_view(exact.data(), exact.size()));
            // A cut character at the end is expected to vanish from the output, so the length
            // limits count only the whole characters. A 10-byte line ending in a lone lead byte
            // must give exactly 9 bytes from a SameSize converter.
            const std::size_t whole = in.size() - (EndsWithLoneLead(in) ? 1 : 0);
            switch (c.growth) {
                case Named::Shrinks:
                    ASSERT_LE(out.size(), whole) << Hex(in);
                    break;
                case Named::Grows:
                    ASSERT_LE(out.size(), 2 * whole) << Hex(in);
                    break;
                case Named::SameSize:
                    ASSERT_EQ(out.size(), whole) << Hex(in);
                    break;
            }
            ASSERT_FALSE(EndsWithLoneLead(out)) << Hex(in);
            // What a conversion leaves has nothing more for it to take.
            ASSERT_EQ(Apply(c.convert, out), out) << Hex(in);
        }
    }
}

TEST(FormsRandom, MatchPlainCharacterWalk) {
    const Width modes[] = {Width::All, Width::Alphabet, Width::Digits, Width::Kana};
    std::mt19937 rng(2026);
    for (int n = 0; n < kLines; ++n) {
        std::string in = RandomLine(rng);
        if (n % 3 == 0) {
            // Long lines of real characters too, across the 64-byte blocks.
            static const char* const pieces[] = {"\x82\xA0", "\x83\x4B", "\xB6\xDE", "\x88\x9F",
                                                 "a",        "1",        "\x82\x60", "\x81\x40",
                                                 "\x83\x94", "\xDE",     "\x93\xFA", "\x84\x70"};
            std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
            const int count = static_cast<int>(rng() % 200);
            for (int k = 0; k < count; ++k) in += pieces[pick(rng)];
            // One long line in four gets a lead byte at its end, so the cut character is also met
            // after a long run of well-formed text.
            if (rng() % 4 == 0) in += static_cast<char>(0x82);
        }
        const std::vector<char> exact(in.begin(), in.end());
        // The converters read the exactly sized copy, while the plain forms read the string; both
        // hold the same bytes.
        const std::string_view v(exact.data(), exact.size());
        for (Width m : modes) {
            std::string out;
            ToHalfWidth(v, out, m);
            ASSERT_EQ(out, PlainHalf(in, m)) << "half " << int(m) << ": " << Hex(in);
            out.clear();
            ToFullWidth(v, out, m);
            ASSERT_EQ(out, PlainFull(in, m)) << "full " << int(m) << ": " << Hex(in);
        }
        ASSERT_EQ(Apply(UpperWide, v), PlainMap<UpperCase>(in)) << Hex(in);
        ASSERT_EQ(Apply(LowerWide, v), PlainMap<LowerCase>(in)) << Hex(in);
        ASSERT_EQ(Apply(HiraganaToKatakana, v), PlainMap<Hira2Kata>(in)) << Hex(in);
        ASSERT_EQ(Apply(KatakanaToHiragana, v), PlainMap<Kata2Hira>(in)) << Hex(in);
        // The in-place functions overwrite their buffer, so each gets its own copy and the
        // original stays usable for the other.
        std::vector<char> up(exact), low(exact);
        UpperAsciiInPlace(up.data(), up.size());
        LowerAsciiInPlace(low.data(), low.size());
        ASSERT_EQ(std::string(up.begin(), up.end()), PlainAscii(in, true)) << Hex(in);
        ASSERT_EQ(std::string(low.begin(), low.end()), PlainAscii(in, false)) << Hex(in);
    }
}

// A line may mix both cases, so going there and back cannot be expected to return the line itself.
// What must hold is that a conversion gives the same result whether or not its opposite ran first.
TEST(FormsRandom, PairedConversionsUndoEachOther) {
    std::mt19937 rng(777);
    for (int n = 0; n < kLines; ++n) {
        const std::string in = RandomLine(rng);
        const std::string lower = Apply(LowerWide, in);
        ASSERT_EQ(Apply(LowerWide, Apply(UpperWide, in)), lower) << Hex(in);
        ASSERT_EQ(Apply(UpperWide, lower), Apply(UpperWide, in)) << Hex(in);
        const std::string hira = Apply(KatakanaToHiragana, in);
        ASSERT_EQ(Apply(KatakanaToHiragana, Apply(HiraganaToKatakana, in)), hira) << Hex(in);
    }
}

TEST(FormsRandom, AsciiCaseInPlace) {
    std::mt19937 rng(99);
    for (int n = 0; n < kLines; ++n) {
        const std::string in = RandomLine(rng);
        std::vector<char> upper(in.begin(), in.end());
        UpperAsciiInPlace(upper.data(), upper.size());
        std::vector<char> lower(in.begin(), in.end());
        LowerAsciiInPlace(lower.data(), lower.size());
        // Only one-byte letters change, and only their case bit.
        for (std::size_t i = 0; i < in.size(); ++i) {
            // Clearing bit 0x20 on both sides makes 'a' (0x61) and 'A' (0x41) equal, while a
            // change in another bit still shows.
            ASSERT_EQ(upper[i] & ~0x20, in[i] & ~0x20) << Hex(in);
            ASSERT_EQ(lower[i] & ~0x20, in[i] & ~0x20) << Hex(in);
        }
        std::string u(upper.begin(), upper.end());
        // The return value says whether a byte was changed, so a second pass over text already in
        // upper case must report false.
        ASSERT_FALSE(UpperAsciiInPlace(u.data(), u.size())) << Hex(in);
    }
}

TEST(FormsRandom, DocumentOperations) {
    const std::vector<std::function<void(Document&)>> ops = {
        [](Document& d) { ops::ToHalfWidth(d, WidthMode::All); },
        [](Document& d) { ops::ToHalfWidth(d, WidthMode::Alphabet); },
        [](Document& d) { ops::ToHalfWidth(d, WidthMode::Digits); },
        [](Document& d) { ops::ToHalfWidth(d, WidthMode::Kana); },
        [](Document& d) { ops::ToFullWidth(d, WidthMode::All); },
        [](Document& d) { ops::ToFullWidth(d, WidthMode::Alphabet); },
        [](Document& d) { ops::ToFullWidth(d, WidthMode::Digits); },
        [](Document& d) { ops::ToFullWidth(d, WidthMode::Kana); },
        [](Document& d) { ops::UpperAscii(d); },
        [](Document& d) { ops::LowerAscii(d); },
        [](Document& d) { ops::UpperWide(d); },
        [](Document& d) { ops::LowerWide(d); },
        [](Document& d) { ops::HiraganaToKatakana(d); },
        [](Document& d) { ops::KatakanaToHiragana(d); },
    };
    std::mt19937 rng(4242);
    // The documents have 50 lines, so the target range can begin before the first line, end after
    // the last one or have its end ahead of its start.
    std::uniform_int_distribution<int> line(-2, 60);
    std::uniform_int_distribution<int> interval(1, 4);
    MemorySettings profile;
    for (int round = 0; round < 40; ++round) {
        Document doc(profile);
        LineList lines;
        for (int i = 0; i < 50; ++i) lines.push_back(RandomLine(rng));
        doc.SetLines(lines);
        doc.SetTarget(TargetLines(line(rng), line(rng), "", interval(rng), (round & 1) != 0));
        for (const auto& op : ops) {
            const auto before = doc.Lines().ToStrings();
            std::vector<int> target;
            // The target lines are noted before the operation runs, so the check below rests on
            // the document as the operation found it.
            for (std::size_t i = 0; i < before.size(); ++i) target.push_back(doc.IsTargetLine(i));
            op(doc);
            // These conversions work within lines and may not split or join them; the comparison
            // by index below depends on that.
            ASSERT_EQ(doc.GetLineCount(), before.size());
            for (std::size_t i = 0; i < before.size(); ++i)
                if (!target[i]) {
                    ASSERT_EQ(doc.GetLine(i), before[i]);
                }
            doc.RestoreUndo();
            ASSERT_EQ(doc.Lines().ToStrings(), before);
            // The undo has just put the old text back, so each operation starts from the result of
            // all the earlier ones and the document's state builds up over the round.
            op(doc);  // and leave it applied for the next operation
        }
    }
}

}  // namespace
}  // namespace quillory::forms
