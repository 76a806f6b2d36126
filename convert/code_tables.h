// Lookup tables the code converters share, built at compile time from the arithmetic in sjis.h,
// and the append helper that lets a converter write through a raw pointer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/sjis.h"

namespace quillory::codes::detail {

inline constexpr unsigned char kNoLead = 0xFF;

// Row of the pair tables for each lead byte (0-59), kNoLead for other bytes.
inline constexpr std::array<unsigned char, 256> kLeadIndex = [] {
    std::array<unsigned char, 256> t{};
    unsigned char row = 0;
    for (int b = 0; b < 256; ++b)
        t[b] = sjis::IsLeadByte(static_cast<unsigned char>(b)) ? row++ : kNoLead;
    return t;
}();
inline constexpr std::size_t kLeadRows = 60;

// JIS code of every lead/second-byte pair, 0 when it has none.
inline constexpr std::array<std::uint16_t, kLeadRows* 256> kJisOfPair = [] {
    std::array<std::uint16_t, kLeadRows * 256> t{};
    for (int lead = 0; lead < 256; ++lead) {
        if (kLeadIndex[lead] == kNoLead) continue;
        for (int trail = 0; trail < 256; ++trail)
            t[kLeadIndex[lead] * 256 + trail] = sjis::JisFromSjis(
                static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
    }
    return t;
}();

inline std::uint16_t JisOfPair(unsigned char lead, unsigned char trail) {
    return kJisOfPair[kLeadIndex[lead] * 256u + trail];
}

// Grows `out` by at most `bound` bytes, lets `write(begin)` fill them and return its end, and
// trims `out` to what was written. Converters know their worst-case growth per input byte.
template <class Writer>
inline void AppendBounded(std::string& out, std::size_t bound, Writer&& write) {
    const std::size_t base = out.size();
    out.resize(base + bound);
    char* const begin = out.data() + base;
    char* const end = write(begin);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

inline unsigned char Byte(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

}  // namespace quillory::codes::detail
