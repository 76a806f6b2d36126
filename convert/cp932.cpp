/*
 * Converts between code page 932 bytes and Unicode by table lookup, one character at a time. The
 * encode table and the ready-made UTF-8 tables are filled at compile time from the mapping data,
 * so they are usable before any dynamic initialisation runs. Decoding a string steps by the byte
 * length DecodeChar reports; encoding reads a scalar from UTF-8, looks up its code and writes one
 * or two bytes. No call changes shared state.
 */
#include "convert/cp932.h"

#include <array>
#include <cstdint>

#include "convert/cp932_tables.h"
#include "convert/sjis.h"

namespace quillory::cp932 {

namespace detail {

namespace {

// The first byte to write sits lowest and the count in the top byte: U+3042 is E3 81 82, so its
// entry is 0x038281E3. There is no four-byte form, because the count occupies that byte, so `c`
// must be below 0x10000.
constexpr std::uint32_t Utf8Entry(char32_t c) {
    if (c == 0) return 0;
    if (c < 0x80) return std::uint32_t{1} << 24 | c;
    if (c < 0x800) return std::uint32_t{2} << 24 | (0x80 | (c & 0x3F)) << 8 | (0xC0 | c >> 6);
    return std::uint32_t{3} << 24 | (0x80 | (c & 0x3F)) << 16 | (0x80 | (c >> 6 & 0x3F)) << 8 |
           (0xE0 | c >> 12);
}

}  // namespace

// Code points absent from the data keep the initial 0, which EncodeChar reports as having no code.
constinit const std::array<std::uint16_t, 65536> kEncodeStored = [] {
    std::array<std::uint16_t, 65536> t{};
    for (const auto& e : data::kEncode) t[e.unicode] = StoredForm(e.code);
    return t;
}();

constinit const std::array<std::uint32_t, 256> kUtf8OfSingle = [] {
    std::array<std::uint32_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = Utf8Entry(data::kSingle[b]);
    t[0] = std::uint32_t{1} << 24;  // NUL is a character too: the one byte 00
    return t;
}();

constinit const std::array<std::uint32_t, kLeadRows* 256> kUtf8OfPair = [] {
    std::array<std::uint32_t, kLeadRows * 256> t{};
    for (int i = 0; i < kLeadRows * 256; ++i) t[i] = Utf8Entry(data::kPair[i]);
    return t;
}();

}  // namespace detail

namespace {

// Next scalar of UTF-8 at `i`; malformed input gives U+FFFD and skips one byte.
char32_t NextUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    // Refusing a sequence cut off by the end of the string keeps the loop below inside `s`.
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the first byte: mask 1F for length 2, 0F for 3, 07 for 4.
    char32_t c = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            // Only the first byte is skipped, so the byte that broke the sequence is read afresh:
            // E3 41 42 gives U+FFFD, then A and B.
            ++i;
            return 0xFFFD;
        }
        c = c << 6 | (b & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms fail the minimum for their length: E0 80 AF yields 2F, below 0x800.
    // Surrogates are refused too.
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
    const int row = detail::LeadRow(b);
    if (row < 0) {
        *len = 1;
        return data::kSingle[b];
    }
    // A lead byte with nothing after it counts as one byte, so callers stepping by `*len` stop
    // exactly at the end.
    if (pos + 1 >= line.size()) {
        *len = 1;
        return 0;
    }
    *len = 2;
    // For 82 A0 the row is 1, so the index is 256 + 160 = 416. An unassigned pair still has length
    // 2 and is replaced as a unit.
    return data::kPair[row * 256 + static_cast<unsigned char>(line[pos + 1])];
}

bool EncodeChar(char32_t c, std::uint16_t* code) {
    // ASCII bypasses the table, which also lets U+0000 succeed although its stored 0 would mean no
    // code.
    if (c < 0x80) {
        *code = static_cast<std::uint16_t>(c);
        return true;
    }
    // The table ends at U+FFFF, so this test must precede the lookup.
    if (c > 0xFFFF) return false;
    *code = detail::CodeOfStored(detail::kEncodeStored[c]);
    return *code != 0;
}

std::vector<OneWay> OneWayMappings() {
    std::vector<OneWay> out;
    for (const auto& e : data::kEncode) {
        // For a one-byte code both elements hold the same byte, and the view's length of 1 hides
        // the second.
        const char b[2] = {static_cast<char>(e.code > 0xFF ? e.code >> 8 : e.code),
                           static_cast<char>(e.code)};
        std::size_t len;
        const char32_t back = DecodeChar(std::string_view(b, e.code > 0xFF ? 2 : 1), 0, &len);
        if (back != e.unicode) out.push_back({e.unicode, e.code, back});
    }
    return out;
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
    EncodeResult r;
    r.bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = NextUtf8(utf8, i);
        std::uint16_t code;
        // A genuine U+FFFD in the input is handled like malformed UTF-8. `code` is read further
        // down only after EncodeChar has succeeded and set it.
        if (c == 0xFFFD || !EncodeChar(c, &code)) {
            r.bytes += replacement;
            r.unencodable.push_back(c);
        } else if (code < 0x100) {
            r.bytes += static_cast<char>(code);
        } else {
            r.bytes += static_cast<char>(code >> 8);
            r.bytes += static_cast<char>(code & 0xFF);
        }
    }
    return r;
}

}  // namespace quillory::cp932
