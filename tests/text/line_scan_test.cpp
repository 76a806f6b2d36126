// The one-pass line cutter against the load rules written out piece by piece, on whole texts
// and on texts given in parts as the streamed run gives them.
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "text/line_scan.h"

namespace quillory {
namespace {

// The load rules, one rule at a time: the first 0x1A ends the text, pieces end after each LF,
// CR LF reads as LF, a NUL cuts the rest of its line, then LF / CR / LF are trimmed.
std::vector<std::string> ByTheRules(std::string_view text) {
    if (auto eof = text.find('\x1a'); eof != std::string_view::npos) text = text.substr(0, eof);
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string piece(text.substr(0, lf == std::string_view::npos ? text.size() : lf + 1));
        text.remove_prefix(piece.size());
        if (lf != std::string_view::npos) {
            piece.pop_back();
            if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        }
        if (auto nul = piece.find('\0'); nul != std::string::npos) piece.resize(nul);
        for (char c : {'\n', '\r', '\n'})
            if (!piece.empty() && piece.back() == c) piece.pop_back();
        lines.push_back(piece);
    }
    return lines;
}

std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
    return std::vector<std::string>(views.begin(), views.end());
}

TEST(LineScan, CutsByTheLoadRules) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"crlf", "a\r\nb\r\n"},
        {"lone_cr_kept_inside", "a\rb\r\n"},
        {"two_crs_before_lf", "a\r\r\nb"},
        {"cr_at_text_end", "a\r"},
        {"nul_cuts_line", std::string("ab\0cd\r\nef", 9)},
        {"nul_then_cr", std::string("ab\r\0x\n", 6)},
        {"eof_ends_text", "a\r\nb\x1a\r\nc\r\n"},
        {"eof_after_nul", std::string("ab\0c\x1a", 5)},
        {"empty_lines", "\n\r\n\n"},
        {"long_line", std::string(300, '\x82') + "\r\n" + std::string(70, 'x')},
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> lines;
        const LineScan scan = ScanTextLines(c.text.data(), c.text.size(), true, lines);
        EXPECT_EQ(Strings(lines), ByTheRules(c.text)) << c.name;
        EXPECT_EQ(scan.ended, c.text.find('\x1a') != std::string::npos) << c.name;
    }
}

TEST(LineScan, RandomTextsWholeAndInParts) {
    std::mt19937 rng(7);
    const char alphabet[] = {'a', ' ', '\r', '\n', '\0', '\x1a', '\x82', '\xa0'};
    for (int round = 0; round < 3000; ++round) {
        std::string text(rng() % 400, 'x');
        const unsigned rare = 1 + rng() % 60;  // how often the stop bytes come
        for (char& c : text) c = rng() % rare == 0 ? alphabet[rng() % 8] : 'a' + rng() % 3;
        const auto expected = ByTheRules(text);

        std::vector<std::string_view> whole;
        const LineScan scan = ScanTextLines(text.data(), text.size(), true, whole);
        ASSERT_EQ(Strings(whole), expected) << round;
        if (scan.ended) {
            EXPECT_EQ(scan.taken, text.find('\x1a'));
        }

        // In parts: each scan ends at the start of an unfinished line, the next goes on there.
        std::vector<std::string_view> parts;
        std::size_t from = 0;
        std::size_t end = 0;
        bool ended = false;
        while (!ended) {
            end = std::min(text.size(), end + 1 + rng() % 90);
            const bool atEnd = end == text.size();
            const LineScan s = ScanTextLines(text.data() + from, end - from, atEnd, parts);
            ended = s.ended || atEnd;
            if (!ended) from += s.taken;
        }
        ASSERT_EQ(Strings(parts), expected) << round;
    }
}

}  // namespace
}  // namespace quillory
