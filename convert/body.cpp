#include "convert/body.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quillory::codes {

namespace {

constexpr unsigned char kSpace = 0xFE;  // white space: skipped
constexpr unsigned char kPad = 0xFD;    // '='
constexpr unsigned char kBad = 0xFF;

constexpr std::array<unsigned char, 256> kSextet = [] {
    std::array<unsigned char, 256> t{};
    for (auto& v : t) v = kBad;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
    for (unsigned char c : {' ', '\t', '\r', '\n', '\v', '\f'}) t[c] = kSpace;
    t['='] = kPad;
    return t;
}();

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool IsBase64Line(std::string_view line) {
    for (unsigned char c : line)
        if (kSextet[c] == kBad) return false;
    return true;
}

bool Base64DecodeAppend(std::string_view in, std::string& out, Base64State& state) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    const std::size_t base = out.size();
    out.resize(base + n / 4 * 3 + 3);
    auto* p = reinterpret_cast<unsigned char*>(out.data() + base);
    unsigned bits = state.bits, count = state.count;
    bool ok = true;
    std::size_t i = 0;
    while (i < n) {
        // Whole quanta four bytes at a time while nothing is pending.
        if (count == 0 && !state.padded) {
            while (n - i >= 4) {
                const unsigned a = kSextet[s[i]], b = kSextet[s[i + 1]], c = kSextet[s[i + 2]],
                               d = kSextet[s[i + 3]];
                if ((a | b | c | d) >= 64) break;
                const unsigned v = a << 18 | b << 12 | c << 6 | d;
                p[0] = static_cast<unsigned char>(v >> 16);
                p[1] = static_cast<unsigned char>(v >> 8);
                p[2] = static_cast<unsigned char>(v);
                p += 3;
                i += 4;
            }
            if (i >= n) break;
        }
        const unsigned v = kSextet[s[i++]];
        if (v == kSpace) continue;
        if (v == kBad) {
            ok = false;
            break;
        }
        if (v == kPad) {
            // Padding ends the quantum: two sextets give one byte, three give two.
            if (!state.padded) {
                if (count == 2) *p++ = static_cast<unsigned char>(bits >> 4);
                if (count == 3) {
                    *p++ = static_cast<unsigned char>(bits >> 10);
                    *p++ = static_cast<unsigned char>(bits >> 2);
                }
                if (count < 2) {
                    ok = false;
                    break;
                }
                state.padded = true;
                bits = count = 0;
            }
            continue;
        }
        if (state.padded) {
            ok = false;
            break;
        }
        bits = bits << 6 | v;
        if (++count == 4) {
            p[0] = static_cast<unsigned char>(bits >> 16);
            p[1] = static_cast<unsigned char>(bits >> 8);
            p[2] = static_cast<unsigned char>(bits);
            p += 3;
            bits = count = 0;
        }
    }
    state.bits = bits;
    state.count = count;
    out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(p) - out.data()));
    return ok;
}

bool Base64Finish(std::string& out, Base64State& state) {
    const unsigned bits = state.bits, count = state.count;
    state = {};
    if (count == 1) return false;
    if (count == 2) out += static_cast<char>(bits >> 4);
    if (count == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
    }
    return true;
}

void Base64EncodeAppend(std::string_view bytes, std::string& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const std::size_t base = out.size();
    out.resize(base + Base64EncodedSize(n));
    char* p = out.data() + base;
    std::size_t i = 0;
    for (; n - i >= 3; i += 3) {
        const unsigned v = unsigned{s[i]} << 16 | unsigned{s[i + 1]} << 8 | s[i + 2];
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = kAlphabet[v >> 6 & 63];
        *p++ = kAlphabet[v & 63];
    }
    if (n - i == 1) {
        const unsigned v = unsigned{s[i]} << 16;
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = '=';
        *p++ = '=';
    } else if (n - i == 2) {
        const unsigned v = unsigned{s[i]} << 16 | unsigned{s[i + 1]} << 8;
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = kAlphabet[v >> 6 & 63];
        *p++ = '=';
    }
}

QpLine QpDecodeLineAppend(std::string_view in, std::string& out) {
    QpLine r;
    std::size_t n = in.size();
    // Blanks after a soft break were added on the way; other blanks at the end are kept, as
    // Python's quopri keeps them, so that text that was no quoted-printable loses nothing.
    std::size_t end = n;
    while (end > 0 && (in[end - 1] == ' ' || in[end - 1] == '\t')) --end;
    if (end > 0 && in[end - 1] == '=') {
        r.softBreak = true;
        n = end - 1;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t base = out.size();
    out.resize(base + n);
    char* p = out.data() + base;
    std::size_t i = 0;
    while (i < n) {
        const void* eq = std::memchr(s + i, '=', n - i);
        const std::size_t e =
            eq ? static_cast<std::size_t>(static_cast<const unsigned char*>(eq) - s) : n;
        std::memcpy(p, s + i, e - i);
        p += e - i;
        i = e;
        if (i >= n) break;
        const int hi = i + 2 < n ? HexValue(s[i + 1]) : -1;
        const int lo = hi >= 0 ? HexValue(s[i + 2]) : -1;
        if (lo >= 0 && (hi | lo) != 0) {
            *p++ = static_cast<char>(hi << 4 | lo);
            i += 3;
            continue;
        }
        if (r.bad++ == 0) r.firstBad = i;
        *p++ = '=';
        ++i;
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    return r;
}

}  // namespace quillory::codes
