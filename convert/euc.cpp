#include <cstring>

#include "convert/code_tables.h"
#include "convert/codes.h"
#include "convert/cp932.h"
#include "convert/simd.h"

namespace quillory::codes {

using detail::AppendBounded;
using detail::kLeadIndex;
using detail::kNoLead;

namespace {

// EUC bytes of every lead/second-byte pair: the JIS code with both top bits set, 80 80 for a
// valid character without a JIS code, and the pair itself when it is malformed.
constexpr std::array<std::uint16_t, detail::kLeadRows* 256> kEucOfPair = [] {
    std::array<std::uint16_t, detail::kLeadRows * 256> t{};
    for (int lead = 0; lead < 256; ++lead) {
        if (kLeadIndex[lead] == kNoLead) continue;
        for (int trail = 0; trail < 256; ++trail) {
            const std::uint16_t j = detail::kJisOfPair[kLeadIndex[lead] * 256 + trail];
            std::uint16_t v;
            if (j)
                v = j | 0x8080;
            else if (sjis::IsTrailByte(static_cast<unsigned char>(trail)))
                v = 0x8080;
            else
                v = static_cast<std::uint16_t>(lead << 8 | trail);
            t[kLeadIndex[lead] * 256 + trail] = v;
        }
    }
    return t;
}();

inline bool IsEucByte(unsigned char b) {
    return b >= 0xA1 && b <= 0xFE;
}

}  // namespace

// Characters are found 64 bytes at a time from masks (PairStarts), so the loops below branch
// per block and per half-width kana rather than per character. A block is read in place when
// more than 128 bytes remain (the kana steps re-copy up to 64 bytes past a position in the
// block), otherwise from a zero-padded copy, so nothing is read past the line.
namespace {

constexpr std::size_t kBlock = 64;
constexpr std::size_t kSlack = 3 * kBlock + 8;
static_assert(kSlack <= kBlockSlack);

struct Block {
    const unsigned char* b;
    std::size_t valid;  // bytes of the line in this block
    bool hasNext;       // the line goes on after the block
    alignas(16) unsigned char stage[2 * kBlock + 8 + 72];

