// Writes the tables of the two EUC variants the edges read and write, beside plain EUC-JP:
//   eucJP-ms  read out of glibc's iconv "EUC-JP-MS" through Unicode, with its "CP932" for the
//             Shift-JIS side, both ways;
//   CP51932   which glibc lacks, built from the "CP932" mapping by the rule of code page 51932:
//             the JIS X 0208 rows, NEC row 13 and the NEC-selected IBM rows 89-92 as EUC pairs,
//             the IBM extensions (FA40-FC4B) written as the NEC-selected or NEC row 13 code of
//             the same character, half-width katakana with SS2, no JIS X 0212 and no user area.
//   euc_variants_gen OUT
// Runs once at build time.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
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

// One character from the bytes, 0 when iconv refuses them or gives more than one.
char32_t Decode(iconv_t cd, const std::string& in) {
    std::string buf = in;
    char32_t out[4] = {};
    char* ip = buf.data();
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = buf.size(), ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return 0;
    if (sizeof out - ol != sizeof(char32_t)) return 0;
    return out[0];
}

// The bytes of one code point; empty when refused.
std::string Encode(iconv_t cd, char32_t c) {
    char32_t in[1] = {c};
    char out[8] = {};
    char* ip = reinterpret_cast<char*>(in);
    char* op = out;
    std::size_t il = sizeof in, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return {};
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return {};
    return std::string(out, sizeof out - ol);
}

unsigned Code(const std::string& bytes) {
    unsigned v = 0;
    for (unsigned char b : bytes) v = v << 8 | b;
    return v;
}

// The JIS code of a Shift-JIS pair by the arithmetic of the two codes (as convert/sjis.h), 0
// for a pair outside rows 1-94.
unsigned JisOf(unsigned lead, unsigned trail) {
    if (!IsLead(lead) || !IsTrail(trail)) return 0;
    const int r = lead < 0xA0 ? static_cast<int>(lead) - 0x81 : static_cast<int>(lead) - 0xC1;
    int code;
    if (trail >= 0x9F) {
        code = (2 * r + 0x22) * 256 + (static_cast<int>(trail) - 0x7E);
    } else {
        code = (2 * r + 0x21) * 256 + (static_cast<int>(trail) - 0x1F);
        if (trail > 0x7E) code -= 1;
    }
    const int low = code & 0xFF;
    if (code > 0x7E7E || code < 0x2121 || low < 0x21 || low > 0x7E) return 0;
    return static_cast<unsigned>(code);
}

