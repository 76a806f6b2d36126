// Lookup tables the code converters share, built at compile time from the arithmetic in sjis.h,
// and the append helper that lets a converter write through a raw pointer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "convert/simd.h"
#include "convert/sjis.h"

namespace quillory::codes::detail {

inline constexpr unsigned char kNoLead = 0xFF;

// Row of the pair tables for each lead byte (0-59), kNoLead for other bytes.
inline constexpr std::array<unsigned char, 256> kLeadIndex = [] {
    std::array<unsigned char, 256> t{};
    unsigned char row = 0;
    for (int b = 0; b < 256; ++b)
        t[b] = sjis::IsLeadByte(static_cast<unsigned char>(b)) ? row++ : kNoLead;
    return t;
}();
inline constexpr std::size_t kLeadRows = 60;

// JIS code of every lead/second-byte pair, 0 when it has none.
inline constexpr std::array<std::uint16_t, kLeadRows* 256> kJisOfPair = [] {
    std::array<std::uint16_t, kLeadRows * 256> t{};
    for (int lead = 0; lead < 256; ++lead) {
        if (kLeadIndex[lead] == kNoLead) continue;
        for (int trail = 0; trail < 256; ++trail)
            t[kLeadIndex[lead] * 256 + trail] = sjis::JisFromSjis(
                static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
    }
    return t;
}();

inline std::uint16_t JisOfPair(unsigned char lead, unsigned char trail) {
    return kJisOfPair[kLeadIndex[lead] * 256u + trail];
}

// Shift-JIS character of a JIS code without branches: the lead byte from the row, the second
// byte from the row's parity and the cell; 0 in either table means no character.
inline constexpr std::array<unsigned char, 256> kSjisLeadOfRow = [] {
    std::array<unsigned char, 256> t{};
    for (int h = 0x21; h <= 0x7E; ++h)
        t[h] =
            static_cast<unsigned char>(sjis::SjisFromJis(static_cast<unsigned char>(h), 0x21) >> 8);
    return t;
}();
inline constexpr std::array<unsigned char, 512> kSjisTrailOfCell = [] {
    std::array<unsigned char, 512> t{};
    for (int odd = 0; odd < 2; ++odd)
        for (int l = 0x21; l <= 0x7E; ++l)
            t[odd * 256 + l] = static_cast<unsigned char>(sjis::SjisFromJis(
                static_cast<unsigned char>(0x21 + (odd ? 0 : 1)), static_cast<unsigned char>(l)));
    return t;
}();
inline std::uint16_t SjisOfJis(unsigned char h, unsigned char l) {
    const unsigned lead = kSjisLeadOfRow[h];
    const unsigned trail = kSjisTrailOfCell[(h & 1u) * 256 + l];
    const unsigned ok = (lead != 0) & (trail != 0);
    return static_cast<std::uint16_t>((lead << 8 | trail) & (0u - ok));
}

// ---- 64-byte block masks: bit k stands for byte k ----

// Bytes in [lo, hi]: the plain form, and the one with SSE2 when simd::Enabled().
inline std::uint64_t MaskRange64Plain(const unsigned char* p, unsigned char lo, unsigned char hi,
                                      unsigned char flip) {
    std::uint64_t m = 0;
    for (int k = 0; k < 64; ++k) {
        const unsigned char b = static_cast<unsigned char>(p[k] ^ flip);
        if (b >= lo && b <= hi) m |= std::uint64_t{1} << k;
    }
    return m;
}

inline std::uint64_t MaskRange64(const unsigned char* p, unsigned char lo, unsigned char hi,
                                 unsigned char flip = 0) {
#if QUILLORY_SSE2
    if (!simd::Enabled()) return MaskRange64Plain(p, lo, hi, flip);
    const __m128i vlo = _mm_set1_epi8(static_cast<char>(lo));
    const __m128i vspan = _mm_set1_epi8(static_cast<char>(hi - lo));
    const __m128i vflip = _mm_set1_epi8(static_cast<char>(flip));
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        v = _mm_sub_epi8(_mm_xor_si128(v, vflip), vlo);
        const __m128i out = _mm_cmpeq_epi8(_mm_subs_epu8(v, vspan), zero);
        m |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(out)))
             << (16 * k);
    }
    return m;
#else
    return MaskRange64Plain(p, lo, hi, flip);
#endif
}

