// Shared plumbing of the list operations (internal to the format library).
#pragma once

#include <climits>
#include <string>
#include <string_view>

#include "convert/sjis.h"
#include "format/format.h"

namespace quillory::format::detail {

// What an edit did to one target line: unchanged, or its new bytes (in the scratch buffer or a
// part of the old line).
struct Edit {
    bool changed = false;
    std::string_view text;
};
inline Edit Unchanged() {
    return {};
}
inline Edit Changed(std::string_view text) {
    return {true, text};
}

// Runs `edit(line, scratch)` over the target lines; every other line, and every line the edit
// leaves alone, is shared with `in`.
template <class F>
LineList MapTargets(const LineList& in, TargetFn target, F&& edit) {
    LineList out;
    out.reserve(in.size());
    std::string scratch;
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (target(i)) {
            const Edit e = edit(in[i], scratch);
            if (e.changed) {
                out.push_back(e.text);
                continue;
            }
        }
        out.push_back_shared(in, i);
    }
    return out;
}

// Moves the end line by `delta` lines without leaving the int range.
inline void MoveEndLine(int& endLine, long long delta) {
    long long v = static_cast<long long>(endLine) + delta;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    endLine = static_cast<int>(v);
}

inline bool IsLead(char c) {
    return sjis::IsLeadByte(static_cast<unsigned char>(c));
}

}  // namespace quillory::format::detail
