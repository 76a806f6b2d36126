#include "convert/forms.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "convert/form_tables.h"
#include "convert/simd.h"
#include "convert/sjis.h"

namespace quillory::forms {

namespace {

// Every conversion here is one character-to-bytes map, first described sparsely (an entry
// of 0 keeps the character; below 0x100 one byte is written, else two, high byte first) and
// then compiled into the tables the conversion loop reads.
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kRows = 4;  // lead bytes 0x81-0x84 hold every character that changes

struct MapRule {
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

// Where a character the conversion may change can start: one-byte characters in at most
// three byte ranges, and pairs of the rows 0x81-0x84 with the second byte in a range. A
// superset is harmless: such a character just goes through the table.
struct ByteRanges {
    unsigned count = 0;
    std::array<unsigned char, 3> lo{}, hi{};
};

struct PairTriggers {
    unsigned count = 0;
    std::array<unsigned char, kRows> lead{}, lo{}, hi{};
};

struct CharMap {
    std::array<std::uint32_t, 256> info{};
    std::array<std::uint32_t, (kCopyRow + 1) * 256> word{};
    ByteRanges singles;
    PairTriggers pairs;
    bool compose = false;
    // Every character keeps its length: the line is copied whole and changed characters are
    // written over their own bytes.
    bool sameLength = true;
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

CharMap Compile(const MapRule& rule) {
    CharMap m;
    m.compose = rule.compose;
    std::array<bool, 256> changes{};
    for (unsigned b = 0; b < 256; ++b) {
        const auto ub = static_cast<unsigned char>(b);
        if (!sjis::IsLeadByte(ub)) {
            m.info[b] = 1 | (rule.compose && sjis::IsHalfWidthKana(ub) ? kCompose : 0);
            m.word[b] = Word(rule.single[b] ? rule.single[b] : static_cast<std::uint16_t>(b));
            changes[b] = rule.single[b] != 0 || (m.info[b] & kCompose);
            if (rule.single[b] >= 0x100 || (m.info[b] & kCompose)) m.sameLength = false;
        } else if (b >= kFirstLead && b < kFirstLead + kRows) {
            const unsigned row = 1 + b - kFirstLead;
            m.info[b] = 2 | row * 256 << 16;
            unsigned lo = 256, hi = 0;
            for (unsigned t = 0; t < 256; ++t) {
                const std::uint16_t v = rule.rows[(b - kFirstLead) * 256 + t];
                m.word[row * 256 + t] = Word(v ? v : static_cast<std::uint16_t>(b << 8 | t));
                if (v && v < 0x100) m.sameLength = false;
                if (v) {
                    lo = std::min(lo, t);
                    hi = std::max(hi, t);
                }
            }
            if (lo <= hi) {
                const unsigned k = m.pairs.count++;
                m.pairs.lead[k] = ub;
                m.pairs.lo[k] = static_cast<unsigned char>(lo);
                m.pairs.hi[k] = static_cast<unsigned char>(hi);
            }
        } else {
            m.info[b] = 2 | b << 8 | kCopyRow * 256 << 16;
        }
    }
    for (unsigned t = 0; t < 256; ++t) m.word[kCopyRow * 256 + t] = t << 8 | 2u << 16;
    m.singles = RangesOf(changes);
    return m;
}

template <class F>
MapRule BuildRows(F&& convert) {
    MapRule m;
    for (unsigned c = kFirstLead * 256; c < (kFirstLead + kRows) * 256; ++c) {
        const std::uint16_t v = convert(static_cast<std::uint16_t>(c));
        if (v != c) m.rows[c - kFirstLead * 256] = v;
    }
    return m;
}

template <class F>
void FillSingle(MapRule& m, F&& convert) {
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
    MapRule m;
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
    MapRule m = BuildRows(change);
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

// Stores the two output bytes of a word (the second one is overwritten later when the
// output is one byte long).
inline void Store2(char* p, std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        const auto bytes = static_cast<std::uint16_t>(word);
        std::memcpy(p, &bytes, 2);
    } else {
        p[0] = static_cast<char>(word);
        p[1] = static_cast<char>(word >> 8);
    }
}

// The vector lead-byte test below relies on this: 0x81-0x9F and 0xE0-0xFC are the one run
// 0xA1-0xDC once bit 5 is flipped.
constexpr bool IsLeadFlipped(unsigned char b) {
    return static_cast<unsigned char>((b ^ 0x20) - 0xA1) < 0x3C;
}
static_assert([] {
    for (unsigned b = 0; b < 256; ++b)
        if (IsLeadFlipped(static_cast<unsigned char>(b)) !=
            sjis::IsLeadByte(static_cast<unsigned char>(b)))
            return false;
    return true;
}());

// The byte masks of a block of up to 64 bytes: which bytes are lead bytes and which may start
// a character the conversion changes. A pair test looks at the byte after the block too.
// Nothing is read past the line: a short rest goes through a zeroed copy (0 is no lead byte
// and no trigger).
struct BlockMasks {
    std::uint64_t leads = 0;
    std::uint64_t triggers = 0;
};

inline bool InRangeScalar(unsigned char b, unsigned char lo, unsigned char hi) {
    return b >= lo && b <= hi;
}

#if QUILLORY_SSE2
inline __m128i InRange(__m128i v, unsigned char lo, unsigned char hi) {
    const __m128i x = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(hi - lo))), x);
}

// Lead and trigger masks of the 16 bytes v, with next holding the byte after each.
struct Masks16 {
    unsigned leads, triggers;
};

[[gnu::always_inline]] inline Masks16 Masks16Of(__m128i v, __m128i next, const CharMap& m) {
    // 0x81-0x9F and 0xE0-0xFC are the one run 0xA1-0xDC once bit 5 is flipped.
    const __m128i lead = InRange(_mm_xor_si128(v, _mm_set1_epi8(0x20)), 0xA1, 0xDC);
    __m128i trig = _mm_setzero_si128();
    for (unsigned k = 0; k < m.singles.count; ++k)
        trig = _mm_or_si128(trig, InRange(v, m.singles.lo[k], m.singles.hi[k]));
    for (unsigned k = 0; k < m.pairs.count; ++k) {
        const __m128i first = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(m.pairs.lead[k])));
        trig =
            _mm_or_si128(trig, _mm_and_si128(first, InRange(next, m.pairs.lo[k], m.pairs.hi[k])));
    }
    return {static_cast<unsigned>(_mm_movemask_epi8(lead)),
            static_cast<unsigned>(_mm_movemask_epi8(trig))};
}

