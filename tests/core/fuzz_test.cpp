// Random bytes through every line converter and every conversion of the document. Each line sits
// in a heap block of exactly its size, so that under the sanitizers (the asan-ubsan preset) a
// read past its end is caught. The run is bounded by a fixed count, not by time.
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "convert/codec.h"
#include "convert/codes.h"
#include "convert/cp932.h"
#include "convert/guess.h"
#include "convert/sjis.h"
#include "core/doc.h"
#include "tests/convert/reference.h"
#include "tests/support/random_sjis.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

// Bytes the converters treat specially, so random lines hit their branches often.
constexpr unsigned char kInteresting[] = {
    0x1B, '$',  '(',  '&',  '@',  'B',  'D',  'I',  'J',  'H',  0x0E, 0x0F, '%',
    '=',  '+',  ' ',  '\r', '\n', '0',  '4',  'A',  'f',  0x8E, 0x8F, 0x80, 0xA0,
    0xA1, 0xFE, 0xFF, 0x81, 0x82, 0x9F, 0xE0, 0xEF, 0xF0, 0xFC, 0x21, 0x7E};

// Lengths run from 0 to maxLen inclusive. About a quarter of the bytes come from kInteresting and
// the rest from the full range; when NUL is not allowed it is replaced by 1, which keeps the
// length as drawn.
std::string RandomLine(std::mt19937& rng, std::size_t maxLen, bool allowNul) {
    std::string s(rng() % (maxLen + 1), '\0');
    for (auto& c : s) {
        const unsigned r = rng() % 4;
        unsigned char b = r == 0 ? kInteresting[rng() % sizeof kInteresting]
                                 : static_cast<unsigned char>(rng() % 256);
        if (!allowNul && b == 0) b = 1;
        c = static_cast<char>(b);
    }
    return s;
}

// Well-formed Shift-JIS (ASCII, kana, two-byte characters), or its EUC or JIS form, with a few
// bytes changed: reaches the fast paths of the converters and their exits.
std::string MutatedText(std::mt19937& rng) {
    std::string line;
    for (int n = static_cast<int>(rng() % 200); n > 0; --n) {
        const unsigned r = rng() % 8;
        // Of eight draws, two give printable ASCII (0x20 to 0x7E), one a half-width kana (0xA1 to
        // 0xDF) and five a two-byte character.
        if (r < 2) {
            line += static_cast<char>(0x20 + rng() % 0x5F);
        } else if (r < 3) {
            line += static_cast<char>(0xA1 + rng() % 63);
        } else {
            line += testing::JisX0208Char(rng);
        }
    }
    std::string form;
    // A fresh state for each line, so the JIS text made here does not depend on the lines
    // generated before it.
    codes::JisState st;
    switch (rng() % 3) {
        case 0:
            form = line;
            break;
        case 1:
            codes::SjisToEucLine(line, form);
            break;
        default:
            codes::SjisToJisLine(line, form, st, {codes::KanaMethod::Shift, 1});
    }
    // Overwrites none, one or two bytes without changing the length. The test for an empty form
    // also keeps the remainder below from dividing by zero.
    for (int k = static_cast<int>(rng() % 3); k > 0 && !form.empty(); --k)
        form[rng() % form.size()] = static_cast<char>(kInteresting[rng() % sizeof kInteresting]);
    return form;
}

// A heap copy of exactly the line's size.
struct ExactLine {
    std::unique_ptr<char[]> data;
    std::size_t size;
    // An empty line still gets a block of one byte, so view() has an address to point at, and the
    // copy is skipped. For longer lines the block ends right at the last byte, with no terminator
    // after it.
    explicit ExactLine(const std::string& s)
        : data(new char[s.size() ? s.size() : 1]), size(s.size()) {
        if (size) std::memcpy(data.get(), s.data(), size);
    }
    // The view points into the block this object owns, so the ExactLine has to stay alive while a
    // converter reads from it.
    std::string_view view() const { return {data.get(), size}; }
};

// Gives converters with different parameters one common shape, so a single loop can run them all.
// The members are plain function pointers, which the lambdas in the table can become because they
// capture nothing.
struct Converter {
    const char* name;
    // The most bytes a line of the given length may add to the output.
    std::size_t (*bound)(std::size_t);
    // The state is passed to every entry; those whose conversion keeps nothing between lines leave
    // the parameter unnamed.
    void (*run)(std::string_view, std::string&, codes::JisState&);
};

