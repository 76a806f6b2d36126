/*
 * Converts between Shift-JIS and two EUC mappings, classifying each position by its first byte and
 * looking longer codes up in tables; the Plain mapping is passed on to the ordinary converters.
 * The Into functions write unchecked through a raw pointer, so the caller must size the buffer
 * first, and they return the end of their output. Input without a counterpart is noted with its
 * input and output offsets, or on the way to Shift-JIS can become a code of the caller's
 * CodeTable.
 */
#include "convert/euc_variants.h"

#include <cstdint>
#include <cstring>

#include "convert/code_table.h"
#include "convert/code_tables.h"
#include "convert/cp932.h"
#include "convert/sjis.h"

namespace quillory::codes {

namespace {

#include "convert/euc_variants_data.inc"

// The range has 94 values, so two bytes that pass give a table index from 0 to 93 * 94 + 93 =
// 8835.
inline bool IsEucByte(unsigned char b) {
    return b >= 0xA1 && b <= 0xFE;
}

inline void Note(Unconvertible* report, std::size_t in, std::size_t out, char32_t c) {
    if (report) report->Note(in, out, c);
}

char32_t CharOf(std::uint16_t sjis) {
    if (!sjis) return 0;
    const char pair[2] = {static_cast<char>(sjis >> 8), static_cast<char>(sjis)};
    std::size_t len;
    return cp932::DecodeChar(std::string_view(pair, 2), 0, &len);
}

}  // namespace

char* EucVariantToSjisInto(std::string_view in, EucMapping mapping, char* out,
                           Unconvertible* report, CodeTable* table) {
    if (mapping == EucMapping::Plain)
        return table ? EucToSjisTableInto(in, out, *table, report)
                     : EucToSjisReportingInto(in, out, report);
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    const std::uint16_t* two = mapping == EucMapping::EucJpMs ? kEucMsTwo : kCp51932Two;
    // With a table a code keeps its Shift-JIS form only when that form is written back as the
    // same code: of two codes for one character, the second would come back as the first.
    auto exact = [&](std::uint16_t c, std::uint32_t code) {
        if (!table) return true;
        // The lead byte's row times 256 plus the second byte, the same index SjisToEucVariantInto
        // uses, so this checks what that function would write.
        const unsigned k = detail::kLeadIndex[c >> 8] * 256u + (c & 0xFF);
        return (mapping == EucMapping::EucJpMs ? kSjisToEucMs[k] : kSjisToCp51932[k]) == code;
    };
    char* p = out;
    std::size_t i = 0;
    // `ch`: the character the bytes stand for, when the mapping has one.
    auto keep = [&](std::size_t len, char32_t ch = 0) {
        // With a table the bytes still come back as they were; the encoders note them where
        // they cannot.
        if (!table) Note(report, i, static_cast<std::size_t>(p - out), 0);
        if (table) {
            // Kept as bytes, they would read as Shift-JIS characters that were never there.
            std::uint16_t code = table->CodeOfBytes(in.substr(i, len), Encoding::EucJp, ch);
            // Zero means the table gave no code. The mark is the same whatever the bytes were, so
            // they cannot be told from it and the loss is noted despite the table.
            if (!code) {
                code = CodeTable::kFullMark;
                Note(report, i, static_cast<std::size_t>(p - out), 0);
            }
            detail::Store2(p, code);
            p += 2;
        } else {
            std::memcpy(p, s + i, len);
            p += len;
        }
        i += len;
    };
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            *p++ = static_cast<char>(b);
            ++i;
            continue;
        }
        if (b == 0x8E) {  // SS2: a half-width katakana
            // 8E B1 becomes the single byte B1. If the second byte does not fit, just the 8E is
            // kept and the next byte is read afresh, so the 41 in 8E 41 stays an A.
            if (i + 1 < n && s[i + 1] >= 0xA1 && s[i + 1] <= 0xDF) {
                *p++ = static_cast<char>(s[i + 1]);
                i += 2;
            } else {
                keep(1);
            }
            continue;
        }
        if (b == 0x8F) {  // SS3: JIS X 0212 and the IBM extensions in eucJP-ms
            if (i + 2 < n && IsEucByte(s[i + 1]) && IsEucByte(s[i + 2])) {
                const std::uint16_t c =
                    mapping == EucMapping::EucJpMs
                        ? kEucMsThree[(s[i + 1] - 0xA1) * 94 + (s[i + 2] - 0xA1)]
                        : 0;
                // For code page 51932 c is 0 here, so a well-formed triple is kept as one unit of
                // three bytes, not as a stray 8F and a pair.
                if (c && exact(c, 0x8F0000u | s[i + 1] << 8 | s[i + 2])) {
                    detail::Store2(p, c);
                    p += 2;
                    i += 3;
                } else {
                    keep(3, mapping == EucMapping::EucJpMs
                                ? kEucMsThreeChar[(s[i + 1] - 0xA1) * 94 + (s[i + 2] - 0xA1)]
                                : 0);
                }
            } else {
                keep(1);
            }
            continue;
        }
        // B0 A1 gives index 15 * 94 + 0 = 1410. A first byte without a fitting second one falls
        // through to keep(1) at the end of the loop.
        if (IsEucByte(b) && i + 1 < n && IsEucByte(s[i + 1])) {
            const std::uint16_t c = two[(b - 0xA1) * 94 + (s[i + 1] - 0xA1)];
            if (c && exact(c, static_cast<std::uint32_t>(b) << 8 | s[i + 1])) {
                detail::Store2(p, c);
                p += 2;
                i += 2;
            } else {
                // For code page 51932 the character is decoded from c, so it is known when c
                // merely failed the round trip and is 0 when the table had no entry.
                keep(2, mapping == EucMapping::EucJpMs
                            ? kEucMsTwoChar[(b - 0xA1) * 94 + (s[i + 1] - 0xA1)]
                            : CharOf(c));
            }
            continue;
        }
        keep(1);
    }
    return p;
}

