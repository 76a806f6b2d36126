// What a document operation reports to the front end that ran it; the core shows nothing itself.
#pragma once

#include <cstddef>
#include <utility>

#include "convert/codes.h"
#include "text/textfile.h"

namespace quillory {

struct Outcome {
    long long count = 0;  // replacements made, characters counted
    FileResult file;      // the file an operation read (revert)
    // Characters a conversion could not carry over, and where the first one stands (1-based;
    // 0 while there is none).
    struct Unconvertible {
        long long count = 0;
        std::size_t line = 0, column = 0;
    } unconvertible;
    bool ok() const { return file.ok(); }

    static Outcome Counted(long long n) {
        Outcome o;
        o.count = n;
        return o;
    }
    // A conversion's report; its 0-based line and byte column become 1-based.
    static Outcome NotConverted(const codes::UnconvertibleInText& u) {
        Outcome o;
        o.unconvertible.count = static_cast<long long>(u.count);
        if (u.count != 0) {
            o.unconvertible.line = u.firstLine + 1;
            o.unconvertible.column = u.firstColumn + 1;
        }
        return o;
    }
    static Outcome Read(FileResult r) {
        Outcome o;
        o.file = std::move(r);
        return o;
    }
};

}  // namespace quillory
