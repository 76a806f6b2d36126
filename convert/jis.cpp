#include <cstring>

#include "convert/code_tables.h"
#include "convert/codes.h"
#include "convert/cp932.h"
#include "convert/simd.h"

namespace quillory::codes {

using detail::AppendBounded;
using detail::JisOfPair;

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kSo = 0x0E;
constexpr unsigned char kSi = 0x0F;

inline bool IsLead(unsigned char b) {
    return detail::kLeadIndex[b] != detail::kNoLead;
}

// Code point of the character at `i`, for a report.
char32_t Decode(std::string_view in, std::size_t i) {
    std::size_t len;
    return cp932::DecodeChar(in, i, &len);
}

// Bytes that end a run of plain or kana bytes: ESC, SO, SI and Shift-JIS lead bytes.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = b == kEsc || b == kSo || b == kSi || sjis::IsLeadByte(static_cast<unsigned char>(b));
    return t;
}();

inline char* Put(char* p, unsigned char b) {
    *p = static_cast<char>(b);
    return p + 1;
}
inline char* Put3(char* p, unsigned char a, unsigned char b, unsigned char c) {
    p[0] = static_cast<char>(a);
    p[1] = static_cast<char>(b);
    p[2] = static_cast<char>(c);
    return p + 3;
}

#if QUILLORY_SSE2
// Converts the row/cell pairs at the start of s[0..16) to Shift-JIS at p (16 bytes written)
// and returns how many bytes of whole pairs were good, 0-16 and even.
inline std::size_t KanjiPairs16(const unsigned char* s, char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(0x21));
    const __m128i ok =
        _mm_cmpeq_epi8(_mm_subs_epu8(d, _mm_set1_epi8(0x7E - 0x21)), _mm_setzero_si128());
    const unsigned bad = ~static_cast<unsigned>(_mm_movemask_epi8(ok)) & 0xFFFF;
    const std::size_t good = bad ? (static_cast<unsigned>(__builtin_ctz(bad)) & ~1u) : 16;
    if (good == 0) return 0;
    // Sixteen-bit lanes: the row in the low byte, the cell in the high byte.
    const __m128i h = _mm_and_si128(v, _mm_set1_epi16(0x00FF));
    const __m128i l = _mm_srli_epi16(v, 8);
    __m128i lead = _mm_add_epi16(_mm_srli_epi16(_mm_sub_epi16(h, _mm_set1_epi16(0x21)), 1),
                                 _mm_set1_epi16(0x81));
    lead = _mm_add_epi16(
        lead, _mm_and_si128(_mm_cmpgt_epi16(lead, _mm_set1_epi16(0x9F)), _mm_set1_epi16(0x40)));
    const __m128i oddRow = _mm_cmpeq_epi16(_mm_and_si128(h, _mm_set1_epi16(1)), _mm_set1_epi16(1));
    // Odd rows: cell + 0x1F up to 0x5F, + 0x20 above; even rows: cell + 0x7E.
    const __m128i above =
        _mm_and_si128(_mm_cmpgt_epi16(l, _mm_set1_epi16(0x5F)), _mm_set1_epi16(1));
    const __m128i trailOdd = _mm_add_epi16(_mm_add_epi16(l, _mm_set1_epi16(0x1F)), above);
    const __m128i trailEven = _mm_add_epi16(l, _mm_set1_epi16(0x7E));
    const __m128i trail =
        _mm_or_si128(_mm_and_si128(oddRow, trailOdd), _mm_andnot_si128(oddRow, trailEven));
    const __m128i out = _mm_or_si128(lead, _mm_slli_epi16(trail, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    return good;
}

// Converts the two-byte characters with JIS codes at the start of s[0..16) (pairs from s[0])
// to their codes at p (16 bytes written) and returns how many bytes of them there were.
inline std::size_t SjisPairs16ToJis(const unsigned char* s, char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    // Sixteen-bit lanes: the lead byte in the low byte, the second byte in the high byte.
    const __m128i lead = _mm_and_si128(v, _mm_set1_epi16(0x00FF));
    const __m128i trail = _mm_srli_epi16(v, 8);
    auto inRange = [](__m128i x, short lo, short hi) {
        return _mm_andnot_si128(
            _mm_cmpgt_epi16(_mm_set1_epi16(lo), x),
            _mm_andnot_si128(_mm_cmpgt_epi16(x, _mm_set1_epi16(hi)), _mm_set1_epi16(-1)));
    };
    // Lead bytes 0x81-0x9F and 0xE0-0xEF, second bytes 0x40-0x7E and 0x80-0xFC: such a pair
    // always has a JIS code.
    const __m128i low = inRange(lead, 0x81, 0x9F);
    const __m128i ok =
        _mm_and_si128(_mm_or_si128(low, inRange(lead, 0xE0, 0xEF)),
                      _mm_or_si128(inRange(trail, 0x40, 0x7E), inRange(trail, 0x80, 0xFC)));
    const unsigned bad = ~static_cast<unsigned>(_mm_movemask_epi8(ok)) & 0xFFFF;
    const std::size_t good = bad ? static_cast<unsigned>(__builtin_ctz(bad)) : 16;
    if (good == 0) return 0;
    // r = lead - 0x81 below 0xA0, lead - 0xC1 above.
    const __m128i r =
        _mm_sub_epi16(lead, _mm_or_si128(_mm_and_si128(low, _mm_set1_epi16(0x81)),
                                         _mm_andnot_si128(low, _mm_set1_epi16(0xC1))));
    const __m128i high = _mm_cmpgt_epi16(trail, _mm_set1_epi16(0x9E));  // second byte >= 0x9F
    // Row 2r + 0x21, one more for the high second bytes.
    const __m128i row =
        _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(r, r), _mm_set1_epi16(0x21)), high);
    // Cell: trail - 0x7E for the high ones, else trail - 0x1F, one less above 0x7E.
    const __m128i above7E = _mm_cmpgt_epi16(trail, _mm_set1_epi16(0x7E));
    const __m128i cellLow = _mm_add_epi16(_mm_sub_epi16(trail, _mm_set1_epi16(0x1F)), above7E);
    const __m128i cellHigh = _mm_sub_epi16(trail, _mm_set1_epi16(0x7E));
    const __m128i cell =
        _mm_or_si128(_mm_and_si128(high, cellHigh), _mm_andnot_si128(high, cellLow));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(row, _mm_slli_epi16(cell, 8)));
    return good;
}
#endif

}  // namespace

