#include <climits>

#include "format/format.h"
#include "format/line_search.h"
#include "format/list_edit.h"

namespace quillory::format {

using detail::Changed;
using detail::Edit;
using detail::MapTargets;
using detail::Unchanged;

namespace {

constexpr std::size_t npos = std::string_view::npos;

int Saturated(long long n) {
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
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

}  // namespace quillory::format
