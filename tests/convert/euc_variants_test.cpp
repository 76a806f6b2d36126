// The EUC variants against glibc's EUC-JP-MS charmap (data apart from the iconv converter the
// tables are read from) and against the rule of code page 51932.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "convert/code_table.h"
#include "convert/code_tables.h"
#include "convert/codec.h"
#include "convert/cp932.h"
#include "convert/euc_variants.h"
#include "convert/sjis.h"
#include "tests/support/requirements.h"

namespace quillory {
namespace {

using codes::EucMapping;
using namespace quillory::testing;

// Compressed, so the tests that read it require both this file and zcat.
constexpr const char* kCharmap = "/usr/share/i18n/charmaps/EUC-JP-MS.gz";

// The charmap's lines "<U3000> /xa1/xa1 ...": code point to byte sequences, and back.
struct Charmap {
    // A set, because eucJP-ms can have several codes for one character. In the other direction a
    // byte sequence names a single character.
    std::map<char32_t, std::set<std::string>> bytesOf;
    std::map<std::string, char32_t> charOf;
};

// Unpacks the charmap through a pipe and parses it line by line. If the pipe cannot be opened, or
// zcat prints nothing, the maps come back empty without an error, so callers must check that they
// got enough codes.
Charmap ReadCharmap() {
    Charmap m;
    FILE* f = ::popen((std::string("zcat ") + kCharmap).c_str(), "r");
    if (!f) return m;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) {
        unsigned u = 0;
        char seq[64] = {};
        // Lines of another form, such as headers, give fewer than two fields and are skipped. The
        // width 63 leaves room in seq for the terminating null.
        if (std::sscanf(buf, "<U%x> %63s", &u, seq) != 2) continue;
        std::string bytes;
        // Each byte is written as four characters, "/xNN", hence the step of 4 and the two hex
        // digits at p + 2. "/xa1/xa1" becomes the bytes A1 A1.
        for (const char* p = seq; *p == '/' && p[1] == 'x'; p += 4)
            bytes += static_cast<char>(std::stoi(std::string(p + 2, 2), nullptr, 16));
        if (bytes.size() < 2) continue;  // ASCII and controls are the same everywhere
        m.bytesOf[u].insert(bytes);
        m.charOf[bytes] = u;
    }
    ::pclose(f);
    return m;
}

// Writes a code in the form the converters use: below 0x100 it is one byte, otherwise the lead
// byte comes first. 0xB1 gives B1, 0xFA40 gives FA 40.
std::string Cp932Bytes(std::uint16_t code) {
    if (code < 0x100) return std::string(1, static_cast<char>(code));
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Every decodable code page 932 character: its bytes and code point.
std::map<std::string, char32_t> Cp932Chars() {
    // Candidates are gathered first and the undecodable ones dropped in a second pass; the zeros
    // are placeholders. ASCII is left out, as it is in ReadCharmap, so the two sets can be
    // compared.
    std::map<std::string, char32_t> all;
    for (unsigned b = 0xA1; b <= 0xDF; ++b) all[std::string(1, static_cast<char>(b))] = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!sjis::IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned t = 0x40; t <= 0xFC; ++t)
            all[Cp932Bytes(static_cast<std::uint16_t>(lead << 8 | t))] = 0;
    }
    std::map<std::string, char32_t> chars;
    for (const auto& [bytes, unused] : all) {
        std::size_t len;
        // The length check drops a pair of which the decoder takes just the first byte; otherwise
        // that byte's character would be filed under a two-byte key.
        if (const char32_t c = cp932::DecodeChar(bytes, 0, &len); c && len == bytes.size())
            chars[bytes] = c;
    }
    return chars;
}

TEST(EucJpMs, EveryCharmapCodeReadsAsItsCharacter) {
    QUILLORY_REQUIRE(MissingFile(kCharmap, "locales"));
    QUILLORY_REQUIRE(MissingTool("zcat", "gzip"));
    const Charmap m = ReadCharmap();
    ASSERT_GT(m.charOf.size(), 12000u);
    std::size_t mapped = 0, kept = 0;
    for (const auto& [bytes, u] : m.charOf) {
        codes::Unconvertible r;
        // No table is passed here, so a code without a Shift-JIS form has to stay as it is and be
        // counted. The table test further down expects a count of 0 for the same codes.
        const std::string sjis = codes::EucVariantToSjis(bytes, EucMapping::EucJpMs, &r);
        std::uint16_t code = 0;
        // EncodeChar gives one code for each character, so two EUC codes of the same character are
        // both expected to arrive at that one Shift-JIS code.
        if (cp932::EncodeChar(u, &code)) {
            EXPECT_EQ(sjis, Cp932Bytes(code)) << std::hex << static_cast<unsigned>(u);
            EXPECT_EQ(r.count, 0u) << std::hex << static_cast<unsigned>(u);
            ++mapped;
        } else {
            // No Shift-JIS form: the bytes stay and are reported.
            EXPECT_EQ(sjis, bytes) << std::hex << static_cast<unsigned>(u);
            EXPECT_EQ(r.count, 1u) << std::hex << static_cast<unsigned>(u);
            ++kept;
        }
    }
    // These floors make sure that both branches above really ran; without them a converter or
    // encoder that refused everything could pass.
    EXPECT_GT(mapped, 9000u);
    EXPECT_GT(kept, 0u);  // JIS X 0212 has characters code page 932 lacks
}

