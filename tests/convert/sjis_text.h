// Test text written in UTF-8 and turned into code page 932 bytes by the C library's iconv,
// so that the expected values do not come from the tables under test.
#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/hex.h"

namespace quillory::testing {

inline std::string Sj(std::string_view utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 iconv");
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || inLeft != 0)
        throw std::runtime_error("not encodable in CP932: " + std::string(utf8));
    out.resize(out.size() - outLeft);
    return out;
}

// The code page 932 characters of a UTF-8 string, one string each.
inline std::vector<std::string> SjChars(std::string_view utf8) {
    std::vector<std::string> chars;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        chars.push_back(Sj(utf8.substr(i, len)));
        i += len;
    }
    return chars;
}

}  // namespace quillory::testing
