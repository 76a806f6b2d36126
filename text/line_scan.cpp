#include "text/line_scan.h"

#include <cstdint>

#include "text/simd.h"

namespace quillory {

namespace {

constexpr char kEof = 0x1A;

class Cutter {
  public:
    Cutter(const char* data, std::vector<std::string_view>& lines) : start_(data), lines_(lines) {}

    // Handles one of the three bytes the scan stops at; false once the text has ended.
    bool At(const char* p) {
        if (*p == '\n') {
            const char* e = p;
            if (e > start_ && e[-1] == '\r') --e;  // CR LF reads as LF
            Emit(e);
            start_ = p + 1;
            nul_ = nullptr;
            return true;
        }
        if (*p == '\0') {
            if (!nul_) nul_ = p;
            return true;
        }
        Last(p);  // 0x1A
        return false;
    }
    // The piece from the line start to `end` without an LF.
    void Last(const char* end) {
        if (end > start_) Emit(end);
        start_ = end;
    }
    const char* start() const { return start_; }

  private:
    void Emit(const char* e) {
        if (nul_ && nul_ < e) e = nul_;
        if (e > start_ && e[-1] == '\r') --e;
        lines_.emplace_back(start_, static_cast<std::size_t>(e - start_));
    }
    const char* start_;
    const char* nul_ = nullptr;
    std::vector<std::string_view>& lines_;
};

}  // namespace

LineScan ScanTextLines(const char* data, std::size_t size, bool atEnd,
                       std::vector<std::string_view>& lines) {
    Cutter cut(data, lines);
    std::size_t i = 0;
#if QUILLORY_SSE2
    // Sixty-four bytes a round: the three stop bytes are rare, so the mask is mostly empty.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i eof = _mm_set1_epi8(kEof);
    const __m128i zero = _mm_setzero_si128();
    auto mask16 = [&](const char* p) -> std::uint64_t {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, eof)), _mm_cmpeq_epi8(v, zero));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(hit));
    };
    while (simd::Enabled() && size - i >= 64) {
        const char* p = data + i;
        std::uint64_t m =
            mask16(p) | mask16(p + 16) << 16 | mask16(p + 32) << 32 | mask16(p + 48) << 48;
        while (m) {
            const unsigned k = static_cast<unsigned>(__builtin_ctzll(m));
            m &= m - 1;
            if (!cut.At(p + k)) return {static_cast<std::size_t>(p + k - data), true};
        }
        i += 64;
    }
#endif
    for (; i < size; ++i) {
        const char c = data[i];
        if ((c == '\n' || c == '\0' || c == kEof) && !cut.At(data + i)) return {i, true};
    }
    if (atEnd) {
        cut.Last(data + size);
        return {size, false};
    }
    return {static_cast<std::size_t>(cut.start() - data), false};
}

bool IsPlainText(const char* data, std::size_t size, std::string_view terminator) {
    if (size == 0) return true;
    if (data[size - 1] != '\n') return false;
    const bool crlf = terminator == "\r\n";
    if (!crlf && terminator != "\n") return false;
    // CR LF: every LF has one CR before it, not two; LF: no LF has a CR before it.
    auto lineEndOk = [&](std::size_t i) {
        const bool cr = i >= 1 && data[i - 1] == '\r';
        if (!crlf) return !cr;
        return cr && !(i >= 2 && data[i - 2] == '\r');
    };
    std::size_t i = 0;
#if QUILLORY_SSE2
    // Bit masks of sixty-four bytes at a time; `crs` carries the CRs of the round before.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i eof = _mm_set1_epi8(kEof);
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t before = 0;  // the CR bits of the last round, for the first two bytes
    std::uint64_t fault = 0;
    while (simd::Enabled() && size - i >= 64) {
        std::uint64_t lfs = 0, crs = 0, bad = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16 * k));
            auto bits = [&](__m128i m) {
                return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(m))} << (16 * k);
            };
            lfs |= bits(_mm_cmpeq_epi8(v, lf));
            crs |= bits(_mm_cmpeq_epi8(v, cr));
            bad |= bits(_mm_or_si128(_mm_cmpeq_epi8(v, eof), _mm_cmpeq_epi8(v, zero)));
        }
        const std::uint64_t cr1 = crs << 1 | before >> 63;  // a CR right before
        const std::uint64_t cr2 = crs << 2 | before >> 62;  // a CR two bytes before
        fault |= bad | (crlf ? (lfs & ~cr1) | (lfs & cr2) : lfs & cr1);
        if (fault) return false;
        before = crs;
        i += 64;
    }
#endif
    for (; i < size; ++i) {
        const char c = data[i];
        if (c == '\0' || c == kEof) return false;
        if (c == '\n' && !lineEndOk(i)) return false;
    }
    return true;
}

}  // namespace quillory