// The bounds are part of what is tested. For an empty line the three JIS encoders may still write
// up to 8 bytes, while the others must write nothing; for 10 bytes the limits range from 10 up to
// 58.
const Converter kConverters[] = {
    {"JisToSjis", [](std::size_t n) { return n; },
     [](std::string_view in, std::string& out, codes::JisState& st) {
         codes::JisToSjisLine(in, out, st);
     }},
    {"SjisToJisShift", [](std::size_t n) { return 5 * n + 8; },
     [](std::string_view in, std::string& out, codes::JisState& st) {
         codes::SjisToJisLine(in, out, st, {codes::KanaMethod::Shift, 2});
     }},
    {"SjisToJisEscape", [](std::size_t n) { return 5 * n + 8; },
     [](std::string_view in, std::string& out, codes::JisState& st) {
         codes::SjisToJisLine(in, out, st, {codes::KanaMethod::Escape, 9});
     }},
    {"SjisToJisEightBit", [](std::size_t n) { return 5 * n + 8; },
     [](std::string_view in, std::string& out, codes::JisState& st) {
         codes::SjisToJisLine(in, out, st, {codes::KanaMethod::EightBit, 3});
     }},
    {"EucToSjis", [](std::size_t n) { return n; },
     [](std::string_view in, std::string& out, codes::JisState&) {
         codes::EucToSjisLine(in, out);
     }},
    {"SjisToEuc", [](std::size_t n) { return 2 * n; },
     [](std::string_view in, std::string& out, codes::JisState&) {
         codes::SjisToEucLine(in, out);
     }},
    {"UrlPercent", [](std::size_t n) { return 2 * n; },
     [](std::string_view in, std::string& out, codes::JisState&) {
         codes::UrlPercentLine(in, out);
     }},
    {"UrlEquals", [](std::size_t n) { return n; },
     [](std::string_view in, std::string& out, codes::JisState&) {
         codes::UrlEqualsLine(in, out);
     }},
    {"CharsToHex", [](std::size_t n) { return 3 * n; },
     [](std::string_view in, std::string& out, codes::JisState&) {
         codes::CharsToHexLine(in, out);
     }},
    {"CharsToJisHex", [](std::size_t n) { return 3 * n; },
     [](std::string_view in, std::string& out, codes::JisState&) {
         codes::CharsToJisHexLine(in, out);
     }},
    {"HexToChars", [](std::size_t n) { return n; },
     [](std::string_view in, std::string& out, codes::JisState&) {
         codes::HexToCharsLine(in, out);
     }},
    {"JisHexToChars", [](std::size_t n) { return n; },
     [](std::string_view in, std::string& out, codes::JisState&) {
         codes::JisHexToCharsLine(in, out);
     }},
};

TEST(Fuzz, LineConverters) {
    std::mt19937 rng(0xC0DE);
    // One state per converter, kept for the whole run, so an unfinished mode at the end of one
    // line is carried into the next and converters do not disturb each other.
    codes::JisState states[std::size(kConverters)];
    for (int round = 0; round < 25000; ++round) {
        // Multiples of 16 are even, so these rounds always take the RandomLine branch below, the
        // one that can be told to allow NUL.
        const bool withNul = round % 16 == 0;
        const std::string line =
            round % 2 ? MutatedText(rng) : RandomLine(rng, round % 7 == 0 ? 600 : 40, withNul);
        const ExactLine exact(line);
        // Checked on the line itself, since a round that allows NUL may not have drawn one. Where
        // the input has none, a NUL in the output can only have been made by the converter.
        const bool hasNul = line.find('\0') != std::string::npos;
        for (std::size_t k = 0; k < std::size(kConverters); ++k) {
            const auto& c = kConverters[k];
            std::string out = "prefix";  // converters append
            c.run(exact.view(), out, states[k]);
            // The six bytes already in the string must survive, and they are taken off again
            // before the length is held against the bound.
            ASSERT_EQ(out.compare(0, 6, "prefix"), 0) << c.name;
            ASSERT_LE(out.size() - 6, c.bound(line.size())) << c.name;
            if (!hasNul) {
                ASSERT_EQ(out.find('\0', 6), std::string::npos) << c.name << " made a NUL";
            }
        }
        for (auto sep : {codes::Separator::Cr, codes::Separator::Lf, codes::Separator::CrLf}) {
            // Every position found is a separator at a character boundary, and none is missed.
            std::vector<std::size_t> boundaries;
            // Positions are collected by whole characters, so a byte equal to a separator inside a
            // two-byte character is not expected as a hit.
            for (std::size_t i = 0; i < line.size(); i = sjis::NextChar(line, i))
                boundaries.push_back(i);
            std::size_t from = 0;
            for (std::size_t b : boundaries) {
                // After a CR LF pair the LF is itself a boundary but already used up. In "a\r\nb"
                // the pair is found at 1, from becomes 3, and boundary 2 is passed over.
                if (b < from) continue;
                const bool isSep =
                    sep == codes::Separator::Cr ? line[b] == '\r'
                    : sep == codes::Separator::Lf
                        ? line[b] == '\n'
                        : line[b] == '\r' && b + 1 < line.size() && line[b + 1] == '\n';
                if (!isSep) continue;
                // The search starts right after the previous hit and must land exactly on b, which
                // shows both that b is found and that nothing before it is wrongly reported.
                ASSERT_EQ(codes::FindSeparator(exact.view(), from, sep), b);
                from = b + codes::SeparatorLength(sep);
            }
            // When the line ends in a separator, from equals its length, and a search starting
            // there must still answer npos.
            if (from <= line.size()) {
                ASSERT_EQ(codes::FindSeparator(exact.view(), from, sep), std::string_view::npos);
            }
        }
    }
}

