// The replace of a whole block in one scan against the walk one line at a time, on random
// Shift-JIS laid out as a loaded file or a streamed block lays it out: matches that begin on
// trail bytes, run over line ends or lie in the bytes between lines, replacements that grow
// and shrink the text, range replaces, and targets picked at random.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/format.h"
#include "tests/support/random_sjis.h"

namespace quillory::format {
namespace {

struct Laid {
    std::string buffer;
    LineList lines;
    Laid(const std::vector<std::string>& text, const std::string& between) {
        std::vector<std::size_t> at;
        for (const auto& l : text) {
            at.push_back(buffer.size());
            buffer += l + between;
        }
        buffer.shrink_to_fit();  // a read past the block's end shows under ASan
        std::vector<std::string_view> views;
        for (std::size_t i = 0; i < text.size(); ++i)
            views.emplace_back(buffer.data() + at[i], text[i].size());
        lines = LineList::Borrow(std::move(views));
    }
};

// A needle cut from the text at any byte (so often from inside a character), or over the
// bytes between two lines.
std::string CutFrom(testing::RandomSjis& r, const std::string& buffer, int most) {
    if (buffer.empty()) return "a";
    const int at = r.Int(0, static_cast<int>(buffer.size()) - 1);
    const int n = r.Int(1, most);
    return buffer.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n));
}

TEST(BlockReplace, RandomBlocksAsLineByLine) {
    testing::RandomSjis r(26);
    const char* const kBetween[] = {"\r\n", "\n", "", "\r"};
    int replaced = 0;  // rounds where something was replaced: the test is no test without them
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::string> text(static_cast<std::size_t>(r.Int(0, 14)));
        const bool dense = r.Int(0, 2) != 0;
        for (auto& l : text) l = dense ? r.DenseLine(12) : r.Line(30);
        const std::string between = kBetween[r.Int(0, 3)];
        Laid laid(text, between);
        const std::string search = CutFrom(r, laid.buffer, 4);
        const std::string end = r.Int(0, 2) == 0 ? CutFrom(r, laid.buffer, 2) : "";
        const std::string replacement = r.Int(0, 3) == 0 ? "" : r.Line(r.Int(0, 1) ? 1 : 8);
        std::vector<char> targets(text.size());
        const int odds = r.Int(0, 3);  // none, some, most or every line
        for (auto& t : targets) t = r.Int(0, 2) < odds;

        std::vector<std::size_t> asked;
        auto target = [&](std::size_t i) {
            asked.push_back(i);
            return targets[i] != 0;
        };
        auto plain = [&](std::size_t i) { return targets[i] != 0; };
        const Replaced want = ReplaceRangeByLines(laid.lines, plain, search, end, replacement, {});
        const Replaced got = ReplaceInBlock(laid.lines, target, search, end, replacement);
        ASSERT_EQ(got.lines.ToStrings(), want.lines.ToStrings())
            << "round " << round << " search '" << search << "' end '" << end << "'";
        ASSERT_EQ(got.count, want.count) << "round " << round;
        replaced += got.count > 0;
        // Each line asked once, in order.
        std::vector<std::size_t> order(text.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        ASSERT_EQ(asked, order) << "round " << round;
        // The storage form picks the block path here and gives the same again.
        const Replaced viaStorage =
            ReplaceRange(laid.lines, plain, search, end, replacement, {laid.buffer});
        ASSERT_EQ(viaStorage.lines.ToStrings(), want.lines.ToStrings()) << "round " << round;
    }
    EXPECT_GT(replaced, 1000);
}

TEST(BlockReplace, EveryByteAMatch) {
    // Every byte a match and the replacement far longer.
    std::vector<std::string> text(300, std::string(50, 'a'));
    Laid laid(text, "\n");
    const std::string longer(40, 'z');
    const Replaced r = ReplaceInBlock(
        laid.lines, [](std::size_t) { return true; }, "a", "", longer);
    ASSERT_EQ(r.count, 300 * 50);
    for (const auto& l : r.lines.ToStrings()) ASSERT_EQ(l, std::string(50 * 40, 'z'));
}

}  // namespace
}  // namespace quillory::format