inline __m128i Load16(const unsigned char* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}
#endif

// Masks of p[0, len), len <= 64, where p[0, avail) may be read (avail >= len): the plain form,
// and the one with SSE2 when simd::Enabled().
inline BlockMasks MasksPlain(const unsigned char* p, std::size_t len, std::size_t avail,
                             const CharMap& m) {
    BlockMasks bm;
    for (std::size_t k = 0; k < len; ++k) {
        const unsigned char b = p[k];
        const unsigned char t = k + 1 < avail ? p[k + 1] : 0;
        bool trig = false;
        for (unsigned j = 0; j < m.singles.count; ++j)
            trig = trig || InRangeScalar(b, m.singles.lo[j], m.singles.hi[j]);
        for (unsigned j = 0; j < m.pairs.count; ++j)
            trig = trig || (b == m.pairs.lead[j] && InRangeScalar(t, m.pairs.lo[j], m.pairs.hi[j]));
        bm.leads |= std::uint64_t(sjis::IsLeadByte(b)) << k;
        bm.triggers |= std::uint64_t(trig) << k;
    }
    return bm;
}

[[gnu::always_inline]] inline BlockMasks Masks(const unsigned char* p, std::size_t len,
                                               std::size_t avail, const CharMap& m) {
    if (!simd::Enabled()) return MasksPlain(p, len, avail, m);
    BlockMasks bm;
#if QUILLORY_SSE2
    std::size_t k = 0;
    const auto add = [&bm](Masks16 m16, std::size_t at) {
        bm.leads |= std::uint64_t{m16.leads} << at;
        bm.triggers |= std::uint64_t{m16.triggers} << at;
    };
    for (; k < len && k + 17 <= avail; k += 16)
        add(Masks16Of(Load16(p + k), Load16(p + k + 1), m), k);
    if (k < len) {
        // The line's last bytes (here len == avail): the 16 bytes that end the line, shifted
        // down to the ones not yet done; nothing follows the last byte.
        const std::size_t rest = avail - k;
        if (avail >= 16) {
            const __m128i v = Load16(p + avail - 16);
            Masks16 m16 = Masks16Of(v, _mm_srli_si128(v, 1), m);
            m16.leads >>= 16 - rest;
            m16.triggers >>= 16 - rest;
            add(m16, k);
        } else {
            alignas(16) unsigned char copy[16] = {};
            std::memcpy(copy, p + k, rest);
            add(Masks16Of(Load16(copy), _mm_srli_si128(Load16(copy), 1), m), k);
        }
    }
#endif
    return bm;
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

// Bit count without a library call (the baseline x86-64 target has no POPCNT).
inline int CountBits(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

inline int LowestBit(std::uint64_t x) {
    return __builtin_ctzll(x);
}

// Writes the character at s[i], whose next byte exists; `lead` tells whether s[i] is a lead
// byte. Returns the character's length.
template <bool Compose>
inline std::size_t Step(const CharMap& m, const unsigned char* s, std::size_t i, unsigned lead,
                        char*& p) {
    const std::uint32_t info = m.info[s[i]];
    if (Compose && (info & kCompose)) {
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

// Writes the character at s[k], the line's last byte, a one-byte character.
inline void LastByte(const CharMap& m, unsigned char b, char*& p) {
    const std::uint32_t word = m.word[b];
    Store2(p, word);
    p += word >> 16;
}

// Copies count bytes from src without reading past src[0, count), for runs at most a block
// long near the end of a line.
[[gnu::noinline]] void CopyRunTail(char* p, const unsigned char* src, std::size_t count) {
#if QUILLORY_SSE2
    if (count >= 16 && simd::Enabled()) {
        // Sixteen at a time, the last sixteen overlapping the ones before.
        for (std::size_t j = 0; j + 16 < count; j += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + j), Load16(src + j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + count - 16), Load16(src + count - 16));
        return;
    }
#endif
    const auto copy = [&](auto word) {
        constexpr std::size_t w = sizeof word;
        for (std::size_t j = 0; j + w < count; j += w) {
            std::memcpy(&word, src + j, w);
            std::memcpy(p + j, &word, w);
        }
        std::memcpy(&word, src + count - w, w);
        std::memcpy(p + count - w, &word, w);
    };
    if (count >= 8)
        copy(std::uint64_t{});
    else if (count >= 4)
        copy(std::uint32_t{});
    else if (count >= 2)
        copy(std::uint16_t{});
    else if (count == 1)
        *p = static_cast<char>(*src);
}

// Copies count bytes from src, where src[0, avail) may be read and p has 16 bytes of room.
[[gnu::always_inline]] inline void CopyRun(char*& p, const unsigned char* src, std::size_t count,
                                           std::size_t avail) {
#if QUILLORY_SSE2
    if (count <= 16 && avail >= 16 && simd::Enabled()) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Load16(src));
        p += count;
        return;
    }
#else
    (void)avail;
#endif
    CopyRunTail(p, src, count);
    p += count;
}

// Blocks of 64 bytes: where few characters may change, the bytes between them are copied as
// runs; where many may, the block's characters are walked one by one.
template <bool Compose>
void ConvertBlocks(std::string_view in, std::string& out, const CharMap& m) {
    const std::size_t n = in.size();
    if (n == 0) return;
    const std::size_t base = out.size();
    // No character grows beyond two bytes, so twice the input suffices; 16 more bytes let runs
    // be copied sixteen bytes at a time.
    out.resize(base + 2 * n + 16);
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    char* const begin = out.data() + base;
    char* p = begin;
    std::size_t i = 0;  // always the start of a character
    while (i < n) {
        const std::size_t len = std::min<std::size_t>(64, n - i);
        const BlockMasks bm = Masks(s + i, len, n - i, m);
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
        std::size_t from = i;  // bytes [from, end) are still to be written
        const int chars = static_cast<int>(len) - CountBits(leadStarts);
        if (CountBits(todo) * 2 > chars) {
            // Every character of the block, taken from the mask of character starts.
            std::uint64_t starts = ~(leadStarts << 1) &
                                   (len == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << len) - 1);
            const std::uint64_t last = std::uint64_t{1} << (len - 1);
            if (end < i + len) starts &= ~last;  // the lone lead byte
            // A one-byte character at the end of the line has no byte after it to look at.
            const bool lastSingle = i + len == n && (starts & last) && !(bm.leads & last);
            if (lastSingle) starts &= ~last;
            while (starts) {
                const std::size_t k = i + static_cast<std::size_t>(LowestBit(starts));
                starts &= starts - 1;
                const unsigned lead = static_cast<unsigned>(bm.leads >> (k - i)) & 1;
                if constexpr (Compose) {
                    const std::size_t used = Step<Compose>(m, s, k, lead, p);
                    if (used > 1 + lead) starts &= starts - 1;  // the mark it took
                    from = k + used;
                } else {
                    Step<Compose>(m, s, k, lead, p);
                }
            }
            if constexpr (!Compose) from = lastSingle ? n - 1 : end;
            if (lastSingle && from == n - 1) {
                LastByte(m, s[n - 1], p);
                from = n;
            }
        } else {
            while (todo) {
                const std::size_t k = i + static_cast<std::size_t>(LowestBit(todo));
                CopyRun(p, s + from, k - from, n - from);
                const unsigned lead = static_cast<unsigned>(bm.leads >> (k - i)) & 1;
                if (k + 1 < n) {
                    from = k + Step<Compose>(m, s, k, lead, p);
                } else {
                    LastByte(m, s[k], p);
                    from = k + 1;
                }
                todo &= from - i >= 64 ? 0 : ~std::uint64_t{0} << (from - i);
            }
        }
        if (from > end) {
            end = next = from;  // a voiced pair took the next block's first byte
        }
        CopyRun(p, s + from, end - from, n - from);
        i = next;
    }
    out.resize(base + static_cast<std::size_t>(p - begin));
}

