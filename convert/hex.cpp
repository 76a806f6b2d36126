#include <cstring>

#include "convert/code_tables.h"
#include "convert/codes.h"

namespace quillory::codes {

using detail::AppendBounded;

namespace {

// "XX " for every byte, four bytes per entry so that one unaligned store writes a code.
constexpr std::array<std::array<char, 4>, 256> kByteCodes = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = {digits[b >> 4], digits[b & 15], ' ', 0};
    return t;
}();

inline char* PutByteCode(char* p, unsigned char b) {
    std::memcpy(p, kByteCodes[b].data(), 4);  // the fourth byte is overwritten next
    return p + 3;
}

inline char* PutJisCode(char* p, std::uint16_t j) {
    std::memcpy(p, kByteCodes[j >> 8].data(), 2);
    std::memcpy(p + 2, kByteCodes[j & 0xFF].data(), 4);
    return p + 5;
}

// HexByte(hi, lo) as kHigh[hi] | kLow[lo].
constexpr std::array<unsigned char, 256> kHigh = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = HexByte(static_cast<unsigned char>(b), '0');
    return t;
}();
constexpr std::array<unsigned char, 256> kLow = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<unsigned char>(HexDigitValue(static_cast<unsigned char>(b)));
    return t;
}();
inline unsigned char TableHexByte(unsigned char hi, unsigned char lo) {
    return static_cast<unsigned char>(kHigh[hi] | kLow[lo]);
}
static_assert(HexByte('0', 'F') == 0x0F && HexByte('x', 'z') == (kHigh['x'] | kLow['z']));

// The pairs-of-digits decoding both code readers start with; writes at most n bytes.
char* DecodeHexDigits(const unsigned char* s, std::size_t n, char* p) {
    std::size_t i = 0;
    while (i < n) {
        // Codes as this program writes them, "XX " and "XXXX ", in one step each, the two
        // forms told apart without a branch.
        if (i + 4 < n && s[i] != ' ') {
            const bool one = s[i + 2] == ' ';
            if (one || s[i + 4] == ' ') {
                const unsigned char v = TableHexByte(s[i], s[i + 1]);
                const unsigned char w = TableHexByte(s[i + 2], s[i + 3]);
                *p = static_cast<char>(v);
                p += v != 0;
                *p = static_cast<char>(w);  // kept only for the four-digit form
                p += !one & (w != 0);
                i += one ? 3 : 5;
                continue;
            }
        }
        if (i + 2 < n && s[i] != ' ' && s[i + 2] == ' ') {
            const unsigned char v = HexByte(s[i], s[i + 1]);
            if (v) *p++ = static_cast<char>(v);
            i += 3;
            continue;
        }
        if (i + 4 < n && s[i] != ' ' && s[i + 2] != ' ' && s[i + 4] == ' ') {
            const unsigned char v = HexByte(s[i], s[i + 1]);
            if (v) *p++ = static_cast<char>(v);
            const unsigned char w = HexByte(s[i + 2], s[i + 3]);
            if (w) *p++ = static_cast<char>(w);
            i += 5;
            continue;
        }
        const unsigned char b = s[i];
        if (b == ' ') {
            ++i;
        } else if (i + 1 < n) {
            const unsigned char v = HexByte(b, s[i + 1]);
            if (v) *p++ = static_cast<char>(v);
            i += 2;
        } else {
            *p++ = static_cast<char>(b);
            ++i;
        }
    }
    return p;
}

}  // namespace

char* CharsToHexInto(std::string_view in, char* p) {
    for (unsigned char b : in) p = PutByteCode(p, b);
    return p;
}

void CharsToHexLine(std::string_view in, std::string& out) {
    AppendBounded(out, CharsToHexBound(in.size()), [&](char* p) { return CharsToHexInto(in, p); });
}

char* CharsToJisHexInto(std::string_view in, char* p) {
    // Five bytes for two, three for one; +3 for the four-byte stores.
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (detail::kLeadIndex[b] == detail::kNoLead) {
            p = PutByteCode(p, b);
            ++i;
            continue;
        }
        if (i + 1 >= n) break;  // a lone lead byte at the end is no character
        const unsigned char t = s[i + 1];
        if (sjis::IsTrailByte(t)) {
            p = PutJisCode(p, detail::JisOfPair(b, t));  // 0000 when it has none
        } else {
            // A malformed pair keeps both bytes, so that reading the codes back restores it.
            p = PutByteCode(PutByteCode(p, b), t);
        }
        i += 2;
    }
    return p;
}

void CharsToJisHexLine(std::string_view in, std::string& out) {
    AppendBounded(out, CharsToJisHexBound(in.size()),
                  [&](char* p) { return CharsToJisHexInto(in, p); });
}

char* HexToCharsInto(std::string_view in, char* p) {
    return DecodeHexDigits(reinterpret_cast<const unsigned char*>(in.data()), in.size(), p);
}

void HexToCharsLine(std::string_view in, std::string& out) {
    AppendBounded(out, HexToCharsBound(in.size()), [&](char* p) { return HexToCharsInto(in, p); });
}

char* JisHexToCharsInto(std::string_view in, char* p) {
    // Decode the digits in place, then pair the bytes up; neither step writes more than it
    // reads, so the second can rewrite the first's output from its start.
    char* const begin = p;
    const char* const end =
        DecodeHexDigits(reinterpret_cast<const unsigned char*>(in.data()), in.size(), p);
    const std::size_t m = static_cast<std::size_t>(end - begin);
    const auto* t = reinterpret_cast<const unsigned char*>(begin);
    std::size_t k = 0;
    while (k < m) {
        const unsigned char row = t[k];
        const unsigned char cell = k + 1 < m ? t[k + 1] : 0;
        const std::uint16_t c = detail::SjisOfJis(row, cell);
        if (c) {
            p[0] = static_cast<char>(c >> 8);
            p[1] = static_cast<char>(c);
            p += 2;
            k += 2;
        } else if (detail::kLeadIndex[row] != detail::kNoLead) {
            // Decoded Shift-JIS: keep the character whole.
            *p++ = static_cast<char>(row);
            if (k + 1 < m) *p++ = static_cast<char>(cell);
            k += 2;
        } else {
            *p++ = static_cast<char>(row);
            ++k;
        }
    }
    return p;
}

void JisHexToCharsLine(std::string_view in, std::string& out) {
    AppendBounded(out, JisHexToCharsBound(in.size()),
                  [&](char* p) { return JisHexToCharsInto(in, p); });
}

}  // namespace quillory::codes
