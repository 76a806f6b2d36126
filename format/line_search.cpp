#include "format/line_search.h"

#include <cstring>
#include <functional>

#include "convert/simd.h"

namespace quillory::format {

namespace {

// The middle of a needle is a few bytes: compared in place, without a call.
inline bool Same(const char* a, const char* b, std::size_t n) {
    if (n > 8) return std::memcmp(a, b, n) == 0;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool Within(const std::string_view& range, const char* p, std::size_t n) {
    return !std::less<const char*>()(p, range.data()) &&
           !std::less<const char*>()(range.data() + range.size(), p + n);
}

}  // namespace

const char* FindBytes(const char* p, std::size_t n, std::string_view needle) {
    const std::size_t m = needle.size();
    if (m > n) return nullptr;
    if (m == 1) return static_cast<const char*>(std::memchr(p, needle[0], n));
    const char first = needle[0];
    const char last = needle[m - 1];
    const std::size_t starts = n - m + 1;  // places 0 .. n - m
    std::size_t i = 0;
#if QUILLORY_SSE2
    // The needle's first and last bytes compared sixteen places at a time; the rest only
    // where both agree.
    const __m128i f = _mm_set1_epi8(first);
    const __m128i l = _mm_set1_epi8(last);
    for (const bool sse = simd::Enabled(); sse && i + 16 <= starts; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + m - 1));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, f), _mm_cmpeq_epi8(b, l))));
        while (mask) {
            const auto k = static_cast<std::size_t>(__builtin_ctz(mask));
            if (Same(p + i + k + 1, needle.data() + 1, m - 2)) return p + i + k;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < starts; ++i)
        if (p[i] == first && p[i + m - 1] == last && Same(p + i + 1, needle.data() + 1, m - 2))
            return p + i;
    return nullptr;
}

void LinesContaining(const LineList& lines, std::string_view needle,
                     const std::vector<std::string_view>& storage, std::vector<char>& hits) {
    const std::size_t n = lines.size();
    const std::size_t m = needle.size();
    hits.assign(n, 0);
    if (m == 0) return;
    const std::string_view* range = nullptr;  // where the last line was found
    auto rangeOf = [&](std::string_view line) -> const std::string_view* {
        if (range && Within(*range, line.data(), line.size())) return range;
        for (const auto& r : storage)
            if (Within(r, line.data(), line.size())) return &r;
        return nullptr;
    };
    std::size_t i = 0;
    while (i < n) {
        const std::string_view line = lines[i];
        if (line.size() < m) {
            ++i;
            continue;
        }
        range = rangeOf(line);
        if (!range) {
            hits[i] = FindBytes(line.data(), line.size(), needle) != nullptr;
            ++i;
            continue;
        }
        // The run: the lines after it that lie further on in the same range (short lines,
        // which cannot hold the needle, do not end it).
        std::size_t j = i;
        const char* end = line.data() + line.size();
        for (std::size_t k = i + 1; k < n; ++k) {
            const std::string_view next = lines[k];
            if (next.size() < m) {
                j = k;
                continue;
            }
            if (std::less<const char*>()(next.data(), end) ||
                !Within(*range, next.data(), next.size()))
                break;
            j = k;
            end = next.data() + next.size();
        }
        // One scan from the run's first line to its last; each hit counts for the line it lies
        // in whole, and the scan goes on from the start of the next line (a hit that runs over
        // a line's end means no later one lies in that line).
        std::size_t k = i;
        const char* at = line.data();
        while (k <= j) {
            const char* hit = FindBytes(at, static_cast<std::size_t>(end - at), needle);
            if (!hit) break;
            while (k <= j && (lines[k].size() < m ||
                              !std::less<const char*>()(hit, lines[k].data() + lines[k].size())))
                ++k;
            if (k > j) break;
            const char* start = lines[k].data();
            if (std::less<const char*>()(hit, start)) {
                at = start;  // in the bytes between lines
                continue;
            }
            if (!std::less<const char*>()(start + lines[k].size(), hit + m)) hits[k] = 1;
            for (++k; k <= j && lines[k].size() < m;) ++k;
            if (k > j) break;
            at = lines[k].data();
        }
        i = j + 1;
    }
}

}  // namespace quillory::format
