// The search of a whole block of lines against a search of each line alone, and the replace
// built on it against a walk by characters written out here: trail bytes equal to ASCII,
// matches across line ends and in the bytes between lines, lines moved, shared and rewritten.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/sjis.h"
#include "format/format.h"
#include "format/line_search.h"

namespace quillory::format {
namespace {

// Lines laid out in one buffer with `between` after each, as a loaded file or a block keeps
// them; the buffer is the storage.
struct Laid {
    std::string buffer;
    LineList lines;
    Laid(const std::vector<std::string>& text, const std::string& between) {
        std::vector<std::size_t> at;
        for (const auto& l : text) {
            at.push_back(buffer.size());
            buffer += l + between;
        }
        std::vector<std::string_view> views;
        for (std::size_t i = 0; i < text.size(); ++i)
            views.emplace_back(buffer.data() + at[i], text[i].size());
        lines = LineList::Borrow(std::move(views));
    }
    std::vector<std::string_view> storage() const { return {buffer}; }
};

std::vector<char> OneByOne(const LineList& lines, std::string_view needle) {
    std::vector<char> hits;
    for (const auto line : lines)
        hits.push_back(line.size() >= needle.size() &&
                       ::memmem(line.data(), line.size(), needle.data(), needle.size()) != nullptr);
    return hits;
}

TEST(LineSearch, TrickyLinesFoundAsEachLineAlone) {
    const std::vector<std::string> text = {
        "\x83\x41",  // 'A' as a trail byte: a byte match, as the line search has it
        "xA",       "A", "", "\x81\x40@", "ab\r", "b", "\x82", "\xa0z", "abab", "a", "", "ba"};
    const std::vector<std::string> needles = {"A",   "\x41\x83", "@",        "\x40@",    "ab",
                                              "b\r", "\nb",      "\x82\xa0", "ba",       "aba",
                                              "a",   "\r\n",     "z",        "abab\r\na"};
    for (const std::string between : {"\r\n", "\n", "", "\r\r\n"}) {
        Laid laid(text, between);
        for (const auto& needle : needles) {
            std::vector<char> hits;
            LinesContaining(laid.lines, needle, laid.storage(), hits);
            EXPECT_EQ(hits, OneByOne(laid.lines, needle))
                << "'" << needle << "' with '" << between << "' between";
            // Without the storage every line is searched alone: the same answer.
            LinesContaining(laid.lines, needle, {}, hits);
            EXPECT_EQ(hits, OneByOne(laid.lines, needle)) << needle;
        }
    }
}

TEST(LineSearch, RandomLayoutsFoundAsEachLineAlone) {
    // Lines in order, out of order, shared twice, rewritten into other storage, cut short:
    // only lines that lie one after another in the storage are scanned together.
    std::mt19937 rng(7);
    const std::string alphabet = "ab\x81\x41\r\n@";
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> text(rng() % 12);
        for (auto& l : text)
            for (int k = static_cast<int>(rng() % 9); k > 0; --k)
                l.push_back(alphabet[rng() % alphabet.size()]);
        Laid laid(text, rng() % 2 ? "\r\n" : "");
        LineList mixed;
        for (std::size_t i = 0; i < laid.lines.size(); ++i) {
            const unsigned how = rng() % 6;
            if (how == 0)
                mixed.push_back(laid.lines[i]);  // a copy in the list's own storage
            else if (how == 1 && i > 0)
                mixed.push_back_shared(laid.lines, rng() % i);  // an earlier line again
            else if (how == 2)
                mixed.push_back(laid.lines[i].substr(0, laid.lines[i].size() / 2));
            else
                mixed.push_back_shared(laid.lines, i);
        }
        std::string needle;
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k)
            needle.push_back(alphabet[rng() % alphabet.size()]);
        std::vector<std::string_view> storage = mixed.StorageInUse();
        storage.push_back(laid.buffer);
        std::vector<char> hits;
        LinesContaining(mixed, needle, storage, hits);
        ASSERT_EQ(hits, OneByOne(mixed, needle)) << "round " << round;
    }
}

// Every match that begins on a character, walking from the line's start: the rule the
// replace keeps.
std::string ReplacedByCharacters(std::string_view line, std::string_view search,
                                 std::string_view replacement, int& count) {
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line.compare(i, search.size(), search) == 0) {
            out += replacement;
            i += search.size();
            ++count;
            continue;
        }
        const std::size_t n =
            quillory::sjis::IsLeadByte(static_cast<unsigned char>(line[i])) ? 2 : 1;
        out += line.substr(i, n);
        i += n;
    }
    return out;
}

TEST(LineSearch, ReplaceMatchesOnlyOnCharacters) {
    const std::vector<std::string> text = {
        "\x83\x41",  // the trail byte 0x41 is no 'A'
        "A\x83\x41"
        "A",  // the first and the last are
        "\x81\x81"
        "A",  // two lead bytes make one character, then 'A'
        "\x81"
        "AA",     // 0x81 'A' is one character, then 'A'
        "x\x82",  // a lone lead byte at the end
        "\x88\x9f\x88\x9f"
        "A",        // kanji whose trail bytes are not ASCII
        "@\x81@@",  // '@' as a trail byte of the full-width space
        "",
        "AAA",
        "\x83\x41\x83\x41"};
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"A", "<>"}, {"@", ""}, {"\x41\x83", "z"}, {"AA", "a"}, {"\x83\x41", "\x82\xa0"}};
    Laid laid(text, "\r\n");
    for (const auto& [search, replacement] : pairs) {
        int expected = 0;
        std::vector<std::string> want;
        for (const auto& l : text)
            want.push_back(ReplacedByCharacters(l, search, replacement, expected));
        auto every = [](std::size_t) { return true; };
        for (bool withStorage : {true, false}) {
            const Replaced r = withStorage ? ReplaceRange(laid.lines, every, search, {},
                                                          replacement, laid.storage())
                                           : ReplaceString(laid.lines, every, search, replacement);
            EXPECT_EQ(r.lines.ToStrings(), want) << search;
            EXPECT_EQ(r.count, expected) << search;
        }
    }
}

}  // namespace
}  // namespace quillory::format