// The whole map as one table from the two bytes at a character start (first byte low) to the
// word written: a pair, or a one-byte character with whatever follows it, a half-width kana
// and its mark included. A word holds the output bytes in bits 0-15 as in the other tables, the
// output length in bits 30-31 (one shift to get it), and in bit 18 whether the character took
// the byte after it.
// The index with a zero second byte is the one-byte character alone (0 is no mark).
constexpr std::uint32_t kTookNext = 1u << 18;
constexpr unsigned kLengthShift = 30;

std::vector<std::uint32_t> PairWords(const CharMap& m) {
    std::vector<std::uint32_t> words(256 * 256);
    for (unsigned b = 0; b < 256; ++b) {
        const std::uint32_t info = m.info[b];
        for (unsigned t = 0; t < 256; ++t) {
            std::uint32_t w;
            if ((info & 3) == 2) {
                w = m.word[(info >> 16) + t] | (info >> 8 & 0xFF);
            } else {
                w = m.word[b];
                if (m.compose && (info & kCompose))
                    if (const std::uint16_t k = KatakanaFromHalfPair(static_cast<unsigned char>(b),
                                                                     static_cast<unsigned char>(t)))
                        w = Word(k) | kTookNext;
            }
            words[b | t << 8] = (w & ~(3u << 16)) | (w >> 16 & 3) << kLengthShift;
        }
    }
    return words;
}