// Random UTF-8-like text: well-formed sequences of every length with bytes changed, cut and
// stray bytes, so the codec's fast paths and their exits are reached.
std::string RandomUtf8(std::mt19937& rng) {
    // The characters take from one to four bytes in UTF-8: 'a' takes one, é two, あ three and 😀
    // four.
    static const char32_t kChars[] = {U'a', U' ', U'あ', U'漢', U'ｱ',      U'〜',     U'¥',
                                      U'‾', U'é', U'Ω',  U'😀',  U'\uFEFF', U'\u3000', U'\u00A0'};
    std::string s;
    for (int n = static_cast<int>(rng() % 150); n > 0; --n) {
        std::string c;
        cp932::AppendUtf8(c, kChars[rng() % std::size(kChars)]);
        // About one sequence in sixteen has a byte replaced by an arbitrary one, and independently
        // about one in sixteen loses its last byte. A one-byte character that is cut disappears
        // altogether.
        if (rng() % 16 == 0) c[rng() % c.size()] = static_cast<char>(rng());
        if (rng() % 16 == 0) c.pop_back();
        s += c;
    }
    return s;
}

// The codec, the guess and the reporting converters on random lines held in blocks of exactly
// their size: no read past the end, outputs within their bounds, and a report changes no byte.
TEST(Fuzz, CodecAndGuess) {
    std::mt19937 rng(0xC932);
    // jisA follows the plain JIS converters and jisB the reporting ones. Both go through the same
    // sequence of calls, so if reporting altered the state, the outputs would differ on this or a
    // later line. lineJis belongs to LineToSjisLine alone.
    codes::JisState jisA, jisB, lineJis;
    for (int round = 0; round < 20000; ++round) {
        const std::string line = round % 3 == 0   ? MutatedText(rng)
                                 : round % 3 == 1 ? RandomUtf8(rng)
                                                  : RandomLine(rng, round % 5 ? 60 : 400, true);
        const ExactLine exact(line);
        const std::string_view in = exact.view();
        const std::size_t n = line.size();
        // Made anew each round and its count checked straight after the first call, before the
        // same report is handed to the other converters.
        codes::Unconvertible r;
        std::string out;
        codes::Utf8ToSjisLine(in, out, &r);
        ASSERT_LE(out.size(), n);
        ASSERT_LE(r.count, n);
        out.clear();
        codes::SjisToUtf8Line(in, out, &r);
        // A half-width kana is the case that needs the factor: one byte in Shift-JIS, three in
        // UTF-8.
        ASSERT_LE(out.size(), 3 * n);
        // The same bytes are read as each encoding in turn, whatever they really are, so most of
        // these calls work on input that does not fit the encoding named.
        for (auto e : {codes::Encoding::Utf16Le, codes::Encoding::Utf16Be, codes::Encoding::Utf8,
                       codes::Encoding::EucJp, codes::Encoding::Iso2022Jp}) {
            const std::string sjis = codes::ToSjis(in, e, &r);
            ASSERT_LE(sjis.size(), codes::ToSjisBound(n, e));
            // Run for its reads and for the sanitizers; there is no limit on this result to check.
            const std::string back = codes::FromSjis(in, codes::OutputForm(e, true), &r);
            (void)back;
            out.clear();
            // One state goes through all the encodings and on into the next round, so the
            // converter must cope with whatever the calls before have left in it.
            codes::LineToSjisLine(in, e, out, lineJis, &r);
            ASSERT_LE(out.size(), codes::LineToSjisBound(n));
        }
        // Each pair below runs the same conversion without and with a report. Both strings are
        // emptied between pairs because the converters append.
        std::string plain, noted;
        codes::SjisToEucLine(in, plain);
        codes::SjisToEucReportingLine(in, noted, &r);
        ASSERT_EQ(plain, noted);
        plain.clear(), noted.clear();
        codes::EucToSjisLine(in, plain);
        codes::EucToSjisReportingLine(in, noted, &r);
        ASSERT_EQ(plain, noted);
        plain.clear(), noted.clear();
        codes::SjisToJisLine(in, plain, jisA, {});
        codes::SjisToJisLine(in, noted, jisB, {}, &r);
        ASSERT_EQ(plain, noted);
        plain.clear(), noted.clear();
        codes::JisToSjisLine(in, plain, jisA);
        codes::JisToSjisLine(in, noted, jisB, &r);
        ASSERT_EQ(plain, noted);
        (void)codes::GuessEncoding(in);
        (void)codes::GuessLineEncoding(in);
        (void)codes::IsValidUtf8(in);
        if (round % 500 == 0) {  // texts long enough for the four-stream UTF-8 check
            // A piece from RandomUtf8 has at most 149 characters of four bytes, 596 in all, so the
            // text ends up between 5000 and 5595 bytes long.
            std::string text;
            while (text.size() < 5000) text += RandomUtf8(rng);
            const ExactLine whole(text);
            (void)codes::GuessEncoding(whole.view());
        }
    }
}

