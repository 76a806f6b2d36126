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

// Value of a hexadecimal digit of either case, 0xFF for other bytes.
constexpr std::array<unsigned char, 256> kHex = [] {
    std::array<unsigned char, 256> t{};
    for (auto& v : t) v = 0xFF;
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 6; ++i) {
        t['A' + i] = static_cast<unsigned char>(10 + i);
        t['a' + i] = static_cast<unsigned char>(10 + i);
    }
    return t;
}();

}  // namespace

bool IsBase64Line(std::string_view line) {
    for (unsigned char c : line)
        if (kSextet[c] == kBad) return false;
    return true;
}

char* Base64DecodeInto(std::string_view in, char* out, Base64State& state, bool* ok) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    auto* p = reinterpret_cast<unsigned char*>(out);
    unsigned bits = state.bits, count = state.count;
    *ok = true;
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
            *ok = false;
            break;
        }
        if (v == kPad) {
            // Padding ends the quantum: two sextets give one byte, three give two.
            if (!state.padded) {
                if (count < 2) {
                    *ok = false;
                    break;
                }
                if (count == 2) *p++ = static_cast<unsigned char>(bits >> 4);
                if (count == 3) {
                    *p++ = static_cast<unsigned char>(bits >> 10);
                    *p++ = static_cast<unsigned char>(bits >> 2);
                }
                state.padded = true;
                bits = count = 0;
            }
            continue;
        }
        if (state.padded) {
            *ok = false;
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
    return reinterpret_cast<char*>(p);
}

bool Base64DecodeAppend(std::string_view in, std::string& out, Base64State& state) {
    const std::size_t base = out.size();
    out.resize(base + Base64DecodedBound(in.size()));
    bool ok;
    char* end = Base64DecodeInto(in, out.data() + base, state, &ok);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return ok;
}

char* Base64FinishInto(char* out, Base64State& state, bool* ok) {
    const unsigned bits = state.bits, count = state.count;
    state = {};
    *ok = count != 1;
    if (count == 2) *out++ = static_cast<char>(bits >> 4);
    if (count == 3) {
        *out++ = static_cast<char>(bits >> 10);
        *out++ = static_cast<char>(bits >> 2);
    }
    return out;
}

bool Base64Finish(std::string& out, Base64State& state) {
    char tail[2];
    bool ok;
    char* end = Base64FinishInto(tail, state, &ok);
    out.append(tail, static_cast<std::size_t>(end - tail));
    return ok;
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
        const unsigned char c = s[i];
        if (c != '=') {
            *p++ = static_cast<char>(c);
            ++i;
            continue;
        }
        const unsigned hi = i + 2 < n ? kHex[s[i + 1]] : 0xFF;
        const unsigned lo = hi != 0xFF ? kHex[s[i + 2]] : 0xFF;
        if (lo != 0xFF && (hi | lo) != 0) {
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