TEST(EucJpMs, EveryCp932CharacterWritesACharmapCode) {
    QUILLORY_REQUIRE(MissingFile(kCharmap, "locales"));
    QUILLORY_REQUIRE(MissingTool("zcat", "gzip"));
    const Charmap m = ReadCharmap();
    std::size_t unmapped = 0;
    for (const auto& [sjis, u] : Cp932Chars()) {
        codes::Unconvertible r;
        std::string euc;
        codes::SjisToEucVariantLine(sjis, EucMapping::EucJpMs, euc, &r);
        // The lookup goes by code point, so the charmap decides which EUC codes are right and the
        // test needs no list of its own.
        const auto it = m.bytesOf.find(u);
        if (it == m.bytesOf.end()) {
            // A character the charmap lacks is appended as its unchanged Shift-JIS bytes and
            // counted once.
            EXPECT_EQ(euc, sjis);
            EXPECT_EQ(r.count, 1u);
            ++unmapped;
            continue;
        }
        // Membership is tested, not equality, because any of the character's charmap codes is a
        // correct answer.
        EXPECT_EQ(it->second.count(euc), 1u) << std::hex << static_cast<unsigned>(u);
        EXPECT_EQ(r.count, 0u);
    }
    // A handful of characters may be missing from the charmap. An empty charmap would make all of
    // them unmapped and fail here.
    EXPECT_LT(unmapped, 10u);
}

TEST(Cp51932, FollowsTheRuleOfTheCodePage) {
    std::size_t ibm = 0;
    for (const auto& [sjis, u] : Cp932Chars()) {
        codes::Unconvertible r;
        std::string euc;
        codes::SjisToEucVariantLine(sjis, EucMapping::Cp51932, euc, &r);
        // The lead byte decides which rule applies: F0 to F9 is the user area, below F0 the code
        // keeps its JIS place, and what is left above F9 is the IBM extension.
        const auto lead = static_cast<unsigned char>(sjis[0]);
        if (sjis.size() == 1) {  // half-width katakana by SS2
            EXPECT_EQ(euc, "\x8E" + sjis);
            continue;
        }
        if (lead >= 0xF0 && lead <= 0xF9) {  // the user area has no code
            EXPECT_EQ(r.count, 1u);
            EXPECT_EQ(euc, sjis);
            continue;
        }
        // Fatal on failure, because the checks below index both bytes.
        ASSERT_EQ(euc.size(), 2u) << std::hex << static_cast<unsigned>(u);
        EXPECT_EQ(r.count, 0u);
        // The EUC lead byte is the row number plus A0: AD is row 13, F9 is row 89 and FC is row
        // 92, the last row accepted here.
        const unsigned row = static_cast<unsigned char>(euc[0]) - 0xA0;
        EXPECT_TRUE((row >= 1 && row <= 8) || row == 13 || (row >= 16 && row <= 84) ||
                    (row >= 89 && row <= 92))
            << std::hex << static_cast<unsigned>(u) << " row " << std::dec << row;
        if (lead < 0xF0) {
            // In its place: the JIS code with both top bits set.
            const std::uint16_t jis = sjis::JisFromSjis(lead, static_cast<unsigned char>(sjis[1]));
            EXPECT_EQ(static_cast<unsigned>(static_cast<unsigned char>(euc[0]) << 8 |
                                            static_cast<unsigned char>(euc[1])),
                      jis | 0x8080u);
        } else {
            ++ibm;  // an IBM extension: the code of the same character in the NEC rows
        }
        // Read back, it is the same character.
        const std::string back = codes::EucVariantToSjis(euc, EucMapping::Cp51932, nullptr);
        // Compared by character, since back may hold another code than sjis: FA 5C goes out as F9
        // A1, which ED 40 shares.
        std::size_t len;
        EXPECT_EQ(cp932::DecodeChar(back, 0, &len), u) << std::hex << static_cast<unsigned>(u);
    }
    // Trail bytes 40 to FC without 7F make 188 codes for a lead byte. FA and FB give 376, and FC
    // 40 to FC 4B adds 12.
    EXPECT_EQ(ibm, 388u);  // FA40-FC4B
    struct Spot {
        const char* sjis;
        const char* euc;
    };
    // Fixed pairs, independent of the table lookups above. ED 40 and FA 5C meet in one code, FA 4A
    // moves to row 13, and FA 54 lands in row 2, outside the vendor rows.
    for (const Spot& s : {Spot{"\x87\x40", "\xAD\xA1"}, Spot{"\xED\x40", "\xF9\xA1"},
                          Spot{"\xFA\x40", "\xFC\xF1"}, Spot{"\xFA\x5C", "\xF9\xA1"},
                          Spot{"\xFA\x4A", "\xAD\xB5"}, Spot{"\xFA\x54", "\xA2\xCC"}}) {
        std::string euc;
        codes::SjisToEucVariantLine(s.sjis, EucMapping::Cp51932, euc, nullptr);
        EXPECT_EQ(euc, s.euc);
    }
}

