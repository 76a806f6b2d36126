#include "convert/forms.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/form_tables.h"
#include "convert/sjis.h"

namespace quillory::forms {

namespace {

// Every conversion here is one character-to-bytes map, first described sparsely (an entry
// of 0 keeps the character; below 0x100 one byte is written, else two, high byte first) and
// then compiled into the tables the conversion loop reads.
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kRows = 4;  // lead bytes 0x81-0x84 hold every character that changes

struct Spec {
    std::array<std::uint16_t, 256> single{};
    std::array<std::uint16_t, kRows * 256> rows{};
    // Half-width kana followed by ﾞ or ﾟ become one voiced katakana first.
    bool compose = false;
};

// The loop looks up each byte's info, then the output word of the character in one of six
// rows: one-byte characters (by the byte), the lead bytes 0x81-0x84 (by the second byte),
// and every other lead byte (a copy).
//   info:  bits 0-1 input length, bit 2 compose candidate, bits 8-15 a byte to OR into the
//          output (the lead byte of a copied pair), bits 16+ the row's first index.
//   word:  bits 0-15 the output bytes in memory order, bits 16-17 the output length.
constexpr unsigned kCopyRow = kRows + 1;
constexpr std::uint32_t kCompose = 4;

struct CharMap {
    std::array<std::uint32_t, 256> info{};
    std::array<std::uint32_t, (kCopyRow + 1) * 256> word{};
    bool compose = false;
};

constexpr std::uint32_t Word(std::uint16_t v) {
    return v < 0x100 ? (v | 1u << 16) : ((v >> 8) | (v & 0xFFu) << 8 | 2u << 16);
}

CharMap Compile(const Spec& spec) {
    CharMap m;
    m.compose = spec.compose;
    for (unsigned b = 0; b < 256; ++b) {
        const auto ub = static_cast<unsigned char>(b);
        if (!sjis::IsLeadByte(ub)) {
            m.info[b] = 1 | (spec.compose && sjis::IsHalfWidthKana(ub) ? kCompose : 0);
            m.word[b] = Word(spec.single[b] ? spec.single[b] : static_cast<std::uint16_t>(b));
        } else if (b >= kFirstLead && b < kFirstLead + kRows) {
            const unsigned row = 1 + b - kFirstLead;
            m.info[b] = 2 | row * 256 << 16;
            for (unsigned t = 0; t < 256; ++t) {
                const std::uint16_t v = spec.rows[(b - kFirstLead) * 256 + t];
                m.word[row * 256 + t] = Word(v ? v : static_cast<std::uint16_t>(b << 8 | t));
            }
        } else {
            m.info[b] = 2 | b << 8 | kCopyRow * 256 << 16;
        }
    }
    for (unsigned t = 0; t < 256; ++t) m.word[kCopyRow * 256 + t] = t << 8 | 2u << 16;
    return m;
}

template <class F>
Spec BuildRows(F&& convert) {
    Spec m;
    for (unsigned c = kFirstLead * 256; c < (kFirstLead + kRows) * 256; ++c) {
        const std::uint16_t v = convert(static_cast<std::uint16_t>(c));
        if (v != c) m.rows[c - kFirstLead * 256] = v;
    }
    return m;
}

template <class F>
void FillSingle(Spec& m, F&& convert) {
    for (unsigned b = 0; b < 256; ++b) {
        if (sjis::IsLeadByte(static_cast<unsigned char>(b))) continue;
        const std::uint16_t v = convert(static_cast<std::uint16_t>(b));
        if (v != b) m.single[b] = v;
    }
}

CharMap BuildHalf(Width mode) {
    return Compile(BuildRows([mode](std::uint16_t c) -> std::uint16_t {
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
    }));
}

CharMap BuildFull(Width mode) {
    Spec m;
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
    return Compile(m);
}

CharMap BuildCase(std::uint16_t (*change)(std::uint16_t)) {
    Spec m = BuildRows(change);
    FillSingle(m, change);
    return Compile(m);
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

inline void Store2(char* p, std::uint32_t word) {
    p[0] = static_cast<char>(word);
    p[1] = static_cast<char>(word >> 8);
}

constexpr bool IsLead(unsigned char b) {
    // 0x81-0x9F and 0xE0-0xFC are the one run 0xA1-0xDC once bit 5 is flipped.
    return static_cast<unsigned char>((b ^ 0x20) - 0xA1) < 0x3C;
}
static_assert([] {
    for (unsigned b = 0; b < 256; ++b)
        if (IsLead(static_cast<unsigned char>(b)) !=
            sjis::IsLeadByte(static_cast<unsigned char>(b)))
            return false;
    return true;
}());

// Bit k set when p[k] is a lead byte, for k < len <= 64.
inline std::uint64_t LeadMask(const unsigned char* p, std::size_t len) {
    std::uint64_t mask = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    const auto mask16 = [](const unsigned char* q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i x = _mm_sub_epi8(_mm_xor_si128(v, _mm_set1_epi8(0x20)),
                                       _mm_set1_epi8(static_cast<char>(0xA1)));
        const __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x3B)), x);
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(in)));
    };
    for (; k + 16 <= len; k += 16) mask |= mask16(p + k) << k;
    if (k < len) {
        // Never read past the line: the rest goes through a zeroed copy (0 is no lead byte).
        alignas(16) unsigned char rest[16] = {};
        std::memcpy(rest, p + k, len - k);
        mask |= mask16(rest) << k;
    }
