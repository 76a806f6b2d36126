// Writes the code page 932 tables the codec is built from, read out of glibc's iconv "CP932":
// the Unicode of every one-byte code and lead/trail pair, and every code point the encoder
// takes with the bytes it gives (so the one-way mappings come along without being typed in).
//   cp932_tables_gen OUT
// Runs once at build time; the result is compiled in, so nothing is probed at start-up.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

bool IsLead(unsigned b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrail(unsigned b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// One character from `n` bytes, 0 when iconv refuses them or gives more than one.
char32_t Decode(iconv_t cd, const unsigned char* in, std::size_t n) {
    char inbuf[2] = {static_cast<char>(in[0]), static_cast<char>(n > 1 ? in[1] : 0)};
    char32_t out[4] = {};
    char* ip = inbuf;
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = n, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return 0;
    if (sizeof out - ol != sizeof(char32_t)) return 0;
    return out[0];
}

// The bytes of one code point; -1 when refused, else how many (0 when iconv takes it and
// writes nothing).
int Encode(iconv_t cd, char32_t c, unsigned char* out) {
    char32_t in[1] = {c};
    char* ip = reinterpret_cast<char*>(in);
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = sizeof in, ol = 4;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return -1;
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return -1;
    return static_cast<int>(4 - ol);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cp932_tables_gen OUT\n");
        return 2;
    }
    iconv_t dec = iconv_open("UTF-32LE", "CP932");
    iconv_t enc = iconv_open("CP932", "UTF-32LE");
    if (dec == reinterpret_cast<iconv_t>(-1) || enc == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "cp932_tables_gen: iconv has no CP932 converter (glibc gconv)\n");
        return 1;
    }
    // 0x80, 0xA0 and 0xFD-0xFF stay undecodable, whatever the converter makes of them: Windows
    // shows no character for them either.
    std::vector<char32_t> single(256, 0);
    for (unsigned b = 0; b < 256; ++b) {
        if (IsLead(b) || b == 0x80 || b == 0xA0 || b >= 0xFD) continue;
        const unsigned char in[1] = {static_cast<unsigned char>(b)};
        single[b] = Decode(dec, in, 1);
    }
    std::vector<unsigned> leads;
    for (unsigned b = 0; b < 256; ++b)
        if (IsLead(b)) leads.push_back(b);
    std::vector<char32_t> pair(leads.size() * 256, 0);
    for (std::size_t row = 0; row < leads.size(); ++row) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            if (!IsTrail(trail)) continue;
            const unsigned char in[2] = {static_cast<unsigned char>(leads[row]),
                                         static_cast<unsigned char>(trail)};
            pair[row * 256 + trail] = Decode(dec, in, 2);
        }
    }
    // Every code point the encoder takes, with what it writes.
    std::map<char32_t, unsigned> encode;
    std::size_t dropped = 0;
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        unsigned char out[4];
        const int n = Encode(enc, c, out);
        if (n < 0) continue;
        if (n == 0) {
            ++dropped;  // taken and written as nothing (the tag characters): not a mapping
            continue;
        }
        if (n > 2 || c > 0xFFFF) {
            std::fprintf(stderr, "cp932_tables_gen: unexpected mapping of U+%04X\n",
                         static_cast<unsigned>(c));
            return 1;
        }
        encode[c] = n == 1 ? out[0] : (unsigned{out[0]} << 8 | out[1]);
    }
    // A decodable character the encoder refused would not come back: let it go to its first
    // code (none does with glibc 2.36, but the table must stay a full inverse).
    auto keep = [&](char32_t u, unsigned code) {
        if (u && !encode.count(u)) encode[u] = code;
    };
    for (unsigned b = 0; b < 256; ++b) keep(single[b], b);
    for (std::size_t row = 0; row < leads.size(); ++row)
        for (unsigned trail = 0; trail < 256; ++trail)
            keep(pair[row * 256 + trail], leads[row] << 8 | trail);
    iconv_close(dec);
    iconv_close(enc);

    std::string text;
    char buf[160];
    text +=
        "// Generated at build time by convert/tools/cp932_tables_gen.cpp from glibc iconv "
        "\"CP932\".\n#pragma once\n\n#include <cstdint>\n\nnamespace quillory::cp932::data {\n\n";
    text += "// Unicode of each one-byte code; 0 where there is none.\n";
    text += "inline constexpr char16_t kSingle[256] = {";
    for (unsigned b = 0; b < 256; ++b) {
        std::snprintf(buf, sizeof buf, "%s0x%X,", b % 12 ? " " : "\n    ",
                      static_cast<unsigned>(single[b]));
        text += buf;
    }
    text += "\n};\n\n";
    std::snprintf(buf, sizeof buf, "inline constexpr int kLeadRows = %zu;\n", leads.size());
    text += buf;
    text +=
        "// Unicode of each lead/trail pair, a row of 256 for each lead byte in order; 0 where\n"
        "// there is none.\n";
    text += "inline constexpr char16_t kPair[kLeadRows * 256] = {";
    for (std::size_t i = 0; i < pair.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s0x%X,", i % 12 ? " " : "\n    ",
                      static_cast<unsigned>(pair[i]));
        text += buf;
    }
    text += "\n};\n\n";
    text +=
        "struct EncodeEntry {\n    char16_t unicode;\n    std::uint16_t code;  // one byte, or "
        "lead << 8 | trail\n};\n";
    std::snprintf(buf, sizeof buf,
                  "// Every code point the encoder writes, in order (%zu more it takes and writes "
                  "as nothing\n// are left out).\n",
                  dropped);
    text += buf;
    text += "inline constexpr EncodeEntry kEncode[] = {";
    std::size_t k = 0;
    for (const auto& [u, code] : encode) {
        std::snprintf(buf, sizeof buf, "%s{0x%X, 0x%X},", k++ % 6 ? " " : "\n    ",
                      static_cast<unsigned>(u), code);
        text += buf;
    }
    text += "\n};\n\n}  // namespace quillory::cp932::data\n";

    // Written beside and renamed, so an interrupted build leaves no half file.
    const std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0 ||
        std::rename(tmp.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "cp932_tables_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