// The converters against their plain byte-by-byte forms, on random and on mostly well-formed
// lines, with the JIS state running on from line to line.
TEST(Fuzz, AgreeWithPlainForms) {
    // Each converter and its reference keep separate states that see the same lines in the same
    // order. A mistake in the carried state therefore shows as a difference on a later line, even
    // if the current line still agrees.
    std::mt19937 rng(0xFACE);
    codes::JisState decodeState, refDecodeState;
    // One state for each of the 18 pairs of kana method and designation, because the mode left
    // open by one set of options must not run into text written with another.
    codes::JisState encodeState[3][6], refEncodeState[3][6];
    // Turns bytes into readable text, so a failed comparison prints something legible instead of
    // raw control and Shift-JIS bytes.
    auto hex = [](std::string_view s) {
        std::string out;
        codes::CharsToHexLine(s, out);
        return out;
    };
    for (int round = 0; round < 4000; ++round) {
        const std::string line = round % 2 ? MutatedText(rng) : RandomLine(rng, 300, false);
        const ExactLine exact(line);
        const std::string_view in = exact.view();
        std::string out;
        codes::JisToSjisLine(in, out, decodeState);
        ASSERT_EQ(hex(out), hex(reference::JisToSjis(line, refDecodeState))) << hex(line);
        for (int method = 0; method < 3; ++method) {
            for (int d = 0; d < 6; ++d) {
                // The index d runs from 0 to 5 and stands for a setting of -1 to 4, so the value
                // below zero is covered too.
                const codes::JisOptions o{static_cast<codes::KanaMethod>(method), d - 1};
                out.clear();
                codes::SjisToJisLine(in, out, encodeState[method][d], o);
                ASSERT_EQ(hex(out), hex(reference::SjisToJis(line, refEncodeState[method][d], o)))
                    << method << " " << d << " " << hex(line);
            }
        }
        // For the converters that keep no state: runs f on the exactly sized line into a new
        // string and compares it with the reference result worked out by the caller.
        auto check = [&](void (*f)(std::string_view, std::string&), const std::string& expected,
                         const char* name) {
            std::string got;
            f(in, got);
            ASSERT_EQ(hex(got), hex(expected)) << name << " " << hex(line);
        };
        check(codes::EucToSjisLine, reference::EucToSjis(line), "EucToSjis");
        check(codes::SjisToEucLine, reference::SjisToEuc(line), "SjisToEuc");
        // The two URL forms share one reference, and the flag selects which of them it follows.
        check(codes::UrlPercentLine, reference::UrlDecode(line, true), "UrlPercent");
        check(codes::UrlEqualsLine, reference::UrlDecode(line, false), "UrlEquals");
        check(codes::HexToCharsLine, reference::HexToChars(line), "HexToChars");
        check(codes::JisHexToCharsLine, reference::JisHexToChars(line), "JisHexToChars");
        // Code text as this program writes it, with a few bytes changed.
        std::string codes = hex(line);
        // In every third round the JIS codes are appended after the plain hex, so the text holds
        // both kinds. The local string named codes does not get in the way, as a name before :: is
        // looked up among namespaces and types only.
        if (round % 3 == 0) codes::CharsToJisHexLine(line, codes);
        for (int k = static_cast<int>(rng() % 3); k > 0 && !codes.empty(); --k)
            codes[rng() % codes.size()] =
                static_cast<char>(kInteresting[rng() % sizeof kInteresting]);
        const ExactLine exactCodes(codes);
        std::string got;
        // Both decoders read the same altered text, so each also meets codes written for the other
        // and digits that have been spoilt.
        codes::HexToCharsLine(exactCodes.view(), got);
        ASSERT_EQ(hex(got), hex(reference::HexToChars(codes)));
        got.clear();
        codes::JisHexToCharsLine(exactCodes.view(), got);
        ASSERT_EQ(hex(got), hex(reference::JisHexToChars(codes)));
    }
}