#else
    for (; k < len; ++k) mask |= static_cast<std::uint64_t>(IsLead(p[k])) << k;
#endif
    return mask;
}

// Writes the character at s[i], whose next byte exists; `lead` tells whether s[i] is a lead
// byte. Returns the character's length.
inline std::size_t Step(const CharMap& m, const unsigned char* s, std::size_t i, unsigned lead,
                        char*& p) {
    const std::uint32_t info = m.info[s[i]];
    if (info & kCompose) {
        const unsigned char mark = s[i + 1];
        if (mark == 0xDE || mark == 0xDF) {
            if (const std::uint16_t k = KatakanaFromHalfPair(s[i], mark)) {
                Store2(p, Word(k));
                p += 2;
                return 2;
            }
        }
    }
    const std::uint32_t word = m.word[(info >> 16) + s[i + lead]] | (info >> 8 & 0xFF);
    Store2(p, word);
    p += word >> 16;
    return 1 + lead;
}

void Convert(std::string_view in, std::string& out, const CharMap& m) {
    const std::size_t n = in.size();
    if (n == 0) return;
    const std::size_t base = out.size();
    // No character grows beyond two bytes, and every step stores two bytes at most that far
    // ahead, so twice the input always suffices.
    out.resize(base + 2 * n);
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    char* const begin = out.data() + base;
    char* p = begin;
    std::size_t i = 0;
    // Characters starting before the last byte, in blocks of 64 bytes: the lead-byte flags of a
    // block are taken first, all at once, so that finding where each character starts does not
    // wait on loading the byte before it.
    while (i + 1 < n) {
        const std::size_t len = std::min<std::size_t>(64, n - 1 - i);
        const std::uint64_t leads = LeadMask(s + i, len);
        std::size_t j = 0;
        while (j < len) j += Step(m, s, i + j, static_cast<unsigned>(leads >> j) & 1, p);
        i += j;  // one past the block when its last character is a pair
    }
    // The last byte alone: a one-byte character, or a lead byte that forms none.
    if (i < n && !IsLead(s[i])) {
        const std::uint32_t word = m.word[s[i]];
        Store2(p, word);
        p += word >> 16;
    }
    out.resize(base + static_cast<std::size_t>(p - begin));
}

// The ASCII case change: each byte is mapped through a 256-entry table, lead bytes to
// themselves, and the byte after a lead byte is stepped over.
struct CaseTable {
    std::array<unsigned char, 256> map{};
    std::array<unsigned char, 256> step{};
};

CaseTable BuildCaseTable(unsigned char first, unsigned char last) {
    CaseTable t;
    for (unsigned b = 0; b < 256; ++b) {
        const auto ub = static_cast<unsigned char>(b);
        t.map[b] = ub >= first && ub <= last ? static_cast<unsigned char>(ub ^ 0x20) : ub;
        t.step[b] = sjis::IsLeadByte(ub) ? 2 : 1;
    }
    return t;
}

bool ChangeCase(const CaseTable& t, char* data, std::size_t size) {
    auto* s = reinterpret_cast<unsigned char*>(data);
    unsigned diff = 0;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char b = s[i];
        const unsigned char c = t.map[b];
        diff |= b ^ c;
        s[i] = c;
        i += t.step[b];  // also past the end for a lone lead byte, which stays
    }
    return diff != 0;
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
    static const CharMap map =
        Compile(BuildRows([](std::uint16_t c) { return KatakanaFromHiragana(c); }));
    Convert(in, out, map);
}

void KatakanaToHiragana(std::string_view in, std::string& out) {
    static const CharMap map =
        Compile(BuildRows([](std::uint16_t c) { return HiraganaFromKatakana(c); }));
    Convert(in, out, map);
}

bool UpperAsciiInPlace(char* data, std::size_t size) {
    static const CaseTable table = BuildCaseTable('a', 'z');
    return ChangeCase(table, data, size);
}

bool LowerAsciiInPlace(char* data, std::size_t size) {
    static const CaseTable table = BuildCaseTable('A', 'Z');
    return ChangeCase(table, data, size);
}

}  // namespace quillory::forms
