// Random bytes through every line converter and every conversion of the document, built with
// AddressSanitizer and UndefinedBehaviorSanitizer. Each line sits in a heap block of exactly its
// size, so a read past its end is caught. The run is bounded by a fixed count, not by time.
#include <cstring>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "convert/codes.h"
#include "convert/sjis.h"
#include "core/doc.h"

namespace quillory {
namespace {

// Bytes the converters treat specially, so random lines hit their branches often.
constexpr unsigned char kInteresting[] = {
    0x1B, '$',  '(',  '&',  '@',  'B',  'D',  'I',  'J',  'H',  0x0E, 0x0F, '%',
    '=',  '+',  ' ',  '\r', '\n', '0',  '4',  'A',  'f',  0x8E, 0x8F, 0x80, 0xA0,
    0xA1, 0xFE, 0xFF, 0x81, 0x82, 0x9F, 0xE0, 0xEF, 0xF0, 0xFC, 0x21, 0x7E};

// Length is uniform from 0 to maxLen inclusive, so empty lines occur too. A quarter of the bytes
// come from kInteresting and the rest from the full range, so a given listed byte turns up about
// once in 105 rather than once in 256.
std::string RandomLine(std::mt19937& rng, std::size_t maxLen, bool allowNul) {
    std::string s(rng() % (maxLen + 1), '\0');
    for (auto& c : s) {
        const unsigned r = rng() % 4;
        unsigned char b = r == 0 ? kInteresting[rng() % sizeof kInteresting]
                                 : static_cast<unsigned char>(rng() % 256);
        // kInteresting holds no zero, so a NUL can only come from the full-range draw. Turning it
        // into 1 keeps the length drawn above.
        if (!allowNul && b == 0) b = 1;
        c = static_cast<char>(b);
    }
    return s;
}

// A heap copy of exactly the line's size.
struct ExactLine {
    std::unique_ptr<char[]> data;
    std::size_t size;
    explicit ExactLine(const std::string& s)
        : data(new char[s.size() ? s.size() : 1]), size(s.size()) {
        // No terminator is copied, so a converter that scans for a NUL instead of using the view's
        // size runs off the block.
        if (size) std::memcpy(data.get(), s.data(), size);
    }
    // The view borrows the block, so the ExactLine must outlive it.
    std::string_view view() const { return {data.get(), size}; }
};

// One row of the table: bound gives the most bytes run may append for an input of the given
// length, and name labels failures. The lambdas capture nothing, which lets them convert to these
// plain function pointers.
struct Converter {
    const char* name;
    std::size_t (*bound)(std::size_t);
    void (*run)(std::string_view, std::string&, codes::JisState&);
};

// The three SjisToJis rows differ only in their options and share one bound: a 10-byte line may
// append at most 58 bytes. Converters that keep no shift state ignore the third argument.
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
    // The fixed seed makes every run draw the same lines, so a failure can be repeated.
    std::mt19937 rng(0xC0DE);
    // One state per table row, kept across all rounds: a line may start in whatever shift the
    // previous one left, and no converter sees another's state.
    codes::JisState states[std::size(kConverters)];
    for (int round = 0; round < 40000; ++round) {
        const bool withNul = round % 16 == 0;
        const std::string line = RandomLine(rng, round % 7 == 0 ? 600 : 40, withNul);
        const ExactLine exact(line);
        // withNul only permits a NUL. A line that happened to get none is still held to the no-NUL
        // check below.
        const bool hasNul = line.find('\0') != std::string::npos;
        for (std::size_t k = 0; k < std::size(kConverters); ++k) {
            const auto& c = kConverters[k];
            std::string out = "prefix";  // converters append
            c.run(exact.view(), out, states[k]);
            // This must come before the length check: it passes only if out still has its first
            // six bytes, so the subtraction of 6 cannot wrap.
            ASSERT_EQ(out.compare(0, 6, "prefix"), 0) << c.name;
            ASSERT_LE(out.size() - 6, c.bound(line.size())) << c.name;
            if (!hasNul) {
                ASSERT_EQ(out.find('\0', 6), std::string::npos) << c.name << " made a NUL";
            }
        }
        for (auto sep : {codes::Separator::Cr, codes::Separator::Lf, codes::Separator::CrLf}) {
            // Every position found is a separator at a character boundary, and none is missed.
            std::vector<std::size_t> boundaries;
            // Stepping by whole characters keeps the second byte of a two-byte character out of
            // the list of boundaries.
            for (std::size_t i = 0; i < line.size(); i = sjis::NextChar(line, i))
                boundaries.push_back(i);
            std::size_t from = 0;
            for (std::size_t b : boundaries) {
                // Skips what the last match consumed. For CrLf on "\r\n\r\n" the boundaries are 0
                // to 3: the match at 0 moves from to 2, boundary 1 is passed over, and the next
                // match is at 2.
                if (b < from) continue;
                const bool isSep =
                    sep == codes::Separator::Cr ? line[b] == '\r'
                    : sep == codes::Separator::Lf
                        ? line[b] == '\n'
                        : line[b] == '\r' && b + 1 < line.size() && line[b + 1] == '\n';
                if (!isSep) continue;
                // The search starts at from, not at b, so a false hit anywhere in between returns
                // a smaller position and fails.
                ASSERT_EQ(codes::FindSeparator(exact.view(), from, sep), b);
                from = b + codes::SeparatorLength(sep);
            }
            // After a separator at the very end, from equals the size, so searching an empty tail
            // must also give npos.
            if (from <= line.size()) {
                ASSERT_EQ(codes::FindSeparator(exact.view(), from, sep), std::string_view::npos);
            }
        }
    }
}

TEST(Fuzz, DocumentOperations) {
    std::mt19937 rng(0xD0C);
    using Op = void (CQuilloryDoc::*)();
    const Op ops[] = {&CQuilloryDoc::JisToSjis,        &CQuilloryDoc::SjisToJis,
                      &CQuilloryDoc::EucToSjis,        &CQuilloryDoc::SjisToEuc,
                      &CQuilloryDoc::UrlPercentToSjis, &CQuilloryDoc::UrlEqualsToSjis,
                      &CQuilloryDoc::CrToLineBreak,    &CQuilloryDoc::LfToLineBreak,
                      &CQuilloryDoc::CharsToHex,       &CQuilloryDoc::CharsToJisHex,
                      &CQuilloryDoc::HexToChars,       &CQuilloryDoc::JisHexToChars};
    for (int round = 0; round < 600; ++round) {
        CMemoryProfile profile;
        // The cast comes before the subtraction, so the value can be -1 instead of wrapping. Kana
        // gets -1 to 3 and Jis gets -1 to 5.
        profile.WriteProfileInt("Jis", "Kana", static_cast<int>(rng() % 5) - 1);
        profile.WriteProfileInt("Jis", "Jis", static_cast<int>(rng() % 7) - 1);
        CQuilloryDoc doc(profile);
        LineList lines;
        // Zero to eleven lines, none with a NUL, so any NUL found later was made by a conversion.
        for (int k = static_cast<int>(rng() % 12); k > 0; --k)
            lines.push_back(RandomLine(rng, 60, false));
        doc.SetLines(std::move(lines));
        // Start (-1 to 4) and end (0 to 13) are drawn independently, so the range may be reversed,
        // begin before the first line or run past the last. The interval below is never zero.
        doc.m_nStartLine = static_cast<int>(rng() % 6) - 1;
        doc.m_nEndLine = static_cast<int>(rng() % 14);
        doc.m_nInterval = 1 + static_cast<int>(rng() % 3);
        doc.m_bExclusive = static_cast<int>(rng() % 2);
        if (rng() % 3 == 0)
            doc.m_strSearch =
                std::string(1, static_cast<char>(kInteresting[rng() % sizeof kInteresting]));
        // Four random conversions run on the same document, so each takes the lines and range the
        // previous one left.
        for (int step = 0; step < 4; ++step) {
            const std::size_t before = doc.GetLineCount();
            const int endBefore = doc.m_nEndLine;
            (doc.*ops[rng() % std::size(ops)])();
            // The end line must move by exactly the number of lines gained or lost. When lines are
            // lost both sides wrap alike: two fewer gives the same huge unsigned value on each.
            ASSERT_EQ(doc.GetLineCount() - before,
                      static_cast<std::size_t>(doc.m_nEndLine - endBefore));
            // The count is read afresh because the conversion may have changed it. The result of
            // CountChars is dropped, so that call can fail only by crashing or by a sanitizer
            // report.
            for (std::size_t i = 0; i < doc.GetLineCount(); ++i)
                ASSERT_EQ(doc.GetLine(i).find('\0'), std::string_view::npos);
            (void)doc.CountChars();
        }
    }
}

}  // namespace
}  // namespace quillory