TEST(EucVariants, BadBytesAreKeptAndReported) {
    struct Case {
        const char* name;
        EucMapping mapping;
        std::string in, expected;
        std::size_t count;
    };
    // A bad sequence counts once however long it is: 8F B0 A1 adds 1, not 3. The literals with 8E
    // are split because "\x8EA" would be read as a single hex escape.
    const Case cases[] = {
        {"ss3_in_cp51932", EucMapping::Cp51932, "a\x8F\xB0\xA1z", "a\x8F\xB0\xA1z", 1},
        {"ss3_ibm_in_ms", EucMapping::EucJpMs, "\x8F\xF3\xF3", "\xFA\x40", 0},
        {"lone_lead_at_end", EucMapping::EucJpMs, "x\xB0", "x\xB0", 1},
        {"ss2_without_kana", EucMapping::Cp51932,
         "\x8E"
         "A",
         "\x8E"
         "A",
         1},
        {"c1_byte", EucMapping::EucJpMs, "\x85", "\x85", 1},
        {"empty_row_in_cp51932", EucMapping::Cp51932, "\xA9\xA1", "\xA9\xA1", 1},
    };
    for (const auto& c : cases) {
        codes::Unconvertible r;
        EXPECT_EQ(codes::EucVariantToSjis(c.in, c.mapping, &r), c.expected) << c.name;
        EXPECT_EQ(r.count, c.count) << c.name;
    }
}

// Read with the document's table and written back, every code of the charmap and every bad
// byte comes back exactly; written as UTF-8, every code is the charmap's character, also where
// eucJP-ms has two codes for one character.
TEST(EucVariants, ThroughTheTableEveryCodeComesBackExactly) {
    QUILLORY_REQUIRE(MissingFile(kCharmap, "locales"));
    QUILLORY_REQUIRE(MissingTool("zcat", "gzip"));
    const Charmap m = ReadCharmap();
    ASSERT_GT(m.charOf.size(), 12000u);
    // The encoding alone does not say which EUC variant to write; the mapping set on the next line
    // must match the one used for reading, or the bytes could not be expected back.
    codes::OutputForm ms(codes::Encoding::EucJp);
    ms.euc = EucMapping::EucJpMs;
    std::size_t twins = 0;
    for (const auto& [bytes, u] : m.charOf) {
        // A new table for each code, so that table.empty() below speaks of this code alone.
        codes::CodeTable table;
        codes::Unconvertible in, back, utf8;
        // The table lets codes without a Shift-JIS form of their own through, so nothing is
        // counted as unconvertible. The resulting text has meaning only together with this table,
        // which is why both writes below get it too.
        const std::string sjis = codes::EucVariantToSjis(bytes, EucMapping::EucJpMs, &in, &table);
        EXPECT_EQ(in.count, 0u) << std::hex << static_cast<unsigned>(u);
        EXPECT_EQ(codes::FromSjis(sjis, ms, &back, &table), bytes)
            << std::hex << static_cast<unsigned>(u);
        std::string expected;
        cp932::AppendUtf8(expected, u);
        EXPECT_EQ(codes::FromSjis(sjis, codes::OutputForm(codes::Encoding::Utf8), &utf8, &table),
                  expected)
            << std::hex << static_cast<unsigned>(u);
        EXPECT_EQ(back.count + utf8.count, 0u) << std::hex << static_cast<unsigned>(u);
        twins += !table.empty();
    }
    EXPECT_GT(twins, 0u);  // the second codes of one character took table codes

    struct Case {
        const char* name;
        EucMapping mapping;
        std::string in;
    };
    // Two cases put bad bytes next to more input: 85 86 is two bad bytes in a row, and after the
    // bad pair A9 A1 the good pair A4 A2 must still be read from its own lead byte.
    const Case bad[] = {
        {"ss3_in_cp51932", EucMapping::Cp51932, "a\x8F\xB0\xA1z"},
        {"lone_lead_at_end", EucMapping::EucJpMs, "x\xB0"},
        {"c1_byte", EucMapping::EucJpMs, "\x85\x86"},
        {"empty_row_in_cp51932", EucMapping::Cp51932, "\xA9\xA1\xA4\xA2"},
    };
    for (const Case& c : bad) {
        codes::CodeTable table;
        codes::Unconvertible in, back, utf8;
        codes::OutputForm same(codes::Encoding::EucJp);
        same.euc = c.mapping;
        const std::string sjis = codes::EucVariantToSjis(c.in, c.mapping, &in, &table);
        EXPECT_EQ(codes::FromSjis(sjis, same, &back, &table), c.in) << c.name;
        EXPECT_EQ(in.count + back.count, 0u) << c.name;
        // Elsewhere the bytes have no form: noted, never written as Shift-JIS bytes.
        codes::FromSjis(sjis, codes::OutputForm(codes::Encoding::Utf8), &utf8, &table);
        EXPECT_GT(utf8.count, 0u) << c.name;
    }
}

}  // namespace
}  // namespace quillory
