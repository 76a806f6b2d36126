// Helpers for the conversion tests: documents and hex dumps from the test support, and a call of
// a line converter on one string.
#pragma once

#include <string>

#include "tests/support/hex.h"
#include "tests/support/test_doc.h"

namespace quillory::testing {

// Runs a line converter of the form f(in, out) on one string.
template <class F>
std::string Convert(F&& f, const std::string& in) {
    std::string out;
    f(in, out);
    return out;
}

}  // namespace quillory::testing
