// A document over given lines for the line editing tests.
#pragma once

#include <string>
#include <vector>

#include "core/doc.h"
#include "core/profile.h"

namespace quillory::testing {

using Lines = std::vector<std::string>;

inline LineList MakeList(const Lines& lines) {
    LineList list;
    for (const auto& l : lines) list.push_back(l);
    return list;
}

struct TestDoc {
    explicit TestDoc(const Lines& lines) : doc(profile) { doc.SetLines(MakeList(lines)); }
    Lines lines() const { return doc.m_lines.ToStrings(); }

    CMemoryProfile profile;
    CQuilloryDoc doc;
};

// The target conditions of a table case: the range (end 0 = the last line), the interval and
// the exclusive switch; the search string stays empty unless a case sets it.
struct Targets {
    Targets(int s = 1, int e = 0, int n = 1, int x = 0)
        : start(s), end(e), interval(n), exclusive(x) {}
    int start;
    int end;
    int interval;
    int exclusive;
    std::string search;

    void ApplyTo(CQuilloryDoc& doc) const {
        // The range as it stands, unordered: an empty document keeps 1..0.
        const int last = end == 0 ? static_cast<int>(doc.GetLineCount()) : end;
        doc.SetTarget(
            TargetLines(start, start, search, interval, exclusive != 0).WithEndMovedTo(last));
    }
};

// Every line but line `n` (1-based) is a target.
inline Targets AllBut(int n) {
    return Targets(n, n, 1, 1);
}

}  // namespace quillory::testing