    Block(const unsigned char* s, std::size_t n, std::size_t i) {
        const std::size_t left = n - i;
        valid = left < kBlock ? left : kBlock;
        hasNext = left > kBlock;
        if (left >= 2 * kBlock + 8) {
            b = s + i;
        } else {
            // Zeros after the line's bytes cover every read a block makes past them.
            std::memcpy(stage, s + i, left);
            std::memset(stage + left, 0, 72);
            b = stage;
        }
    }
    std::uint64_t ValidMask() const {
        return valid == kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << valid) - 1;
    }
};

inline unsigned Ctz(std::uint64_t m) {
    return static_cast<unsigned>(__builtin_ctzll(m));
}

#if QUILLORY_SSE2
// Eight 0x00/0xFF bytes for every eight bits, bit k standing for byte k.
constexpr std::array<std::uint64_t, 256> kByteMaskOfBits = [] {
    std::array<std::uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            if (b >> k & 1) t[b] |= std::uint64_t{0xFF} << (8 * k);
    return t;
}();

// Byte k of the result is 0xFF when bit k of `bits` is set.
inline __m128i ExpandBits(unsigned bits) {
    return _mm_set_epi64x(static_cast<long long>(kByteMaskOfBits[(bits >> 8) & 0xFF]),
                          static_cast<long long>(kByteMaskOfBits[bits & 0xFF]));
}
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128i AtLeast(__m128i v, unsigned char x) {  // unsigned v >= x
    return _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(x))), v);
}
inline __m128i AtMost(__m128i v, unsigned char x) {  // unsigned v <= x
    return _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(x))), v);
}
inline __m128i Splat(unsigned char x) {
    return _mm_set1_epi8(static_cast<char>(x));
}
inline __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The EUC bytes of the pairs of a block whose pairs all have JIS codes, computed for 16 bytes
// at a time by the JIS arithmetic: first bytes at `starts`, second bytes after them.
void SjisPairsToEuc(const unsigned char* b, std::uint64_t starts, unsigned char* conv) {
    const std::uint64_t seconds = starts << 1;
    for (int q = 0; q < 4; ++q) {
        const __m128i c = Load(b + 16 * q);
        const __m128i next = Load(b + 16 * q + 1);
        // Row: 2r + 0x21 (+1 when the second byte is 0x9F or above), r from the lead byte.
        const __m128i sub = _mm_sub_epi8(Splat(0xC1), _mm_and_si128(AtMost(c, 0x9F), Splat(0x40)));
        const __m128i r = _mm_sub_epi8(c, sub);
        const __m128i row =
            _mm_sub_epi8(_mm_add_epi8(_mm_add_epi8(r, r), Splat(0xA1)), AtLeast(next, 0x9F));
        // Cell from the second byte alone.
        const __m128i ge9F = AtLeast(c, 0x9F);
        const __m128i low = _mm_add_epi8(Splat(0x61), AtLeast(c, 0x7F));
        const __m128i cell = _mm_add_epi8(c, Select(ge9F, Splat(0x02), low));
        const __m128i out =
            Select(ExpandBits(static_cast<unsigned>(starts >> (16 * q))), row,
                   Select(ExpandBits(static_cast<unsigned>(seconds >> (16 * q))), cell, c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(conv + 16 * q), out);
    }
}

// The Shift-JIS bytes of the pairs of a well-formed EUC block (single shift 2 pairs are
// rewritten afterwards).
void EucPairsToSjis(const unsigned char* b, std::uint64_t starts, unsigned char* conv) {
    const std::uint64_t seconds = starts << 1;
    __m128i carry = _mm_setzero_si128();
    for (int q = 0; q < 4; ++q) {
        const __m128i c = Load(b + 16 * q);
        const __m128i next = Load(b + 16 * q + 1);
        // Lead: ((h - 0x21) >> 1) + 0x81, and 0x40 more from 0xA0.
        const __m128i half =
            _mm_and_si128(_mm_srli_epi16(_mm_sub_epi8(c, Splat(0xA1)), 1), Splat(0x7F));
        __m128i lead = _mm_add_epi8(half, Splat(0x81));
        lead = _mm_add_epi8(lead, _mm_and_si128(AtLeast(lead, 0xA0), Splat(0x40)));
        // Trail, for the pair starting here: odd rows l + 0x1F or + 0x20, even rows l + 0x7E.
        const __m128i odd = _mm_cmpeq_epi8(_mm_and_si128(c, Splat(1)), Splat(1));
        const __m128i subOdd = _mm_sub_epi8(Splat(0x60), AtMost(next, 0xDF));
        const __m128i trail = _mm_sub_epi8(next, Select(odd, subOdd, Splat(0x02)));
        // Move each trail one byte on, to the pair's second byte.
        const __m128i moved = _mm_or_si128(_mm_slli_si128(trail, 1), _mm_srli_si128(carry, 15));
        carry = trail;
        const __m128i out =
            Select(ExpandBits(static_cast<unsigned>(starts >> (16 * q))), lead,
                   Select(ExpandBits(static_cast<unsigned>(seconds >> (16 * q))), moved, c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(conv + 16 * q), out);
    }
}
#endif

}  // namespace

namespace {

// Notes the character at s[i], written at p, as one without an EUC form.
void NoteAt(Unconvertible* report, const unsigned char* s, std::size_t n, std::size_t i,
            const char* p, const char* start) {
    std::size_t len;
    const std::string_view in(reinterpret_cast<const char*>(s), n);
    report->Note(i, static_cast<std::size_t>(p - start), cp932::DecodeChar(in, i, &len));
}

// High bytes (0x80-0xFF) of a 64-byte block.
inline std::uint64_t HighMask64(const unsigned char* b) {
#if QUILLORY_SSE2
    if (!simd::Enabled()) return detail::MaskRange64Plain(b, 0x80, 0xFF, 0);
    std::uint64_t m = 0;
    for (int q = 0; q < 4; ++q)
        m |= static_cast<std::uint64_t>(
                 static_cast<std::uint16_t>(_mm_movemask_epi8(Load(b + 16 * q))))
             << (16 * q);
    return m;
#else
    return detail::MaskRange64(b, 0x80, 0xFF);
#endif
}

template <bool kReport>
char* SjisToEucTail(const unsigned char* s, std::size_t n, std::size_t i, char* p,
                    const char* start, Unconvertible* report) {
    while (i < n) {
        const unsigned char b = s[i];
        const unsigned char row = kLeadIndex[b];
        if (row != kNoLead) {
            if (i + 1 >= n) {  // a lone lead byte at the end is dropped
                if constexpr (kReport) report->Note(i, static_cast<std::size_t>(p - start), 0);
                break;
            }
            if constexpr (kReport)
                if (!detail::kJisOfPair[row * 256u + s[i + 1]]) NoteAt(report, s, n, i, p, start);
            detail::Store2(p, kEucOfPair[row * 256u + s[i + 1]]);
            p += 2;
            i += 2;
            continue;
        }
        if constexpr (kReport)
            if (b >= 0x80 && !sjis::IsHalfWidthKana(b)) NoteAt(report, s, n, i, p, start);
        *p = static_cast<char>(0x8E);
        p += sjis::IsHalfWidthKana(b);
        *p++ = static_cast<char>(b);
        ++i;
    }
    return p;
}

template <bool kReport>
char* SjisToEuc(std::string_view in, char* p, Unconvertible* report) {
    char* const start = p;
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    // The block with its pairs converted; [64] is a pair's second byte from the next block.
    alignas(16) unsigned char conv[2 * kBlock + 8];
    [[maybe_unused]] const bool sse = simd::Enabled();
    std::size_t i = 0;
    while (i < n) {
        if (n - i < 16) {  // a short rest costs less character by character
            p = SjisToEucTail<kReport>(s, n, i, p, start, report);
            break;
        }
        const Block blk(s, n, i);
        const unsigned char* b = blk.b;
        const std::uint64_t valid = blk.ValidMask();
        const detail::SjisBlockMasks masks = detail::SjisMasks64(b);
        std::uint64_t starts = detail::PairStarts(masks.lead & valid);
        const std::uint64_t top = std::uint64_t{1} << (blk.valid - 1);
        std::size_t consumed = blk.valid;
        std::size_t written = blk.valid;
        [[maybe_unused]] bool spill = false;
        bool loneLead = false;
        if (starts & top) {
            if (blk.hasNext) {
                spill = true;  // the pair's second byte is the next block's first
                ++consumed, ++written;
            } else {
                starts &= ~top, --written;  // a lone lead byte at the end is dropped
                loneLead = true;
            }
        }
        // Bytes of the block without an EUC form: pairs without a JIS code, found below, and
        // stray high bytes that are neither kana nor part of a pair.
        std::uint64_t bad = 0;
        if constexpr (kReport)
            bad = HighMask64(b) & valid & ~starts & ~(starts << 1) & ~masks.kana &
                  ~(loneLead ? top : 0);
        bool done = false;
#if QUILLORY_SSE2
        // Pairs without a JIS code or with a bad second byte take the table below.
        if (sse && (starts & ~masks.plainLead) == 0 && ((starts << 1) & ~masks.trail) == 0) {
            SjisPairsToEuc(b, starts, conv);
            if (spill) {
                detail::Store2(reinterpret_cast<char*>(conv) + 63,
                               kEucOfPair[kLeadIndex[b[63]] * 256u + b[64]]);
                if constexpr (kReport)
                    if (!detail::JisOfPair(b[63], b[64])) bad |= top;
            }
            done = true;
        }
#else
        (void)spill;  // only the vector path stores the spilled pair apart
#endif
        if (!done) {
            std::memcpy(conv, b, kBlock + 1);
            for (std::uint64_t m = starts; m; m &= m - 1) {
                const unsigned k = Ctz(m);
                const unsigned idx = kLeadIndex[b[k]] * 256u + b[k + 1];
                detail::Store2(reinterpret_cast<char*>(conv) + k, kEucOfPair[idx]);
                if constexpr (kReport)
                    if (!detail::kJisOfPair[idx]) bad |= std::uint64_t{1} << k;
            }
        }
        std::memcpy(p, conv, kBlock + 1);
        const std::uint64_t kana = masks.kana & valid & ~(starts << 1);
        if constexpr (kReport) {
            if (bad) {
                // Every kana before the first moved it on by one byte.
                const unsigned k = Ctz(bad);
                const std::uint64_t before = (std::uint64_t{1} << k) - 1;
                const std::size_t at = i + k;
                const std::size_t out =
                    static_cast<std::size_t>(p - start) + k +
                    static_cast<std::size_t>(__builtin_popcountll(kana & before));
                std::size_t len;
                report->Note(at, out, cp932::DecodeChar(in, at, &len));
                report->count += static_cast<std::size_t>(__builtin_popcountll(bad)) - 1;
            }
            if (loneLead) {
                const std::size_t out = static_cast<std::size_t>(p - start) + written +
                                        static_cast<std::size_t>(__builtin_popcountll(kana));
                report->Note(i + blk.valid - 1, out, 0);
            }
        }
        std::size_t shift = 0;
        for (std::uint64_t m = kana; m; m &= m - 1) {
            const unsigned k = Ctz(m);
            p[k + shift] = static_cast<char>(0x8E);
            p[k + shift + 1] = static_cast<char>(b[k]);
            ++shift;
            std::memcpy(p + k + 1 + shift, conv + k + 1, kBlock);
        }
        p += written + shift;
        i += consumed;
    }
    return p;
}

}  // namespace

char* SjisToEucInto(std::string_view in, char* p) {
    return SjisToEuc<false>(in, p, nullptr);
}

char* SjisToEucReportingInto(std::string_view in, char* p, Unconvertible* report) {
    return report ? SjisToEuc<true>(in, p, report) : SjisToEuc<false>(in, p, nullptr);
}

void SjisToEucLine(std::string_view in, std::string& out) {
    AppendBounded(out, SjisToEucBound(in.size()), [&](char* p) { return SjisToEucInto(in, p); });
}

void SjisToEucReportingLine(std::string_view in, std::string& out, Unconvertible* report) {
    AppendBounded(out, SjisToEucBound(in.size()),
                  [&](char* p) { return SjisToEucReportingInto(in, p, report); });
}

namespace {

struct EucBlockMasks {
    std::uint64_t high;  // 0x80-0xFF
    std::uint64_t euc;   // 0xA1-0xFE
    std::uint64_t ss2;   // 0x8E
};

// The byte classes of one 64-byte block from one pass over it.
inline EucBlockMasks EucMasks64Plain(const unsigned char* p) {
    return {detail::MaskRange64Plain(p, 0x80, 0xFF, 0), detail::MaskRange64Plain(p, 0xA1, 0xFE, 0),
            detail::MaskRange64Plain(p, 0x8E, 0x8E, 0)};
}

inline EucBlockMasks EucMasks64(const unsigned char* p) {
#if QUILLORY_SSE2
    if (!simd::Enabled()) return EucMasks64Plain(p);
    EucBlockMasks m{0, 0, 0};
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const int high = _mm_movemask_epi8(v);
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(0xA1)));
        const int euc =
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(d, _mm_set1_epi8(0xFE - 0xA1)), zero));
        const int ss2 =
            _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x8E))));
        m.high |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(high)) << (16 * k);
        m.euc |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(euc)) << (16 * k);
        m.ss2 |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(ss2)) << (16 * k);
    }
    return m;