[[gnu::always_inline]] inline std::uint64_t LeadsOf(const unsigned char* p, std::size_t len,
                                                    std::size_t avail) {
    std::uint64_t leads = 0;
    std::size_t k = 0;
#if QUILLORY_SSE2
    const bool sse = simd::Enabled();  // else the plain loop below
    const auto leads16 = [](__m128i v) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(
            _mm_movemask_epi8(InRange(_mm_xor_si128(v, _mm_set1_epi8(0x20)), 0xA1, 0xDC))));
    };
    for (; sse && k + 16 <= len; k += 16) leads |= leads16(Load16(p + k)) << k;
    if (sse && k < len) {
        const std::size_t rest = len - k;
        if (avail >= k + 16) {
            leads |= (leads16(Load16(p + k)) & ((1u << rest) - 1)) << k;
        } else if (avail >= 16) {
            leads |= (leads16(Load16(p + avail - 16)) >> (16 - (avail - k))) << k &
                     ~(~std::uint64_t{0} << len);
        } else {
            alignas(16) unsigned char copy[16] = {};
            std::memcpy(copy, p + k, rest);
            leads |= leads16(Load16(copy)) << k;
        }
        return leads;
    }
#else
    (void)avail;
#endif
    for (; k < len; ++k) leads |= std::uint64_t(sjis::IsLeadByte(p[k])) << k;
    return leads;
}