TEST(Fuzz, DocumentOperations) {
    std::mt19937 rng(0xD0C);
    // The operations that report what they could not convert return it; it is not asked here.
    using Op = std::function<void(Document&)>;
    // std::function with a void result accepts functions that return something and drops the
    // value, so operations with and without a report fit in one table.
    const Op ops[] = {&ops::JisToSjis,     &ops::SjisToJis,        &ops::EucToSjis,
                      &ops::SjisToEuc,     &ops::UrlPercentToSjis, &ops::UrlEqualsToSjis,
                      &ops::CrToLineBreak, &ops::LfToLineBreak,    &ops::CharsToHex,
                      &ops::CharsToJisHex, &ops::HexToChars,       &ops::JisHexToChars};
    for (int round = 0; round < 600; ++round) {
        MemorySettings profile;
        // The kana setting runs from -1 to 3 and the designation from -1 to 5, which goes past the
        // ranges used in AgreeWithPlainForms: the operations must also get through settings out of
        // range.
        profile.WriteInt("Jis", "Kana", static_cast<int>(rng() % 5) - 1);
        profile.WriteInt("Jis", "Jis", static_cast<int>(rng() % 7) - 1);
        Document doc(profile);
        LineList lines;
        for (int k = static_cast<int>(rng() % 12); k > 0; --k)
            lines.push_back(RandomLine(rng, 60, false));
        // The lines hold no NUL, which is what gives the NUL check after each operation its
        // meaning.
        doc.SetLines(std::move(lines));
        {
            // There are at most 11 lines, while start runs from -1 to 4 and end from 0 to 13, so
            // empty ranges and ranges reaching past the document both occur.
            const int start = static_cast<int>(rng() % 6) - 1;
            const int end = static_cast<int>(rng() % 14);
            const int interval = 1 + static_cast<int>(rng() % 3);
            const bool exclusive = rng() % 2 != 0;
            // In two rounds out of three the search text stays empty; otherwise it is a single
            // byte, which may be half of a two-byte character.
            std::string search;
            if (rng() % 3 == 0)
                search =
                    std::string(1, static_cast<char>(kInteresting[rng() % sizeof kInteresting]));
            doc.SetTarget(TargetLines(start, end, search, interval, exclusive));
        }
        // Four operations run on the same document, each on what the last one left, including
        // lines already split and a target end already moved.
        for (int step = 0; step < 4; ++step) {
            const std::size_t before = doc.GetLineCount();
            const int endBefore = doc.Target().end();
            ops[rng() % std::size(ops)](doc);
            // An operation that splits lines must move the target's end along with them: going
            // from 10 to 13 lines takes an end of 7 to 10. Should the count drop, both sides wrap
            // around as unsigned values in the same way and still compare correctly.
            ASSERT_EQ(doc.GetLineCount() - before,
                      static_cast<std::size_t>(doc.Target().end() - endBefore));
            for (std::size_t i = 0; i < doc.GetLineCount(); ++i)
                ASSERT_EQ(doc.GetLine(i).find('\0'), std::string_view::npos);
            (void)ops::CountChars(doc);
        }
    }
}

