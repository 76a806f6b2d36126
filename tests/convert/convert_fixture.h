// Helpers for the conversion tests: hex dumps from the test support and a call of a line
// converter on one string (the tests that drive a document add tests/support/test_doc.h).
#pragma once

#include <string>

#include "tests/support/hex.h"

namespace quillory::testing {

// Runs a line converter of the form f(in, out) on one string.
template <class F>
std::string Convert(F&& f, const std::string& in) {
    std::string out;
    f(in, out);
    return out;
}

}  // namespace quillory::testing