// Every character through the pair table: one lookup each, no branch on its kind. For maps
// that compose no voiced kana.
void ConvertDense(std::string_view in, std::string& out, const std::uint32_t* words) {
    const std::size_t n = in.size();
    if (n == 0) return;
    const std::size_t base = out.size();
    out.resize(base + 2 * n + 2);  // no character grows beyond two bytes
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    char* const begin = out.data() + base;
    char* p = begin;
    const auto step = [&](std::size_t k) {
        std::uint16_t two;
        std::memcpy(&two, s + k, 2);
        if constexpr (std::endian::native != std::endian::little)
            two = static_cast<std::uint16_t>(s[k] | s[k + 1] << 8);
        const std::uint32_t w = words[two];
        Store2(p, w);
        p += w >> kLengthShift;
        return w;
    };
    std::size_t i = 0;  // always the start of a character
    while (i < n) {
        const std::size_t len = std::min<std::size_t>(64, n - i);
        const std::uint64_t leads = LeadsOf(s + i, len, n - i);
        const std::uint64_t leadStarts = LeadStarts(leads);
        std::uint64_t starts =
            ~(leadStarts << 1) & (len == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << len) - 1);
        const std::uint64_t last = std::uint64_t{1} << (len - 1);
        const std::size_t next = i + len + (leadStarts >> (len - 1) & 1);
        bool lastSingle = false;
        if (i + len == n && (starts & last)) {
            // The line's last byte has nothing after it: a lead byte there is dropped, a
            // one-byte character is looked up alone.
            starts &= ~last;
            lastSingle = !(leads & last);
        }
        while (starts) {
            const std::size_t k = i + static_cast<std::size_t>(LowestBit(starts));
            starts &= starts - 1;
            step(k);
        }
        if (lastSingle) {
            const std::uint32_t w = words[s[n - 1]];
            Store2(p, w);
            p += w >> kLengthShift;
        }
        i = next;
    }
    out.resize(base + static_cast<std::size_t>(p - begin));
}

// For maps that keep every pair: the pairs between one-byte characters are copied as runs and
// each one-byte character goes through the pair table (which composes voiced kana).
void ConvertSingles(std::string_view in, std::string& out, const std::uint32_t* words) {
    const std::size_t n = in.size();
    if (n == 0) return;
    const std::size_t base = out.size();
    // No character grows beyond two bytes; 16 more bytes let runs be copied 16 at a time.
    out.resize(base + 2 * n + 16);
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    char* const begin = out.data() + base;
    char* p = begin;
    std::size_t i = 0;     // always the start of a character
    std::size_t from = 0;  // bytes before this are written
    while (i < n) {
        const std::size_t len = std::min<std::size_t>(64, n - i);
        const std::uint64_t leads = LeadsOf(s + i, len, n - i);
        const std::uint64_t leadStarts = LeadStarts(leads);
        const std::uint64_t inBlock = len == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << len) - 1;
        std::uint64_t singles = ~(leadStarts << 1) & ~leads & inBlock;
        const bool pairAtEnd = leadStarts >> (len - 1) & 1;
        const std::size_t next = i + len + (pairAtEnd && i + len < n);
        std::size_t stop = next;  // bytes of this block end here
        const std::uint64_t last = std::uint64_t{1} << (len - 1);
        const bool lastSingle = i + len == n && (singles & last);
        if (i + len == n && (pairAtEnd || lastSingle)) {
            // The line's last byte has nothing after it: a lead byte there is dropped, a
            // one-byte character is looked up alone.
            singles &= ~last;
            stop = n - 1;
        }
        while (singles) {
            const std::size_t k = i + static_cast<std::size_t>(LowestBit(singles));
            singles &= singles - 1;
            CopyRun(p, s + from, k - from, n - from);
            std::uint16_t two;
            std::memcpy(&two, s + k, 2);
            if constexpr (std::endian::native != std::endian::little)
                two = static_cast<std::uint16_t>(s[k] | s[k + 1] << 8);
            const std::uint32_t w = words[two];
            Store2(p, w);
            p += w >> kLengthShift;
            from = k + 1;
            if (w & kTookNext) {
                singles &= singles - 1;  // the mark
                ++from;
            }
        }
        if (from < stop) {
            CopyRun(p, s + from, stop - from, n - from);
            from = stop;
        }
        if (lastSingle && from == n - 1) {
            const std::uint32_t w = words[s[n - 1]];
            Store2(p, w);
            p += w >> kLengthShift;
            from = n;
        }
        i = std::max(next, from);
    }
    out.resize(base + static_cast<std::size_t>(p - begin));
}

