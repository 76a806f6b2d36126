// glibc's iconv as an outside check of the EUC and JIS output on JIS X 0208 characters.
#include <iconv.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "convert/codes.h"
#include "convert/sjis.h"
#include "tests/convert/convert_fixture.h"

namespace quillory {
namespace {

using namespace quillory::testing;

// Converts the whole of `in`; false when iconv refuses any of it.
bool Iconv(const char* to, const char* from, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> buf(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buf.data();
    std::size_t dstLeft = buf.size();
    bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
              iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (ok) out.assign(buf.data(), static_cast<std::size_t>(dst - buf.data()));
    return ok;
}

// Every two-byte Shift-JIS character iconv knows as a JIS X 0208 character.
std::vector<std::string> Jis0208Characters() {
    std::vector<std::string> chars;
    for (int h = 0x21; h <= 0x7E; ++h) {
        for (int l = 0x21; l <= 0x7E; ++l) {
            const std::uint16_t c =
                sjis::SjisFromJis(static_cast<unsigned char>(h), static_cast<unsigned char>(l));
            const std::string s{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
            std::string euc;
            if (Iconv("EUC-JP", "SHIFT_JIS", s, euc) && euc.size() == 2) chars.push_back(s);
        }
    }
    return chars;
}

TEST(IconvOracle, EucOfEveryJis0208Character) {
    const auto chars = Jis0208Characters();
    ASSERT_GT(chars.size(), 6800u);  // JIS X 0208 holds 6879 characters
    for (const auto& s : chars) {
        std::string euc;
        ASSERT_TRUE(Iconv("EUC-JP", "SHIFT_JIS", s, euc));
        EXPECT_EQ(Hex(Convert(codes::SjisToEucLine, s)), Hex(euc)) << Hex(s);
        EXPECT_EQ(Hex(Convert(codes::EucToSjisLine, euc)), Hex(s)) << Hex(s);
    }
    // Half-width katakana through single shift 2.
    for (int b = 0xA1; b <= 0xDF; ++b) {
        const std::string s(1, static_cast<char>(b));
        std::string euc;
        ASSERT_TRUE(Iconv("EUC-JP", "SHIFT_JIS", s, euc));
        EXPECT_EQ(Hex(Convert(codes::SjisToEucLine, s)), Hex(euc));
    }
}

// Random lines of JIS X 0208 characters and ASCII letters, digits, spaces and punctuation
// (without \ and ~, which Shift-JIS and ISO-2022-JP read as yen and overline).
TEST(IconvOracle, Iso2022JpLines) {
    const auto chars = Jis0208Characters();
    const std::string ascii = "abcXYZ019 .,-!?()=";
    std::mt19937 rng(2022);
    for (int round = 0; round < 2000; ++round) {
        std::string line;
        for (int n = 1 + static_cast<int>(rng() % 30); n > 0; --n) {
            if (rng() % 3 == 0)
                line += ascii[rng() % ascii.size()];
            else
                line += chars[rng() % chars.size()];
        }
        std::string expected;
        ASSERT_TRUE(Iconv("ISO-2022-JP", "SHIFT_JIS", line, expected)) << Hex(line);
        codes::JisState state;
        std::string ours;
        codes::SjisToJisLine(line, ours, state, {codes::KanaMethod::Shift, 1});
        // iconv returns to ASCII at the end of its text; this program stays in kanji shift
        // at the end of a line, for the next target line.
        if (state.kanji) ours += "\x1b(B";
        ASSERT_EQ(Hex(ours), Hex(expected)) << Hex(line);

        codes::JisState back;
        EXPECT_EQ(Hex(Convert([&](std::string_view in,
                                  std::string& out) { codes::JisToSjisLine(in, out, back); },
                              expected)),
                  Hex(line));
    }
}

// Half-width katakana: iconv's ISO-2022-JP-3 writes them as ESC ( I, our escape method.
TEST(IconvOracle, Iso2022Jp3KanaAsEscapeMethod) {
    const auto chars = Jis0208Characters();
    const std::string ascii = "abcXYZ019 .,-!?()=";
    std::mt19937 rng(3);
    std::string probe;
    if (!Iconv("ISO-2022-JP-3", "SHIFT_JIS", "a", probe)) GTEST_SKIP() << "no ISO-2022-JP-3";
    for (int round = 0; round < 2000; ++round) {
        std::string line;
        for (int n = 1 + static_cast<int>(rng() % 30); n > 0; --n) {
            const int r = static_cast<int>(rng() % 3);
            if (r == 0)
                line += ascii[rng() % ascii.size()];
            else if (r == 1)
                line += static_cast<char>(0xA1 + rng() % 63);
            else
                line += chars[rng() % chars.size()];
        }
        std::string expected;
        ASSERT_TRUE(Iconv("ISO-2022-JP-3", "SHIFT_JIS", line, expected)) << Hex(line);
        codes::JisState state;
        std::string ours;
        codes::SjisToJisLine(line, ours, state, {codes::KanaMethod::Escape, 1});
        if (state.kanji || state.kana) ours += "\x1b(B";
        ASSERT_EQ(Hex(ours), Hex(expected)) << Hex(line);
    }
}

}  // namespace
}  // namespace quillory