// The document's conversions give what the line converters give on every target line, and
// leave the other lines as they are, under random target conditions.
TEST(Fuzz, DocumentConversionsMatchLineConverters) {
    std::mt19937 rng(0x1DE);
    using Op = std::function<void(Document&)>;
    using Line =
        void (*)(std::string_view, std::string&, codes::JisState&, const codes::JisOptions&);
    // Pairs a document operation with the line converter that should produce the same text.
    // Operations that split lines do not fit here, because the expected result keeps one entry for
    // each original line.
    struct Case {
        Op op;
        Line line;
    };
    const Case cases[] = {
        {&ops::JisToSjis, [](std::string_view in, std::string& out, codes::JisState& st,
                             const codes::JisOptions&) { codes::JisToSjisLine(in, out, st); }},
        {&ops::SjisToJis, [](std::string_view in, std::string& out, codes::JisState& st,
                             const codes::JisOptions& o) { codes::SjisToJisLine(in, out, st, o); }},
        {&ops::EucToSjis, [](std::string_view in, std::string& out, codes::JisState&,
                             const codes::JisOptions&) { codes::EucToSjisLine(in, out); }},
        {&ops::SjisToEuc, [](std::string_view in, std::string& out, codes::JisState&,
                             const codes::JisOptions&) { codes::SjisToEucLine(in, out); }},
        {&ops::UrlEqualsToSjis, [](std::string_view in, std::string& out, codes::JisState&,
                                   const codes::JisOptions&) { codes::UrlEqualsLine(in, out); }},
        {&ops::CharsToHex, [](std::string_view in, std::string& out, codes::JisState&,
                              const codes::JisOptions&) { codes::CharsToHexLine(in, out); }},
        {&ops::CharsToJisHex, [](std::string_view in, std::string& out, codes::JisState&,
                                 const codes::JisOptions&) { codes::CharsToJisHexLine(in, out); }},
        {&ops::HexToChars, [](std::string_view in, std::string& out, codes::JisState&,
                              const codes::JisOptions&) { codes::HexToCharsLine(in, out); }},
        {&ops::JisHexToChars, [](std::string_view in, std::string& out, codes::JisState&,
                                 const codes::JisOptions&) { codes::JisHexToCharsLine(in, out); }},
    };
    for (int round = 0; round < 1500; ++round) {
        MemorySettings profile;
        // Kept in variables because the same two values go into the profile for the document and
        // into the options for the line converters; if they differed, the JIS cases would not
        // match.
        const int kana = static_cast<int>(rng() % 3);
        const int designation = static_cast<int>(rng() % 5);
        profile.WriteInt("Jis", "Kana", kana);
        profile.WriteInt("Jis", "Jis", designation);
        Document doc(profile);
        LineList lines;
        for (int k = static_cast<int>(rng() % 30); k > 0; --k)
            lines.push_back(rng() % 2 ? MutatedText(rng) : RandomLine(rng, 90, false));
        doc.SetLines(std::move(lines));
        {
            const int start = static_cast<int>(rng() % 8) - 1;
            const int end = static_cast<int>(rng() % 32);
            // The interval may be 0 here. IsTargetLine decides what that selects, so the test need
            // not know the rule.
            const int interval = static_cast<int>(rng() % 4);
            const bool exclusive = rng() % 2 != 0;
            std::string search;
            if (rng() % 4 == 0)
                search =
                    std::string(1, static_cast<char>(kInteresting[rng() % sizeof kInteresting]));
            doc.SetTarget(TargetLines(start, end, search, interval, exclusive));
        }
        const Case& c = cases[rng() % std::size(cases)];
        // Everything expected is worked out from this copy before the operation runs, since
        // converting a line may change whether the search text matches it.
        const std::vector<std::string> before = doc.Lines().ToStrings();
        std::vector<std::string> expected = before;
        // One state goes through the target lines from top to bottom, so a mode left open on one
        // line reaches the next target line, and the document must carry it in the same way.
        codes::JisState st;
        const codes::JisOptions o{codes::KanaMethodFromSetting(kana), designation};
        for (std::size_t i = 0; i < before.size(); ++i) {
            // Lines outside the target keep their text in expected and do not touch the state.
            // Empty lines are passed over too, so an open mode crosses them without writing
            // anything there.
            if (before[i].empty() || !doc.IsTargetLine(i)) continue;
            const ExactLine exact(before[i]);
            // The entry still holds the original text, and the converter would append to it.
            expected[i].clear();
            c.line(exact.view(), expected[i], st, o);
        }
        c.op(doc);
        ASSERT_EQ(doc.Lines().ToStrings(), expected) << round;
        // A single undo must bring back every line, both the converted ones and those left alone.
        doc.RestoreUndo();
        ASSERT_EQ(doc.Lines().ToStrings(), before) << round;
    }
}

}  // namespace
}  // namespace quillory