#else
    return EucMasks64Plain(p);
#endif
}

// One character of EUC at s[i]; returns the position after it. With kReport, what does not
// come out as a Shift-JIS character is noted (`start` is where the line's output began).
template <bool kReport>
inline std::size_t EucStep(const unsigned char* s, std::size_t n, std::size_t i, char*& p,
                           const char* start = nullptr, Unconvertible* report = nullptr) {
    auto note = [&] {
        if constexpr (kReport) report->Note(i, static_cast<std::size_t>(p - start), 0);
    };
    const unsigned char b = s[i];
    if (b < 0x80) {
        *p++ = static_cast<char>(b);
        return i + 1;
    }
    if (b == 0x8E) {  // single shift 2: the half-width katakana byte follows
        if constexpr (kReport)
            if (i + 1 >= n || !sjis::IsHalfWidthKana(s[i + 1])) note();
        if (i + 1 < n) *p++ = static_cast<char>(s[i + 1]);
        return i + 2;
    }
    const unsigned char next = i + 1 < n ? s[i + 1] : 0;
    const std::uint16_t c = detail::SjisOfJis(b & 0x7F, next & 0x7F);
    if (c) {
        detail::Store2(p, c);
        p += 2;
        return i + 2;
    }
    if (b == 0x8F && i + 2 < n && IsEucByte(s[i + 1]) && IsEucByte(s[i + 2])) {
        // Single shift 3: a JIS X 0212 character Shift-JIS cannot hold. Its three bytes are
        // kept as they are, so nothing is lost and the text after it stays aligned.
        note();
        p[0] = static_cast<char>(b);
        p[1] = static_cast<char>(s[i + 1]);
        p[2] = static_cast<char>(s[i + 2]);
        p += 3;
        return i + 3;
    }
    if (kLeadIndex[b] == kNoLead) {
        note();
        *p++ = static_cast<char>(b);
        return i + 1;
    }
    // Shift-JIS mixed in: keep the character whole.
    if constexpr (kReport)
        if (i + 1 >= n || !sjis::IsTrailByte(next)) note();
    *p++ = static_cast<char>(b);
    if (i + 1 < n) *p++ = static_cast<char>(next);
    return i + 2;
}

}  // namespace