// Several byte classes of one 64-byte block from one pass over it. Each range [lo, lo + span]
// is tested as (b - lo) <= span, unsigned.
struct SjisBlockMasks {
    std::uint64_t lead;       // 0x81-0x9F, 0xE0-0xFC
    std::uint64_t plainLead;  // 0x81-0xEF: lead bytes whose pairs can have JIS codes
    std::uint64_t trail;      // 0x40-0x7E, 0x80-0xFC
    std::uint64_t kana;       // 0xA1-0xDF
};

inline SjisBlockMasks SjisMasks64Plain(const unsigned char* p) {
    SjisBlockMasks m{0, 0, 0, 0};
    for (int k = 0; k < 64; ++k) {
        const unsigned char b = p[k];
        const std::uint64_t bit = std::uint64_t{1} << k;
        if (sjis::IsLeadByte(b)) m.lead |= bit;
        if (b >= 0x81 && b <= 0xEF) m.plainLead |= bit;
        if (sjis::IsTrailByte(b)) m.trail |= bit;
        if (sjis::IsHalfWidthKana(b)) m.kana |= bit;
    }
    return m;
}

inline SjisBlockMasks SjisMasks64(const unsigned char* p) {
    if (!simd::Enabled()) return SjisMasks64Plain(p);
    SjisBlockMasks m{0, 0, 0, 0};
#if QUILLORY_SSE2
    const __m128i zero = _mm_setzero_si128();
    auto in = [&](__m128i v, unsigned char lo, unsigned char span) {
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
        return _mm_cmpeq_epi8(_mm_subs_epu8(d, _mm_set1_epi8(static_cast<char>(span))), zero);
    };
    auto bits = [](__m128i v, int k) {
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(v)))
               << (16 * k);
    };
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        m.lead |= bits(in(_mm_xor_si128(v, _mm_set1_epi8(0x20)), 0xA1, 0xDC - 0xA1), k);
        m.plainLead |= bits(in(v, 0x81, 0xEF - 0x81), k);
        m.trail |= bits(_mm_or_si128(in(v, 0x40, 0x7E - 0x40), in(v, 0x80, 0xFC - 0x80)), k);
        m.kana |= bits(in(v, 0xA1, 0xDF - 0xA1), k);
    }
#endif
    return m;
}

// Lead bytes 0x81-0x9F and 0xE0-0xFC are 0xA1-0xDC once bit 5 is flipped.
inline std::uint64_t MaskLead64(const unsigned char* p) {
    return MaskRange64(p, 0xA1, 0xDC, 0x20);
}

// Which bytes of `lead` (lead-class bytes of a block that starts on a character boundary)
// start a two-byte character: within each run of lead-class bytes every other one does,
// counting from the run's first byte.
inline constexpr std::uint64_t PairStarts(std::uint64_t lead) {
    constexpr std::uint64_t kEven = 0x5555555555555555ULL, kOdd = ~kEven;
    const std::uint64_t starts = lead & ~(lead << 1);
    const std::uint64_t evenRuns = lead & ~(lead + (starts & kEven));
    const std::uint64_t oddRuns = lead & ~(lead + (starts & kOdd));
    return (evenRuns & kEven) | (oddRuns & kOdd);
}

inline void Store2(char* p, std::uint16_t v) {  // high byte first
    p[0] = static_cast<char>(v >> 8);
    p[1] = static_cast<char>(v);
}

// Lets `write(begin)` fill at most `bound` bytes of a scratch area and return its end, then
// appends what was written to `out`. Converters know their worst-case growth per input byte;
// the scratch (one per thread, kept between lines, at most 1 MiB) spares `out` a zero-filled
// resize to the bound for every line.
template <class Writer>
inline void AppendBounded(std::string& out, std::size_t bound, Writer&& write) {
    constexpr std::size_t kKeep = std::size_t{1} << 20;
    if (bound > kKeep) {  // a huge line: write in place rather than keep a huge scratch
        const std::size_t base = out.size();
        out.resize(base + bound);
        char* const end = write(out.data() + base);
        out.resize(static_cast<std::size_t>(end - out.data()));
        return;
    }
    thread_local std::unique_ptr<char[]> scratch;
    thread_local std::size_t capacity = 0;
    if (capacity < bound) {
        capacity = bound < 4096 ? 4096 : std::min(bound + bound / 2, kKeep);
        scratch.reset(new char[capacity]);
    }
    char* const begin = scratch.get();
    char* const end = write(begin);
    out.append(begin, static_cast<std::size_t>(end - begin));
}

inline unsigned char Byte(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

}  // namespace quillory::codes::detail
