// Seeded random Shift-JIS text for the property tests.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "convert/sjis.h"

namespace quillory::testing {

class RandomSjis {
  public:
    explicit RandomSjis(std::uint32_t seed) : rng_(seed) {}

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // One well-formed character: ASCII, half-width kana or any lead byte with any trail byte,
    // with blanks and the bytes 0x81 and 0x40 over-represented.
    std::string Char() {
        switch (Int(0, 9)) {
            case 0:
                return " ";
            case 1:
                return "\x81\x40";  // full-width space
            case 2:
                return "@";
            case 3:
                return std::string(1, static_cast<char>(Int(0xA1, 0xDF)));
            case 4:
            case 5:
                return std::string(1, static_cast<char>(Int(0x21, 0x7E)));
            default: {
                const int lead = Int(0, 1) ? Int(0x81, 0x9F) : Int(0xE0, 0xFC);
                int trail = Int(0x40, 0xFB);
                if (trail >= 0x7F) ++trail;  // 0x7F is no trail byte
                if (Int(0, 4) == 0) trail = 0x81;
                return {static_cast<char>(lead), static_cast<char>(trail)};
            }
        }
    }

    std::string Line(int maxChars) {
        std::string s;
        const int n = Int(0, maxChars);
        for (int i = 0; i < n; ++i) s += Char();
        return s;
    }

    // A line over a small alphabet, so that searches hit often and across character edges.
    std::string DenseLine(int maxChars) {
        static const char* const kAlphabet[] = {"a",        "@",        "\x81\x40", "\x83\x81",
                                                "\x81\x81", "\x83\x40", "\xb1",     " "};
        std::string s;
        const int n = Int(0, maxChars);
        for (int i = 0; i < n; ++i) s += kAlphabet[Int(0, 7)];
        return s;
    }

    std::mt19937& Engine() { return rng_; }

  private:
    std::mt19937 rng_;
};

// A two-byte character from the JIS X 0208 rows and cells (0x21-0x7E each, also where the
// standard holds no character), drawn with two calls of `rng`.
inline std::string JisX0208Char(std::mt19937& rng) {
    const std::uint16_t c = sjis::SjisFromJis(static_cast<unsigned char>(0x21 + rng() % 94),
                                              static_cast<unsigned char>(0x21 + rng() % 94));
    return {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
}

// The starts of the characters of `line` (a lead byte takes the byte after it).
inline std::vector<bool> CharStarts(const std::string& line) {
    std::vector<bool> starts(line.size() + 1, false);
    std::size_t i = 0;
    while (i < line.size()) {
        starts[i] = true;
        const auto b = static_cast<unsigned char>(line[i]);
        i += ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
    }
    if (i == line.size()) starts[i] = true;
    return starts;
}

}  // namespace quillory::testing