namespace {

template <bool kReport>
char* EucToSjis(std::string_view in, char* p, Unconvertible* report) {
    char* const start = p;
    // Output never outgrows the input; the slack is for the block copies.
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    [[maybe_unused]] const bool sse = simd::Enabled();
    std::size_t i = 0;
    while (i < n) {
        const Block blk(s, n, i);
        const unsigned char* b = blk.b;
        const std::uint64_t valid = blk.ValidMask();
        // Well-formed EUC: every byte from 0x80 up is one of a pair, so pairs start at
        // every other byte of each run of such bytes, like Shift-JIS lead bytes.
        const EucBlockMasks masks = EucMasks64(b);
        const std::uint64_t high = masks.high & valid;
        const std::uint64_t starts = detail::PairStarts(high);
        const std::uint64_t top = std::uint64_t{1} << (blk.valid - 1);
        const std::uint64_t euc = masks.euc;
        const std::uint64_t ss2 = starts & masks.ss2;
        const std::uint64_t seconds = starts << 1;
        // A pair that starts on the block's last byte takes the next block's first byte.
        std::size_t consumed = blk.valid;
        bool spillOk = true;
        if (starts & top) {
            const unsigned char next = b[kBlock];
            spillOk = blk.hasNext && blk.valid == kBlock &&
                      ((ss2 & top) ? next >= 0x80 : IsEucByte(next));
            ++consumed;
        }
        const bool plain = spillOk && (starts & ~(euc | ss2)) == 0 &&
                           ((seconds & valid) & ~high) == 0 &&
                           ((seconds & valid) & ~euc & ~(ss2 << 1)) == 0;
        if (!plain) {  // anything else goes character by character
            const std::size_t end = i + blk.valid;
            while (i < end) i = EucStep<kReport>(s, n, i, p, start, report);
            continue;
        }
        alignas(16) unsigned char conv[2 * kBlock + 8];
        const std::uint64_t pairs = starts & ~ss2;
#if QUILLORY_SSE2
        if (sse) {
            EucPairsToSjis(b, starts, conv);
            if (pairs & top)
                detail::Store2(reinterpret_cast<char*>(conv) + 63,
                               detail::SjisOfJis(b[63] & 0x7F, b[64] & 0x7F));
        }
#endif
        if (!sse) {
            std::memcpy(conv, b, kBlock + 1);
            for (std::uint64_t m = pairs; m; m &= m - 1) {
                const unsigned k = Ctz(m);
                detail::Store2(reinterpret_cast<char*>(conv) + k,
                               detail::SjisOfJis(b[k] & 0x7F, b[k + 1] & 0x7F));
            }
        }
        if constexpr (kReport) {
            // Single shift 2 before a byte that is no half-width katakana.
            if (ss2) {
                std::uint64_t bad = (ss2 << 1) & ~detail::MaskRange64(b, 0xA1, 0xDF);
                bad = bad >> 1;  // mark the 0x8E of each
                if ((ss2 & top) && !sjis::IsHalfWidthKana(b[kBlock])) bad |= top;
                if (bad) {
                    const unsigned k = Ctz(bad);
                    const std::uint64_t before = (std::uint64_t{1} << k) - 1;
                    const std::size_t out =
                        static_cast<std::size_t>(p - start) + k -
                        static_cast<std::size_t>(__builtin_popcountll(ss2 & before));
                    report->Note(i + k, out, 0);
                    report->count += static_cast<std::size_t>(__builtin_popcountll(bad)) - 1;
                }
            }
        }
        std::memcpy(p, conv, kBlock + 1);
        // Single shift 2 pairs become their one kana byte; what follows moves back by one.
        std::ptrdiff_t shift = 0;
        for (std::uint64_t m = ss2; m; m &= m - 1) {
            const unsigned k = Ctz(m);
            p[k + shift] = static_cast<char>(b[k + 1]);
            --shift;
            std::memcpy(p + k + 2 + shift, conv + k + 2, kBlock);
        }
        p += static_cast<std::ptrdiff_t>(consumed) + shift;
        i += consumed;
    }
    return p;
}

}  // namespace

char* EucToSjisInto(std::string_view in, char* p) {
    return EucToSjis<false>(in, p, nullptr);
}

char* EucToSjisReportingInto(std::string_view in, char* p, Unconvertible* report) {
    return report ? EucToSjis<true>(in, p, report) : EucToSjis<false>(in, p, nullptr);
}

void EucToSjisLine(std::string_view in, std::string& out) {
    AppendBounded(out, EucToSjisBound(in.size()), [&](char* p) { return EucToSjisInto(in, p); });
}

void EucToSjisReportingLine(std::string_view in, std::string& out, Unconvertible* report) {
    AppendBounded(out, EucToSjisBound(in.size()),
                  [&](char* p) { return EucToSjisReportingInto(in, p, report); });
}

}  // namespace quillory::codes
