// The target conditions of the line editing tables.
#pragma once

#include <string>

#include "core/doc.h"
#include "tests/support/test_doc.h"

namespace quillory::testing {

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

    void ApplyTo(Document& doc) const {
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