void Table(FILE* f, const char* type, const char* name, const std::vector<unsigned>& v) {
    std::fprintf(f, "inline constexpr %s %s[%zu] = {", type, name, v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        std::fprintf(f, "%s0x%X,", i % 12 == 0 ? "\n    " : "", v[i]);
    std::fprintf(f, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: euc_variants_gen OUT\n");
        return 2;
    }
    iconv_t sjisDec = iconv_open("UTF-32LE", "CP932");
    iconv_t sjisEnc = iconv_open("CP932", "UTF-32LE");
    iconv_t msDec = iconv_open("UTF-32LE", "EUC-JP-MS");
    iconv_t msEnc = iconv_open("EUC-JP-MS", "UTF-32LE");
    for (iconv_t cd : {sjisDec, sjisEnc, msDec, msEnc})
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            std::fprintf(stderr,
                         "euc_variants_gen: iconv lacks CP932 or EUC-JP-MS (glibc gconv)\n");
            return 1;
        }
    std::vector<unsigned> leads;
    for (unsigned b = 0; b < 256; ++b)
        if (IsLead(b)) leads.push_back(b);

    // Every code page 932 pair with its character, and the characters' pairs in code order.
    std::map<char32_t, std::vector<unsigned>> pairsOf;
    std::vector<char32_t> charOfPair(leads.size() * 256, 0);
    for (std::size_t row = 0; row < leads.size(); ++row)
        for (unsigned t = 0; t < 256; ++t) {
            if (!IsTrail(t)) continue;
            const std::string in{static_cast<char>(leads[row]), static_cast<char>(t)};
            const char32_t c = Decode(sjisDec, in);
            charOfPair[row * 256 + t] = c;
            if (c) pairsOf[c].push_back(leads[row] << 8 | t);
        }
    // The Shift-JIS code a character is written as (the encoder's choice), 0 for none.
    auto sjisOf = [&](char32_t c) -> unsigned {
        if (!c) return 0;
        const std::string b = Encode(sjisEnc, c);
        return b.size() == 2 ? Code(b) : 0;
    };

    // ---- eucJP-ms ----
    std::vector<unsigned> msTwo(94 * 94), msThree(94 * 94), msTwoChar(94 * 94),
        msThreeChar(94 * 94);
    for (unsigned h = 0; h < 94; ++h)
        for (unsigned l = 0; l < 94; ++l) {
            const char a = static_cast<char>(0xA1 + h), b = static_cast<char>(0xA1 + l);
            msTwoChar[h * 94 + l] = Decode(msDec, std::string{a, b});
            msThreeChar[h * 94 + l] = Decode(msDec, std::string{'\x8F', a, b});
            msTwo[h * 94 + l] = sjisOf(msTwoChar[h * 94 + l]);
            msThree[h * 94 + l] = sjisOf(msThreeChar[h * 94 + l]);
        }
    std::vector<unsigned> sjisToMs(leads.size() * 256);
    for (std::size_t i = 0; i < charOfPair.size(); ++i) {
        if (!charOfPair[i]) continue;
        const std::string e = Encode(msEnc, charOfPair[i]);
        if (e.size() == 2 || e.size() == 3) sjisToMs[i] = Code(e);
    }

    // ---- code page 51932 ----
    auto rowAllowed = [](unsigned row) {
        return (row >= 1 && row <= 8) || row == 13 || (row >= 16 && row <= 84) ||
               (row >= 89 && row <= 92);
    };
    // The EUC pair of a Shift-JIS pair that stands where code page 51932 has it, 0 otherwise.
    auto eucOfPlace = [&](unsigned code) -> unsigned {
        const unsigned lead = code >> 8, trail = code & 0xFF;
        if (lead >= 0xF0) return 0;  // user area and IBM extensions
        const unsigned jis = JisOf(lead, trail);
        if (!jis || !rowAllowed((jis >> 8) - 0x20)) return 0;
        return jis | 0x8080;
    };
    std::vector<unsigned> sjisTo51932(leads.size() * 256);
    for (std::size_t row = 0; row < leads.size(); ++row)
        for (unsigned t = 0; t < 256; ++t) {
            const char32_t c = charOfPair[row * 256 + t];
            if (!c) continue;
            unsigned e = eucOfPlace(leads[row] << 8 | t);
            // An IBM extension: the first other code of the same character that has a place.
            if (!e)
                for (unsigned other : pairsOf[c])
                    if ((e = eucOfPlace(other)) != 0) break;
            sjisTo51932[row * 256 + t] = e;
        }
    std::vector<unsigned> two51932(94 * 94);
    for (std::size_t i = 0; i < charOfPair.size(); ++i) {
        const unsigned code = leads[i / 256] << 8 | (i % 256);
        const unsigned e = charOfPair[i] ? eucOfPlace(code) : 0;
        if (!e) continue;
        // Read back as the character, written as code page 932 writes it (an IBM extension
        // where the NEC-selected pair and it are the same character).
        two51932[((e >> 8) - 0xA1) * 94 + ((e & 0xFF) - 0xA1)] = sjisOf(charOfPair[i]);
    }

    for (iconv_t cd : {sjisDec, sjisEnc, msDec, msEnc}) iconv_close(cd);

    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Generated by euc_variants_gen from glibc's iconv. Do not edit.\n");
    std::fprintf(f,
                 "// Two- and three-byte (after 8F) codes at (first - A1) * 94 + (second - A1)\n");
    std::fprintf(f, "// to their Shift-JIS pair; pairs at lead row * 256 + trail to EUC bytes.\n");
    Table(f, "std::uint16_t", "kEucMsTwo", msTwo);
    Table(f, "std::uint16_t", "kEucMsThree", msThree);
    Table(f, "std::uint32_t", "kSjisToEucMs", sjisToMs);
    std::fprintf(f, "// The characters of the eucJP-ms codes, 0 for none.\n");
    Table(f, "std::uint32_t", "kEucMsTwoChar", msTwoChar);
    Table(f, "std::uint32_t", "kEucMsThreeChar", msThreeChar);
    Table(f, "std::uint16_t", "kCp51932Two", two51932);
    Table(f, "std::uint16_t", "kSjisToCp51932", sjisTo51932);
    return std::fclose(f) == 0 ? 0 : 1;
}
