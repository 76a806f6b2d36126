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
    // Characters a conversion could not carry over, and where the first one stands (0-based,
    // as the conversions count; the front end that tells the user counts from 1).
    codes::UnconvertibleInText unconvertible;
    bool ok() const { return file.ok(); }

    static Outcome Counted(long long n) {
        Outcome o;
        o.count = n;
        return o;
    }
    static Outcome NotConverted(const codes::UnconvertibleInText& u) {
        Outcome o;
        o.unconvertible = u;
        return o;
    }
    static Outcome Read(FileResult r) {
        Outcome o;
        o.file = std::move(r);
        return o;
    }
};

}  // namespace quillory
