#include "convert/cp932.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "convert/sjis.h"

namespace quillory::cp932 {

namespace {

struct Tables {
    // Index: the byte for one-byte characters, lead * 256 + trail for pairs.
    std::array<char32_t, 65536> decode{};
    std::unordered_map<char32_t, std::uint16_t> encode;
};

char32_t IconvDecode(iconv_t cd, const unsigned char* in, std::size_t n) {
    char inbuf[2] = {static_cast<char>(in[0]), static_cast<char>(n > 1 ? in[1] : 0)};
    char32_t out[4] = {};
    char* ip = inbuf;
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = n, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return 0;
    if (sizeof out - ol != sizeof(char32_t)) return 0;  // one character only
    return out[0];
}

int IconvEncode(iconv_t cd, char32_t c, unsigned char* out) {
    char32_t in[1] = {c};
    char* ip = reinterpret_cast<char*>(in);
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = sizeof in, ol = 2;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return 0;
    return static_cast<int>(2 - ol);
}

std::unique_ptr<Tables> Build() {
    auto t = std::make_unique<Tables>();
    iconv_t dec = iconv_open("UTF-32LE", "CP932");
    iconv_t enc = iconv_open("CP932", "UTF-32LE");
    if (dec == reinterpret_cast<iconv_t>(-1) || enc == reinterpret_cast<iconv_t>(-1)) {
        // Without glibc's converter fall back to what needs no table.
        for (unsigned b = 0; b < 0x80; ++b) t->decode[b] = b;
        for (unsigned b = 0xA1; b <= 0xDF; ++b) t->decode[b] = 0xFF61 + (b - 0xA1);
    } else {
        for (unsigned b = 0; b < 256; ++b) {
            if (sjis::IsLeadByte(static_cast<unsigned char>(b))) continue;
            if (b == 0x80 || b == 0xA0 || b >= 0xFD) continue;
            unsigned char in[1] = {static_cast<unsigned char>(b)};
            t->decode[b] = b < 0x80 ? b : IconvDecode(dec, in, 1);
        }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!sjis::IsLeadByte(static_cast<unsigned char>(lead))) continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (!sjis::IsTrailByte(static_cast<unsigned char>(trail))) continue;
                unsigned char in[2] = {static_cast<unsigned char>(lead),
                                       static_cast<unsigned char>(trail)};
                t->decode[lead << 8 | trail] = IconvDecode(dec, in, 2);
            }
        }
    }
    // The encoding of each decodable character is iconv's own choice (it settles the
    // duplicates of the vendor rows).
    for (unsigned i = 0; i < 65536; ++i) {
        char32_t u = t->decode[i];
        if (!u || t->encode.count(u)) continue;
        unsigned char out[2];
        int n = enc == reinterpret_cast<iconv_t>(-1) ? 0 : IconvEncode(enc, u, out);
        if (n == 1)
            t->encode[u] = out[0];
        else if (n == 2)
            t->encode[u] = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
        else
            t->encode[u] = static_cast<std::uint16_t>(i);
    }
    if (dec != reinterpret_cast<iconv_t>(-1)) iconv_close(dec);
    if (enc != reinterpret_cast<iconv_t>(-1)) iconv_close(enc);
    return t;
}

const Tables& Get() {
    static const std::unique_ptr<Tables> tables = Build();
    return *tables;
}

// Next scalar of UTF-8 at `i`; malformed input gives U+FFFD and skips one byte.
char32_t NextUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = c << 6 | (b & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(len);
    return c;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t DecodeChar(std::string_view line, std::size_t pos, std::size_t* len) {
    const auto b = static_cast<unsigned char>(line[pos]);
    if (!sjis::IsLeadByte(b)) {
        *len = 1;
        return Get().decode[b];
    }
    if (pos + 1 >= line.size()) {
        *len = 1;
        return 0;
    }
    *len = 2;
    return Get().decode[b << 8 | static_cast<unsigned char>(line[pos + 1])];
}

std::string ToUtf8(std::string_view bytes, char32_t replacement) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len;
        char32_t c = DecodeChar(bytes, i, &len);
        AppendUtf8(out, c ? c : replacement);
        i += len;
    }
    return out;
}

EncodeResult FromUtf8(std::string_view utf8, char replacement) {
    const Tables& t = Get();
    EncodeResult r;
    r.bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = NextUtf8(utf8, i);
        auto it = c == 0xFFFD ? t.encode.end() : t.encode.find(c);
        if (c < 0x80) {
            r.bytes += static_cast<char>(c);
        } else if (it == t.encode.end()) {
            r.bytes += replacement;
            r.unencodable.push_back(c);
        } else if (it->second < 0x100) {
            r.bytes += static_cast<char>(it->second);
        } else {
            r.bytes += static_cast<char>(it->second >> 8);
            r.bytes += static_cast<char>(it->second & 0xFF);
        }
    }
    return r;
}

}  // namespace quillory::cp932
