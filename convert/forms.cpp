#include "convert/forms.h"

#include <array>
#include <cstdint>

#include "convert/form_tables.h"
#include "convert/sjis.h"

namespace quillory::forms {

namespace {

// Every conversion here is one character-to-bytes map. An entry of 0 keeps the character;
// an entry below 0x100 is written as one byte, any other as two bytes (high byte first).
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kRows = 4;  // lead bytes 0x81-0x84 hold every character that changes

struct CharMap {
    std::array<std::uint16_t, 256> single{};
    std::array<std::uint16_t, kRows * 256> rows{};
    // Half-width kana followed by ﾞ or ﾟ become one voiced katakana first.
    bool compose = false;
};

template <class F>
CharMap BuildRows(F&& convert) {
    CharMap m;
    for (unsigned c = kFirstLead * 256; c < (kFirstLead + kRows) * 256; ++c) {
        const std::uint16_t v = convert(static_cast<std::uint16_t>(c));
        if (v != c) m.rows[c - kFirstLead * 256] = v;
    }
    return m;
}

template <class F>
void FillSingle(CharMap& m, F&& convert) {
    for (unsigned b = 0; b < 256; ++b) {
        if (sjis::IsLeadByte(static_cast<unsigned char>(b))) continue;
        const std::uint16_t v = convert(static_cast<std::uint16_t>(b));
        if (v != b) m.single[b] = v;
    }
}

CharMap BuildHalf(Width mode) {
    return BuildRows([mode](std::uint16_t c) -> std::uint16_t {
        switch (mode) {
            case Width::All:
                if (IsFullWidthKatakana(c) || IsHiragana(c)) {
                    std::uint16_t pair = HalfPairFromKatakana(c);
                    if (!pair) pair = HalfPairFromHiragana(c);
                    if (pair) return pair;
                }
                return HalfWidthForm(c);
            case Width::Kana:
                if (!IsFullWidthKatakana(c)) return c;
                if (const std::uint16_t pair = HalfPairFromKatakana(c)) return pair;
                return HalfWidthForm(c);
            case Width::Alphabet: {
                const std::uint16_t h = HalfWidthForm(c);
                return IsAsciiLetter(h) ? h : c;
            }
            case Width::Digits:
                return IsFullWidthDigit(c) ? static_cast<std::uint16_t>(c - 0x824F + 0x30) : c;
        }
        return c;
    });
}

CharMap BuildFull(Width mode) {
    CharMap m;
    FillSingle(m, [mode](std::uint16_t c) -> std::uint16_t {
        switch (mode) {
            case Width::All:
                return FullWidthForm(c);
            case Width::Kana:
                return sjis::IsHalfWidthKana(static_cast<unsigned char>(c)) ? FullWidthForm(c) : c;
            case Width::Alphabet:
                return IsAsciiLetter(c) ? FullWidthForm(c) : c;
            case Width::Digits:
                return IsAsciiDigit(c) ? FullWidthForm(c) : c;
        }
        return c;
    });
    m.compose = mode == Width::All || mode == Width::Kana;
    return m;
}

CharMap BuildCase(std::uint16_t (*change)(std::uint16_t)) {
    CharMap m = BuildRows(change);
    FillSingle(m, change);
    return m;
}

const CharMap& HalfMap(Width mode) {
    static const std::array<CharMap, 4> maps = {BuildHalf(Width::All), BuildHalf(Width::Alphabet),
                                                BuildHalf(Width::Digits), BuildHalf(Width::Kana)};
    return maps[static_cast<unsigned>(mode) & 3];
}

const CharMap& FullMap(Width mode) {
    static const std::array<CharMap, 4> maps = {BuildFull(Width::All), BuildFull(Width::Alphabet),
                                                BuildFull(Width::Digits), BuildFull(Width::Kana)};
    return maps[static_cast<unsigned>(mode) & 3];
}

inline char* Put(char* p, std::uint16_t v) {
    if (v >= 0x100) *p++ = static_cast<char>(v >> 8);
    *p++ = static_cast<char>(v);
    return p;
}

void Convert(std::string_view in, std::string& out, const CharMap& m) {
    const std::size_t base = out.size();
    // No character grows beyond two bytes, so twice the input always suffices.
    out.resize(base + 2 * in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    char* const begin = out.data() + base;
    char* p = begin;
    std::size_t i = 0;
    while (i < n) {
        const unsigned b = s[i];
        if (sjis::IsLeadByte(static_cast<unsigned char>(b))) {
            if (i + 1 >= n) break;  // a lone lead byte forms no character
            const unsigned t = s[i + 1];
            const unsigned row = b - kFirstLead;
            const std::uint16_t v = row < kRows ? m.rows[row * 256 + t] : 0;
            if (v) {
                p = Put(p, v);
            } else {
                p[0] = static_cast<char>(b);
                p[1] = static_cast<char>(t);
                p += 2;
            }
            i += 2;
            continue;
        }
        if (m.compose && i + 1 < n && (s[i + 1] == 0xDE || s[i + 1] == 0xDF)) {
            if (const std::uint16_t k =
                    KatakanaFromHalfPair(static_cast<unsigned char>(b), s[i + 1])) {
                p = Put(p, k);
                i += 2;
                continue;
            }
        }
        const std::uint16_t v = m.single[b];
        p = v ? Put(p, v) : (*p = static_cast<char>(b), p + 1);
        ++i;
    }
    out.resize(base + static_cast<std::size_t>(p - begin));
}

template <unsigned char First, unsigned char Last>
bool FlipAsciiCase(char* data, std::size_t size) {
    auto* s = reinterpret_cast<unsigned char*>(data);
    bool changed = false;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char b = s[i];
        if (sjis::IsLeadByte(b)) {
            i += 2;  // also past the end for a lone lead byte, which stays
            continue;
        }
        if (b >= First && b <= Last) {
            s[i] = static_cast<unsigned char>(b ^ 0x20);
            changed = true;
        }
        ++i;
    }
    return changed;
}

}  // namespace

void ToHalfWidth(std::string_view in, std::string& out, Width mode) {
    Convert(in, out, HalfMap(mode));
}

void ToFullWidth(std::string_view in, std::string& out, Width mode) {
    Convert(in, out, FullMap(mode));
}

void UpperWide(std::string_view in, std::string& out) {
    static const CharMap map = BuildCase(&UpperCase);
    Convert(in, out, map);
}

void LowerWide(std::string_view in, std::string& out) {
    static const CharMap map = BuildCase(&LowerCase);
    Convert(in, out, map);
}

void HiraganaToKatakana(std::string_view in, std::string& out) {
    static const CharMap map = BuildRows([](std::uint16_t c) { return KatakanaFromHiragana(c); });
    Convert(in, out, map);
}

void KatakanaToHiragana(std::string_view in, std::string& out) {
    static const CharMap map = BuildRows([](std::uint16_t c) { return HiraganaFromKatakana(c); });
    Convert(in, out, map);
}

bool UpperAsciiInPlace(char* data, std::size_t size) {
    return FlipAsciiCase<'a', 'z'>(data, size);
}

bool LowerAsciiInPlace(char* data, std::size_t size) {
    return FlipAsciiCase<'A', 'Z'>(data, size);
}

}  // namespace quillory::forms
