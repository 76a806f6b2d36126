#include "convert/forms.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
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

// First bytes of the characters a conversion may change, as at most three byte ranges (a
// superset is harmless: such a character just goes through the table).
struct ByteRanges {
    unsigned count = 0;
    std::array<unsigned char, 3> lo{}, hi{};
};

struct CharMap {
    std::array<std::uint32_t, 256> info{};
    std::array<std::uint32_t, (kCopyRow + 1) * 256> word{};
    ByteRanges triggers;
};

ByteRanges RangesOf(const std::array<bool, 256>& in) {
    std::vector<std::pair<unsigned, unsigned>> runs;
    for (unsigned b = 0; b < 256; ++b) {
        if (!in[b]) continue;
        if (!runs.empty() && runs.back().second + 1 == b)
            runs.back().second = b;
        else
            runs.emplace_back(b, b);
    }
    while (runs.size() > 3) {  // close the narrowest gap
        std::size_t best = 0;
        for (std::size_t k = 1; k + 1 < runs.size(); ++k)
            if (runs[k + 1].first - runs[k].second < runs[best + 1].first - runs[best].second)
                best = k;
        runs[best].second = runs[best + 1].second;
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    ByteRanges r;
    for (const auto& [lo, hi] : runs) {
        r.lo[r.count] = static_cast<unsigned char>(lo);
        r.hi[r.count] = static_cast<unsigned char>(hi);
        ++r.count;
    }
    return r;
}

constexpr std::uint32_t Word(std::uint16_t v) {
    return v < 0x100 ? (v | 1u << 16) : ((v >> 8) | (v & 0xFFu) << 8 | 2u << 16);
}

CharMap Compile(const Spec& spec) {
    CharMap m;
    std::array<bool, 256> changes{};
    for (unsigned b = 0; b < 256; ++b) {
        const auto ub = static_cast<unsigned char>(b);
        if (!sjis::IsLeadByte(ub)) {
            m.info[b] = 1 | (spec.compose && sjis::IsHalfWidthKana(ub) ? kCompose : 0);
            m.word[b] = Word(spec.single[b] ? spec.single[b] : static_cast<std::uint16_t>(b));
            changes[b] = spec.single[b] != 0 || (m.info[b] & kCompose);
        } else if (b >= kFirstLead && b < kFirstLead + kRows) {
            const unsigned row = 1 + b - kFirstLead;
            m.info[b] = 2 | row * 256 << 16;
            for (unsigned t = 0; t < 256; ++t) {
                const std::uint16_t v = spec.rows[(b - kFirstLead) * 256 + t];
                m.word[row * 256 + t] = Word(v ? v : static_cast<std::uint16_t>(b << 8 | t));
                changes[b] = changes[b] || v != 0;
            }
        } else {
            m.info[b] = 2 | b << 8 | kCopyRow * 256 << 16;
        }
    }
    for (unsigned t = 0; t < 256; ++t) m.word[kCopyRow * 256 + t] = t << 8 | 2u << 16;
    m.triggers = RangesOf(changes);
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

// The byte masks of a block of up to 64 bytes: which bytes are lead bytes and which lie in
// the trigger ranges. Never reads past the block: a short rest goes through a zeroed copy
// (0 is no lead byte and no trigger).
struct BlockMasks {
    std::uint64_t leads = 0;
    std::uint64_t triggers = 0;
};

#if defined(__SSE2__)
inline __m128i InRange(__m128i v, unsigned char lo, unsigned char hi) {
    const __m128i x = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(hi - lo))), x);
}

inline void Masks16(const unsigned char* q, const ByteRanges& r, unsigned shift, BlockMasks& out) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // 0x81-0x9F and 0xE0-0xFC are the one run 0xA1-0xDC once bit 5 is flipped.
    const __m128i lead = InRange(_mm_xor_si128(v, _mm_set1_epi8(0x20)), 0xA1, 0xDC);
    __m128i trig = _mm_setzero_si128();
    for (unsigned k = 0; k < r.count; ++k) trig = _mm_or_si128(trig, InRange(v, r.lo[k], r.hi[k]));
    out.leads |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(lead))) << shift;
    out.triggers |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(trig))) << shift;
}
#endif

inline BlockMasks Masks(const unsigned char* p, std::size_t len, const ByteRanges& r) {
    BlockMasks m;
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= len; k += 16) Masks16(p + k, r, static_cast<unsigned>(k), m);
    if (k < len) {
        alignas(16) unsigned char rest[16] = {};
        std::memcpy(rest, p + k, len - k);
        Masks16(rest, r, static_cast<unsigned>(k), m);
    }
#else
    for (; k < len; ++k) {
        m.leads |= std::uint64_t(sjis::IsLeadByte(p[k])) << k;
        bool t = false;
        for (unsigned j = 0; j < r.count; ++j) t = t || (p[k] >= r.lo[j] && p[k] <= r.hi[j]);
        m.triggers |= std::uint64_t(t) << k;
    }
#endif
    return m;
}

// Which lead bytes of a block start a character, the block's first byte being a start. A
// byte after a non-lead byte always starts a character, so every run of lead bytes begins
// with a character and holds one at every second byte from there; the run parity comes from
// a carry rippling through each run that begins at an even position.
inline std::uint64_t LeadStarts(std::uint64_t leads) {
    constexpr std::uint64_t kEven = 0x5555555555555555ull;
    const std::uint64_t runStarts = leads & ~(leads << 1);
    const std::uint64_t evenRuns = leads & ~(leads + (runStarts & kEven));
    return (evenRuns & kEven) | (leads & ~evenRuns & ~kEven);
}

inline int LowestBit(std::uint64_t x) {
    return __builtin_ctzll(x);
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

// Blocks of 64 bytes: the bytes of characters the conversion leaves alone are copied as
// runs, and only characters whose first byte is a trigger go through the table.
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
    std::size_t i = 0;  // always the start of a character
    while (i < n) {
        const std::size_t len = std::min<std::size_t>(64, n - i);
        const BlockMasks bm = Masks(s + i, len, m.triggers);
        const std::uint64_t leadStarts = LeadStarts(bm.leads);
        std::uint64_t todo = bm.triggers & ~(leadStarts << 1);
        std::size_t end = i + len;  // bytes up to here are written by this block
        std::size_t next = end;     // where the next block starts
        if (leadStarts >> (len - 1) & 1) {
            // The last character of the block is a pair reaching into the next block, or a
            // lead byte that ends the line and forms no character.
            if (end < n) {
                next = ++end;
            } else {
                --end;
                todo &= ~(std::uint64_t{1} << (len - 1));
            }
        }
        std::size_t from = i;  // bytes [from, k) are copied unchanged
        while (todo) {
            const std::size_t k = i + static_cast<std::size_t>(LowestBit(todo));
            std::memcpy(p, s + from, k - from);
            p += k - from;
            const unsigned lead = static_cast<unsigned>(bm.leads >> (k - i)) & 1;
            if (k + 1 < n) {
                from = k + Step(m, s, k, lead, p);
            } else {  // the last byte of the line, a one-byte character
                const std::uint32_t word = m.word[s[k]];
                Store2(p, word);
                p += word >> 16;
                from = k + 1;
            }
            todo &= from - i >= 64 ? 0 : ~std::uint64_t{0} << (from - i);
        }
        if (from > end) end = next = from;  // a voiced pair took the next block's first byte
        std::memcpy(p, s + from, end - from);
        p += end - from;
        i = next;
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