namespace {

inline bool IsStrayHigh(unsigned char b) {  // 0x80, 0xA0, 0xFD-0xFF
    return b >= 0x80 && !IsLead(b) && !sjis::IsHalfWidthKana(b);
}

// Every step writes at most as many bytes as it consumes.
template <bool kReport>
char* JisToSjis(std::string_view in, char* p, JisState& state, Unconvertible* report) {
    char* const begin = p;
    {
        const auto* s = reinterpret_cast<const unsigned char*>(in.data());
        const std::size_t n = in.size();
        bool kanji = state.kanji;
        bool kana = state.kana;
        [[maybe_unused]] const bool sse = simd::Enabled();
        std::size_t i = 0;
        auto note = [&](std::size_t at) {
            if constexpr (kReport) report->Note(at, static_cast<std::size_t>(p - begin), 0);
        };
        while (i < n) {
            const unsigned char b = s[i];
            const std::size_t left = n - i;
            if (b == kEsc) {
                if (left >= 3) {
                    const unsigned char b1 = s[i + 1], b2 = s[i + 2];
                    if ((b1 == '$' && (b2 == '@' || b2 == 'B')) || (b1 == '&' && b2 == '@')) {
                        kanji = true, kana = false, i += 3;
                        continue;
                    }
                    if (b1 == '(' && (b2 == 'J' || b2 == 'H' || b2 == 'B')) {
                        kanji = false, kana = false, i += 3;
                        continue;
                    }
                    if (b1 == '(' && b2 == 'I') {
                        kanji = false, kana = true, i += 3;
                        continue;
                    }
                    if (left >= 4 && b1 == '$' && b2 == '(' && s[i + 3] == 'D') {
                        kanji = true, kana = false, i += 4;
                        continue;
                    }
                }
                // An unknown or cut-off sequence is ordinary bytes.
            } else if (b == kSo) {
                kanji = false, kana = true, ++i;
                continue;
            } else if (b == kSi) {
                kanji = false, kana = false, ++i;
                continue;
            }
            if (kanji) {
                const std::size_t start = i;
#if QUILLORY_SSE2
                // Runs of row/cell pairs are the bulk of kanji text: eight at a time while
                // sixteen bytes remain, as far as the first byte outside 0x21-0x7E.
                while (sse && n - i >= 16) {
                    const std::size_t good = KanjiPairs16(s + i, p);
                    i += good, p += good;
                    if (good != 16) break;
                }
#endif
                while (i + 1 < n) {
                    const std::uint16_t c = detail::SjisOfJis(s[i], s[i + 1]);
                    if (!c) break;
                    detail::Store2(p, c);
                    p += 2;
                    i += 2;
                }
                if (i != start) continue;  // the byte that ended the run is dispatched afresh
                if (!IsLead(b)) {
                    if constexpr (kReport)
                        if ((b >= 0x21 && b <= 0x7E) || IsStrayHigh(b)) note(i);
                    p = Put(p, b);
                    ++i;
                    continue;
                }
            } else if (kana) {
                if (!IsLead(b)) {
                    do {
                        if constexpr (kReport)
                            if (s[i] < 0x21 || s[i] > 0x5F) note(i);
                        const auto v = static_cast<unsigned char>(s[i] + 0x80);
                        if (v != 0 && !IsLead(v)) p = Put(p, v);
                        ++i;
                    } while (i < n && !kSpecial[s[i]]);
                    continue;
                }
            } else if (!IsLead(b)) {
                do {
                    if constexpr (kReport)
                        if (IsStrayHigh(s[i])) note(i);
                    p = Put(p, s[i++]);
                } while (i < n && !kSpecial[s[i]]);
                continue;
            }
            // A Shift-JIS lead byte mixed into the text: keep the character whole.
            if constexpr (kReport)
                if (i + 1 >= n || !sjis::IsTrailByte(s[i + 1])) note(i);
            p = Put(p, s[i]);
            if (i + 1 < n) p = Put(p, s[i + 1]);
            i += 2;
        }
        state.kanji = kanji;
        state.kana = kana;
        return p;
    }
}

}  // namespace