std::string EucVariantToSjis(std::string_view in, EucMapping mapping, Unconvertible* report,
                             CodeTable* table) {
    std::string out;
    // Room for the worst case, a two-byte table code for each stray input byte; the unused tail is
    // cut off below.
    out.resize(EucVariantToSjisBound(in.size()) + kBlockSlack);
    char* end = EucVariantToSjisInto(in, mapping, out.data(), report, table);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

char* SjisToEucVariantInto(std::string_view in, EucMapping mapping, char* out,
                           Unconvertible* report) {
    if (mapping == EucMapping::Plain) return SjisToEucReportingInto(in, out, report);
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    char* p = out;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            *p++ = static_cast<char>(b);
            ++i;
            continue;
        }
        if (sjis::IsHalfWidthKana(b)) {
            *p++ = '\x8E';
            *p++ = static_cast<char>(b);
            ++i;
            continue;
        }
        const unsigned row = detail::kLeadIndex[b];
        // This must come before the lookup: kNoLead is not a usable row, and a lead byte ending
        // the input has no second byte to read.
        if (row == detail::kNoLead || i + 1 >= n) {
            Note(report, i, static_cast<std::size_t>(p - out), 0);
            *p++ = static_cast<char>(b);
            ++i;
            continue;
        }
        const unsigned t = s[i + 1];
        // The value's size gives the length: 0x8FA2EF would go out as 8F A2 EF, 0xB0A1 as B0 A1,
        // and 0 means no code. Three bytes from two still fit the bound of 2 * n.
        const std::uint32_t e = mapping == EucMapping::EucJpMs ? kSjisToEucMs[row * 256 + t]
                                                               : kSjisToCp51932[row * 256 + t];
        if (e > 0xFFFF) {
            *p++ = static_cast<char>(e >> 16);
            *p++ = static_cast<char>(e >> 8);
            *p++ = static_cast<char>(e);
        } else if (e) {
            *p++ = static_cast<char>(e >> 8);
            *p++ = static_cast<char>(e);
        } else {
            // Both bytes are used up even if they form no character, so a second byte in the ASCII
            // range is not read again on its own.
            std::size_t len;
            Note(report, i, static_cast<std::size_t>(p - out), cp932::DecodeChar(in, i, &len));
            *p++ = static_cast<char>(b);
            *p++ = static_cast<char>(t);
        }
        i += 2;
    }
    return p;
}

void SjisToEucVariantLine(std::string_view in, EucMapping mapping, std::string& out,
                          Unconvertible* report) {
    // Outside Plain, noted output offsets count from the p given to the lambda.
    detail::AppendBounded(out, SjisToEucVariantBound(in.size()) + kBlockSlack,
                          [&](char* p) { return SjisToEucVariantInto(in, mapping, p, report); });
}

}  // namespace quillory::codes