// For maps that keep every character's length: copy the line, then write each changed
// character over its own bytes.
void ConvertInPlace(std::string_view in, std::string& out, const CharMap& m) {
    const std::size_t n = in.size();
    if (n == 0) return;
    const std::size_t base = out.size();
    out.append(in);
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    char* const d = out.data() + base;
    std::size_t i = 0;  // always the start of a character
    while (i < n) {
        const std::size_t len = std::min<std::size_t>(64, n - i);
        const BlockMasks bm = Masks(s + i, len, n - i, m);
        const std::uint64_t leadStarts = LeadStarts(bm.leads);
        std::uint64_t todo = bm.triggers & ~(leadStarts << 1);
        if (leadStarts >> (len - 1) & 1 && i + len == n) {
            // A lead byte that ends the line forms no character and is dropped.
            todo &= ~(std::uint64_t{1} << (len - 1));
            out.pop_back();
        }
        while (todo) {
            const std::size_t k = i + static_cast<std::size_t>(LowestBit(todo));
            todo &= todo - 1;
            const unsigned lead = static_cast<unsigned>(bm.leads >> (k - i)) & 1;
            const std::uint32_t info = m.info[s[k]];
            const std::uint32_t word = m.word[(info >> 16) + s[k + lead]] | (info >> 8 & 0xFF);
            d[k] = static_cast<char>(word);
            d[k + lead] = static_cast<char>(word >> (8 * lead));  // d[k] again for one byte
        }
        i += len + (leadStarts >> (len - 1) & 1);
    }
}

void Convert(std::string_view in, std::string& out, const CharMap& m) {
    if (m.sameLength)
        ConvertInPlace(in, out, m);
    else if (m.compose)
        ConvertBlocks<true>(in, out, m);
    else
        ConvertBlocks<false>(in, out, m);
}

// The ASCII case change flips bit 5 of the one-byte letters, found block by block like the
// characters of the line converters; the bytes of pairs are never looked at as letters.
CharMap AsciiLetters(unsigned char first, unsigned char last) {
    MapRule rule;
    for (unsigned b = first; b <= last; ++b) rule.single[b] = static_cast<std::uint16_t>(b ^ 0x20);
    return Compile(rule);
}

bool ChangeCase(const CharMap& m, char* data, std::size_t n) {
    auto* s = reinterpret_cast<unsigned char*>(data);
    bool changed = false;
    std::size_t i = 0;  // always the start of a character
    while (i < n) {
        const std::size_t len = std::min<std::size_t>(64, n - i);
        const BlockMasks bm = Masks(s + i, len, n - i, m);
        const std::uint64_t leadStarts = LeadStarts(bm.leads);
        std::uint64_t todo = bm.triggers & ~(leadStarts << 1);
        changed = changed || todo != 0;
        while (todo) {
            s[i + static_cast<std::size_t>(LowestBit(todo))] ^= 0x20;
            todo &= todo - 1;
        }
        i += len + (leadStarts >> (len - 1) & 1);  // past a pair reaching into the next block
    }
    return changed;
}

}  // namespace

void ToHalfWidth(std::string_view in, std::string& out, Width mode) {
    if (mode == Width::All) {
        // Nearly every character of Japanese text has a half-width form: table them all.
        static const std::vector<std::uint32_t> words = PairWords(HalfMap(Width::All));
        ConvertDense(in, out, words.data());
        return;
    }
    Convert(in, out, HalfMap(mode));
}

void ToFullWidth(std::string_view in, std::string& out, Width mode) {
    if (mode == Width::All) {
        // Widening keeps every pair.
        static const std::vector<std::uint32_t> words = PairWords(FullMap(Width::All));
        ConvertSingles(in, out, words.data());
        return;
    }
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
    static const CharMap map = AsciiLetters('a', 'z');
    return ChangeCase(map, data, size);
}

bool LowerAsciiInPlace(char* data, std::size_t size) {
    static const CharMap map = AsciiLetters('A', 'Z');
    return ChangeCase(map, data, size);
}

}  // namespace quillory::forms