char* JisToSjisInto(std::string_view in, char* p, JisState& state, Unconvertible* report) {
    return report ? JisToSjis<true>(in, p, state, report) : JisToSjis<false>(in, p, state, nullptr);
}

void JisToSjisLine(std::string_view in, std::string& out, JisState& state, Unconvertible* report) {
    AppendBounded(out, JisToSjisBound(in.size()),
                  [&](char* p) { return JisToSjisInto(in, p, state, report); });
}

char* SjisToJisInto(std::string_view in, char* p, JisState& state, const JisOptions& options,
                    Unconvertible* report) {
    char* const start = p;
    static constexpr std::string_view kDesignations[] = {"\x1b$@", "\x1b$B", "\x1b&@\x1b$B",
                                                         "\x1b$(D"};
    const std::string_view designation = options.designation >= 0 && options.designation <= 3
                                             ? kDesignations[options.designation]
                                             : std::string_view();
    const KanaMethod method = options.kana;
    char designationBytes[8] = {};
    if (!designation.empty()) std::memcpy(designationBytes, designation.data(), designation.size());
    {
        const auto* s = reinterpret_cast<const unsigned char*>(in.data());
        const std::size_t n = in.size();
        bool kanji = state.kanji;
        bool kana = state.kana;
        // Step 3's return sequences before a character without a JIS code.
        auto leaveShifts = [&] {
            if (kana) {
                p = method == KanaMethod::Shift ? Put(p, kSi) : Put3(p, kEsc, '(', 'B');
                kana = false;
            }
            if (kanji) {
                p = Put3(p, kEsc, '(', 'B');
                kanji = false;
            }
        };
        [[maybe_unused]] const bool sse = simd::Enabled();
        std::size_t i = 0;
        while (i < n) {
            const unsigned char b = s[i];
            if (b < 0x80) {
                leaveShifts();
#if QUILLORY_SSE2
                // ASCII words sixteen bytes at a time.
                while (sse && n - i >= 16) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
                    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
                    const std::size_t run = high ? static_cast<unsigned>(__builtin_ctz(high)) : 16;
                    i += run, p += run;
                    if (run != 16) break;
                }
                if (i < n && s[i] >= 0x80) continue;
#endif
                while (i < n && s[i] < 0x80) p = Put(p, s[i++]);
                continue;
            }
            if (sjis::IsHalfWidthKana(b)) {
                if (method == KanaMethod::EightBit) {
                    p = Put(p, b);
                    ++i;
                    continue;
                }
                if (!kana) {
                    p = method == KanaMethod::Shift ? Put(p, kSo) : Put3(p, kEsc, '(', 'I');
                    kana = true;
                    kanji = false;
                }
                do {
                    p = Put(p, static_cast<unsigned char>(s[i++] - 0x80));
                } while (i < n && sjis::IsHalfWidthKana(s[i]));
                continue;
            }
            if (!IsLead(b)) {  // 0x80, 0xA0, 0xFD-0xFF
                leaveShifts();
                if (report) report->Note(i, static_cast<std::size_t>(p - start), 0);
                p = Put(p, b);
                ++i;
                continue;
            }
            if (i + 1 >= n) {  // a lone lead byte at the end is no character
                leaveShifts();
                if (report) report->Note(i, static_cast<std::size_t>(p - start), 0);
                break;
            }
            const unsigned char t = s[i + 1];
            const std::uint16_t j = JisOfPair(b, t);
            if (!j) {
                leaveShifts();
                if (report) report->Note(i, static_cast<std::size_t>(p - start), Decode(in, i));
                p = Put(Put(p, b), t);
                i += 2;
                continue;
            }
            if (kana) {
                if (method == KanaMethod::Shift) p = Put(p, kSi);
                kana = false;
            }
            if (!kanji) {
                std::memcpy(p, designationBytes, 8);  // the bound has room for 8
                p += designation.size();
                kanji = true;
            }
            detail::Store2(p, j);
            p += 2;
            i += 2;
            // The rest of a run of characters with codes, without the state tests.
#if QUILLORY_SSE2
            while (sse && n - i >= 16) {
                const std::size_t good = SjisPairs16ToJis(s + i, p);
                i += good, p += good;
                if (good != 16) break;
            }
#endif
            while (i + 1 < n) {
                const unsigned char row = detail::kLeadIndex[s[i]];
                if (row == detail::kNoLead) break;
                const std::uint16_t code = detail::kJisOfPair[row * 256u + s[i + 1]];
                if (!code) break;
                detail::Store2(p, code);
                p += 2;
                i += 2;
            }
        }
        if (options.asciiAtLineEnd) leaveShifts();
        state.kanji = kanji;
        state.kana = kana;
        return p;
    }
}

void SjisToJisLine(std::string_view in, std::string& out, JisState& state,
                   const JisOptions& options, Unconvertible* report) {
    AppendBounded(out, SjisToJisBound(in.size()),
                  [&](char* p) { return SjisToJisInto(in, p, state, options, report); });
}

}  // namespace quillory::codes
