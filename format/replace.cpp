#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>

#include "format/format.h"
#include "format/line_search.h"
#include "format/list_edit.h"

namespace quillory::format {

using detail::Changed;
using detail::Edit;
using detail::IsLead;
using detail::MapTargets;
using detail::Unchanged;

namespace {

constexpr std::size_t npos = std::string_view::npos;

int Saturated(long long n) {
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

bool Before(const char* a, const char* b) {
    return std::less<const char*>()(a, b);
}

// Whether one range of `storage` holds every line of `in`, each after the one before.
bool LaidInOrder(const LineList& in, const std::vector<std::string_view>& storage) {
    if (in.empty()) return false;
    const char* first = in[0].data();
    for (const auto& r : storage) {
        if (Before(first, r.data()) || Before(r.data() + r.size(), first + in[0].size())) continue;
        const char* end = first + in[0].size();
        const char* const rangeEnd = r.data() + r.size();
        for (std::size_t i = 1, n = in.size(); i < n; ++i) {
            const std::string_view line = in[i];
            if (Before(line.data(), end) || Before(rangeEnd, line.data() + line.size()))
                return false;
            end = line.data() + line.size();
        }
        return true;
    }
    return false;
}

// FindCharAligned for a caller that already knows where the needle's bytes first occur at or
// after `from`: `first` (npos when nowhere).
std::size_t CharAlignedFrom(std::string_view line, std::size_t from, std::size_t first,
                            std::string_view needle) {
    std::size_t pos = from;
    while (first != npos) {
        while (pos < first) pos += IsLead(line[pos]) ? 2 : 1;
        if (pos == first) return first;
        // The hit began on a second byte; go on from the character after it.
        if (pos >= line.size() || needle.size() > line.size() - pos) return npos;
        const char* hit = FindBytes(line.data() + pos, line.size() - pos, needle);
        first = hit ? static_cast<std::size_t>(hit - line.data()) : npos;
    }
    return npos;
}

}  // namespace

Replaced ReplaceString(const LineList& in, TargetFn target, std::string_view search,
                       std::string_view replacement) {
    // A range without an end string is the start string alone: the same walk.
    return ReplaceRange(in, target, search, std::string_view(), replacement);
}

Replaced ReplaceRange(const LineList& in, TargetFn target, std::string_view startString,
                      std::string_view endString, std::string_view replacement) {
    return ReplaceRange(in, target, startString, endString, replacement, in.StorageInUse());
}

Replaced ReplaceRange(const LineList& in, TargetFn target, std::string_view startString,
                      std::string_view endString, std::string_view replacement,
                      const std::vector<std::string_view>& storage) {
    // An empty start string would match everywhere and never end: it replaces nothing.
    if (startString.empty()) return {in, 0};
    if (LaidInOrder(in, storage))
        return ReplaceInBlock(in, target, startString, endString, replacement);
    return ReplaceRangeByLines(in, target, startString, endString, replacement, storage);
}

Replaced ReplaceRangeByLines(const LineList& in, TargetFn target, std::string_view startString,
                             std::string_view endString, std::string_view replacement,
                             const std::vector<std::string_view>& storage) {
    if (startString.empty()) return {in, 0};
    // A line without the start string's bytes anywhere has no match on a character either;
    // the lines that have them are walked by characters as before. Every line is still asked
    // whether it is a target, in order.
    std::vector<char> hits;
    LinesContaining(in, startString, storage, hits);
    auto candidate = [&](std::size_t i) { return target(i) && hits[i]; };
    long long count = 0;
    LineList lines =
        MapTargets(in, candidate, [&](std::string_view line, std::string& buf) -> Edit {
            std::size_t hit = FindCharAligned(line, 0, startString);
            if (hit == npos) return Unchanged();
            buf.clear();
            std::size_t done = 0;
            do {
                ++count;
                buf.append(line, done, hit - done);
                buf.append(replacement);
                // The replacement is never searched again: go on in the line after the match.
                done = hit + startString.size();
                if (!endString.empty()) {
                    const std::size_t end = FindCharAligned(line, done, endString);
                    if (end != npos) done = end + endString.size();
                }
                hit = FindCharAligned(line, done, startString);
            } while (hit != npos);
            buf.append(line, done);
            return Changed(buf);
        });
    return {std::move(lines), Saturated(count)};
}

Replaced ReplaceInBlock(const LineList& in, TargetFn target, std::string_view startString,
                        std::string_view endString, std::string_view replacement) {
    if (startString.empty() || in.empty()) return {in, 0};
    const std::size_t n = in.size();
    const std::size_t m = startString.size();
    const char* const to = in[n - 1].data() + in[n - 1].size();
    // The new list is made only once a line changes; lines that stay are shared.
    LineList out;
    bool made = false;
    std::size_t asked = 0, put = 0;  // lines asked whether they are targets, lines put out
    auto askUpTo = [&](std::size_t k) {
        for (; asked < k; ++asked) (void)target(asked);
    };
    auto shareUpTo = [&](std::size_t k) {
        if (!made) {
            out.reserve(n);
            made = true;
        }
        for (; put < k; ++put) out.push_back_shared(in, put);
    };
    long long count = 0;
    std::string buf;
    std::size_t k = 0;  // the line the scan is in or before
    const char* scan = in[0].data();
    while (k < n) {
        const char* hit = FindBytes(scan, static_cast<std::size_t>(to - scan), startString);
        if (!hit) break;
        while (k < n && !Before(hit, in[k].data() + in[k].size())) ++k;
        if (k == n) break;
        const std::string_view line = in[k];
        if (Before(hit, line.data())) {  // in the bytes between lines
            scan = line.data();
            continue;
        }
        scan = line.data() + line.size();
        if (Before(scan, hit + m)) continue;  // runs over the line's end: none lies in it
        askUpTo(k);
        ++asked;
        std::size_t match = npos;
        if (target(k))
            match =
                CharAlignedFrom(line, 0, static_cast<std::size_t>(hit - line.data()), startString);
        if (match == npos) {
            ++k;
            continue;
        }
        shareUpTo(k);
        buf.clear();
        std::size_t done = 0;
        do {
            ++count;
            buf.append(line, done, match - done);
            buf.append(replacement);
            // The replacement is never searched again: go on in the line after the match.
            done = match + m;
            if (!endString.empty()) {
                const std::size_t end = FindCharAligned(line, done, endString);
                if (end != npos) done = end + endString.size();
            }
            match = FindCharAligned(line, done, startString);
        } while (match != npos);
        buf.append(line, done);
        out.push_back(buf);
        ++put;
        ++k;
    }
    askUpTo(n);
    if (!made) return {in, 0};
    shareUpTo(n);
    return {std::move(out), Saturated(count)};
}

}  // namespace quillory::format
