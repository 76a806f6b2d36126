#include "convert/codec.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/code_table.h"
#include "convert/code_tables.h"
#include "convert/cp932.h"
#include "convert/cp932_tables.h"
#include "convert/simd.h"

namespace quillory::codes {

using cp932::detail::kEncodeStored;
using cp932::detail::kUtf8OfPair;
using cp932::detail::kUtf8OfSingle;
using cp932::detail::PutStored;
using cp932::detail::PutUtf8;
using detail::kLeadIndex;
using detail::kNoLead;

namespace {

// The leading ASCII bytes of s[i..n), copied to p; both move on past them. Sixteen bytes are
// stored at a time, so `p` needs 16 bytes of room past the run.
inline void CopyAscii(const unsigned char* s, std::size_t n, std::size_t& i, char*& p) {
#if QUILLORY_SSE2
    while (simd::Enabled() && n - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
        const std::size_t run = high ? static_cast<unsigned>(__builtin_ctz(high)) : 16;
        i += run, p += run;
        if (run != 16) return;
    }
#endif
    while (i < n && s[i] < 0x80) *p++ = static_cast<char>(s[i++]);
}

// Code point of a three-byte sequence in the low bytes of w (first byte lowest).
inline unsigned Utf8Three(std::uint64_t w) {
    return static_cast<unsigned>((w & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F));
}

inline std::uint64_t Load64(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

// The UTF-8 sequence at s[i] (i < n): its length and code point, or, when the bytes there are
// ill-formed, false and the length of the piece to skip (the longest start of a well-formed
// sequence, at least one byte).
bool ScanUtf8(const unsigned char* s, std::size_t n, std::size_t i, std::size_t* len, char32_t* c) {
    const unsigned b0 = s[i];
    std::size_t need;
    unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b0 < 0x80) {
        *len = 1, *c = b0;
        return true;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0) lo = 0xA0;  // overlong below
        if (b0 == 0xED) hi = 0x9F;  // surrogates above
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        *len = 1;  // a continuation byte, C0, C1 or F5-FF
        return false;
    }
    char32_t v = b0 & (0x7F >> need);
    for (std::size_t k = 1; k < need; ++k) {
        const unsigned b = i + k < n ? s[i + k] : 0;
        if (b < lo || b > hi) {
            *len = k;
            return false;
        }
        v = v << 6 | (b & 0x3F);
        lo = 0x80, hi = 0xBF;
    }
    *len = need, *c = v;
    return true;
}

inline void Note(Unconvertible* report, std::size_t in, std::size_t out, char32_t c) {
    if (report) report->Note(in, out, c);
}

// UTF-8 of a code point (at most four bytes).
inline char* PutUtf8Of(char* p, char32_t c) {
    auto put = [&](unsigned v) { *p++ = static_cast<char>(v); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | c >> 6), put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | c >> 12), put(0x80 | (c >> 6 & 0x3F)), put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | c >> 18), put(0x80 | (c >> 12 & 0x3F)), put(0x80 | (c >> 6 & 0x3F));
        put(0x80 | (c & 0x3F));
    }
    return p;
}

// A table code at p; a full table leaves its mark and is noted.
inline char* PutTableCode(char* p, std::uint16_t code, Unconvertible* report, std::size_t in,
                          const char* out, char32_t c) {
    if (!code) {
        code = CodeTable::kFullMark;
        Note(report, in, static_cast<std::size_t>(p - out), c);
    }
    p[0] = static_cast<char>(code >> 8);
    p[1] = static_cast<char>(code);
    return p + 2;
}

// The bytes a table code stands for in `to`: the character, or the bytes it was read as when
// `to` is where they came from; false when it has no form there.
bool TableUtf8(const CodeTable::Entry& e, char*& p) {
    if (!e.IsChar() && e.from == Encoding::Utf8) {
        std::memcpy(p, e.bytes, e.size);
        p += e.size;
        return true;
    }
    if (!e.Char()) return false;
    p = PutUtf8Of(p, e.Char());
    return true;
}

}  // namespace

// ---- UTF-8 -> Shift-JIS ----

namespace {

char* Utf8ToSjis(std::string_view in, char* out, Unconvertible* report, CodeTable* table,
                 bool noteCodes = false) {
    // With a table only the exact forms are taken: the one-way characters get table codes.
    const std::uint16_t* const enc = table ? kEncodeExact.data() : kEncodeStored.data();
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    char* p = out;
    std::size_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            CopyAscii(s, n, i, p);
            continue;
        }
        // Three-byte sequences carry kana and kanji, so nearly all of Japanese text: two at a
        // time while the next six bytes are two of them with forms (an overlong form is below
        // U+0800, a surrogate has no form). Anything else takes the steps below.
        while (n - i >= 8) {
            const std::uint64_t w = Load64(s + i);
            if ((w & 0xC0C0F0C0C0F0u) != 0x8080E08080E0u) break;
            const unsigned c1 = Utf8Three(w), c2 = Utf8Three(w >> 24);
            const std::uint16_t v1 = enc[c1], v2 = enc[c2];
            if ((c1 < 0x800) | (c2 < 0x800) | !v1 | !v2) break;
            p = PutStored(p, v1);
            p = PutStored(p, v2);
            i += 6;
        }
        if (i >= n || s[i] < 0x80) continue;
        const unsigned b0 = s[i];
        if ((b0 & 0xF0) == 0xE0 && n - i >= 3) {
            const unsigned b1 = s[i + 1], b2 = s[i + 2];
            const unsigned c = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
            const std::uint16_t v = enc[c];
            if (((b1 & 0xC0) == 0x80) & ((b2 & 0xC0) == 0x80) & (c >= 0x800) & (v != 0)) {
                p = PutStored(p, v);
                i += 3;
                continue;
            }
        } else if ((b0 & 0xE0) == 0xC0 && n - i >= 2) {
            const unsigned b1 = s[i + 1];
            const unsigned c = (b0 & 0x1F) << 6 | (b1 & 0x3F);
            const std::uint16_t v = enc[c];
            if (((b1 & 0xC0) == 0x80) & (c >= 0x80) & (v != 0)) {
                p = PutStored(p, v);
                i += 2;
                continue;
            }
        }
        // The careful way: a character without a form, or bytes that are not UTF-8.
        std::size_t len;
        char32_t c = 0;
        if (!ScanUtf8(s, n, i, &len, &c)) c = 0;
        if (table) {
            if (noteCodes && !(c && c <= 0xFFFF && enc[c]))
                for (std::size_t k = 0; k < (c ? 1 : len); ++k)
                    Note(report, i + k, static_cast<std::size_t>(p - out) + 2 * k, c);
            if (c && c <= 0xFFFF && enc[c]) {  // a form the quick steps above did not take
                p = PutStored(p, enc[c]);
            } else if (c) {
                p = PutTableCode(p, table->CodeOf(c), report, i, out, c);
            } else {  // ill-formed: a code for each byte, so any bytes come back as they were
                for (std::size_t k = 0; k < len; ++k)
                    p = PutTableCode(
                        p,
                        table->CodeOfBytes(std::string_view(in.data() + i + k, 1), Encoding::Utf8),
                        report, i + k, out, 0);
            }
            i += len;
            continue;
        }
        Note(report, i, static_cast<std::size_t>(p - out), c);
        std::memcpy(p, s + i, len);
        p += len;
        i += len;
    }
    return p;
}

}  // namespace

char* Utf8ToSjisInto(std::string_view in, char* out, Unconvertible* report) {
    return Utf8ToSjis(in, out, report, nullptr);
}
char* Utf8ToSjisTableInto(std::string_view in, char* out, Unconvertible* report, CodeTable& table) {
    return Utf8ToSjis(in, out, report, &table);
}
char* Utf8ToSjisNotingInto(std::string_view in, char* out, Unconvertible* report,
                           CodeTable& table) {
    return Utf8ToSjis(in, out, report, &table, true);
}

void Utf8ToSjisLine(std::string_view in, std::string& out, Unconvertible* report) {
    detail::AppendBounded(out, Utf8ToSjisBound(in.size()),
                          [&](char* p) { return Utf8ToSjisInto(in, p, report); });
}
void Utf8ToSjisLine(std::string_view in, std::string& out, Unconvertible* report,
                    CodeTable& table) {
    detail::AppendBounded(out, Utf8ToSjisTableBound(in.size()),
                          [&](char* p) { return Utf8ToSjisTableInto(in, p, report, table); });
}

// ---- Shift-JIS -> UTF-8 ----

namespace {

char* SjisToUtf8(std::string_view in, char* out, Unconvertible* report, const CodeTable* table) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    char* p = out;
    std::size_t i = 0;
    while (i < n) {
        const unsigned b = s[i];
        if (b < 0x80) {
            CopyAscii(s, n, i, p);
            continue;
        }
        const unsigned row = kLeadIndex[b];
        std::uint32_t e;
        std::size_t step;
        if (row != kNoLead) {
            step = i + 1 < n ? 2 : 1;
            e = step == 2 ? kUtf8OfPair[row * 256 + s[i + 1]] : 0;
        } else {
            step = 1;
            e = kUtf8OfSingle[b];
        }
        if (e) {
            p = PutUtf8(p, e);
        } else if (const CodeTable::Entry* t =
                       table && step == 2 ? table->Find(s[i], s[i + 1]) : nullptr) {
            if (!TableUtf8(*t, p)) {
                Note(report, i, static_cast<std::size_t>(p - out), 0);
                p = PutUtf8Of(p, 0xFFFD);
            }
        } else {
            Note(report, i, static_cast<std::size_t>(p - out), 0);
            std::memcpy(p, s + i, step);
            p += step;
        }
        i += step;
    }
    return p;
}

}  // namespace

char* SjisToUtf8Into(std::string_view in, char* out, Unconvertible* report) {
    return SjisToUtf8(in, out, report, nullptr);
}
char* SjisToUtf8TableInto(std::string_view in, char* out, Unconvertible* report,
                          const CodeTable* table) {
    return SjisToUtf8(in, out, report, table);
}

void SjisToUtf8Line(std::string_view in, std::string& out, Unconvertible* report) {
    detail::AppendBounded(out, SjisToUtf8Bound(in.size()),
                          [&](char* p) { return SjisToUtf8Into(in, p, report); });
}
void SjisToUtf8Line(std::string_view in, std::string& out, Unconvertible* report,
                    const CodeTable* table) {
    detail::AppendBounded(out, SjisToUtf8Bound(in.size()),
                          [&](char* p) { return SjisToUtf8TableInto(in, p, report, table); });
}

// ---- UTF-16 ----

namespace {

template <bool kBig>
inline unsigned Unit(const unsigned char* s) {
    return kBig ? (unsigned{s[0]} << 8 | s[1]) : (unsigned{s[1]} << 8 | s[0]);
}

// UTF-16 units from s[i] on (n bytes in all) to code page 932.
template <bool kBig>
char* Utf16ToSjis(const unsigned char* s, std::size_t n, std::size_t i, char* out,
                  Unconvertible* report, CodeTable* table) {
    const std::uint16_t* const enc = table ? kEncodeExact.data() : kEncodeStored.data();
    constexpr Encoding kSelf = kBig ? Encoding::Utf16Be : Encoding::Utf16Le;
    char* p = out;
    const std::size_t even = i + ((n - i) & ~std::size_t{1});
    [[maybe_unused]] const bool sse = simd::Enabled();
    while (i < even) {
#if QUILLORY_SSE2
        // Runs of ASCII eight units at a time.
        while (sse && even - i >= 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            if (kBig) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            const __m128i ascii = _mm_cmpeq_epi16(
                _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
            const unsigned bad = ~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xFFFF;
            const std::size_t units = bad ? static_cast<unsigned>(__builtin_ctz(bad)) / 2 : 8;
            i += 2 * units, p += units;
            if (units != 8) break;
        }
        if (i >= even) break;
#endif
        const unsigned u = Unit<kBig>(s + i);
        if (u < 0x80) {
            *p++ = static_cast<char>(u);
            i += 2;
            continue;
        }
        const std::uint16_t v = enc[u];
        if (v) {  // surrogates have no form
            p = PutStored(p, v);
            i += 2;
            continue;
        }
        // No form: the character in UTF-8; a surrogate pair is one character.
        const std::size_t at = i;
        char32_t c = u;
        char32_t written = u;
        i += 2;
        if ((u & 0xFC00) == 0xD800 && even - i >= 2 && (Unit<kBig>(s + i) & 0xFC00) == 0xDC00) {
            c = 0x10000 + ((u - 0xD800) << 10) + (Unit<kBig>(s + i) - 0xDC00);
            written = c;
            i += 2;
        } else if ((u & 0xF800) == 0xD800) {
            written = 0xFFFD;  // a lone surrogate
        }
        if (table) {
            const std::uint16_t code =
                written == 0xFFFD && c != 0xFFFD
                    ? table->CodeOfBytes(std::string_view(reinterpret_cast<const char*>(s + at), 2),
                                         kSelf)
                    : table->CodeOf(c);
            p = PutTableCode(p, code, report, at, out, c);
            continue;
        }
        Note(report, at, static_cast<std::size_t>(p - out), c);
        p = PutUtf8Of(p, written);
    }
    if (i < n && table) {
        p = PutTableCode(
            p, table->CodeOfBytes(std::string_view(reinterpret_cast<const char*>(s + i), 1), kSelf),
            report, i, out, 0);
    } else if (i < n) {  // an odd last byte
        Note(report, i, static_cast<std::size_t>(p - out), 0);
        p = PutUtf8Of(p, 0xFFFD);
    }
    return p;
}

// Shift-JIS to UTF-16 units; undecodable bytes become U+FFFD.
template <bool kBig>
char* SjisToUtf16(const unsigned char* s, std::size_t n, char* out, Unconvertible* report,
                  const CodeTable* table) {
    char* p = out;
    auto put = [&](unsigned u) {
        p[kBig ? 1 : 0] = static_cast<char>(u);
        p[kBig ? 0 : 1] = static_cast<char>(u >> 8);
        p += 2;
    };
    std::size_t i = 0;
    [[maybe_unused]] const bool sse = simd::Enabled();
    while (i < n) {
        const unsigned b = s[i];
        if (b < 0x80) {
#if QUILLORY_SSE2
            while (sse && n - i >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                const __m128i z = _mm_setzero_si128();
                const __m128i lo = kBig ? _mm_unpacklo_epi8(z, v) : _mm_unpacklo_epi8(v, z);
                const __m128i hi = kBig ? _mm_unpackhi_epi8(z, v) : _mm_unpackhi_epi8(v, z);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), lo);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), hi);
                const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
                const std::size_t run = high ? static_cast<unsigned>(__builtin_ctz(high)) : 16;
                i += run, p += 2 * run;
                if (run != 16) break;
            }
            if (i >= n || s[i] >= 0x80) continue;
#endif
            put(s[i]);  // not b: the blocks above may have moved i on
            ++i;
            continue;
        }
        std::size_t len;
        const char32_t c =
            cp932::DecodeChar(std::string_view(reinterpret_cast<const char*>(s), n), i, &len);
        if (!c && len == 2 && table) {
            if (const CodeTable::Entry* t = table->Find(s[i], s[i + 1])) {
                constexpr Encoding kSelf = kBig ? Encoding::Utf16Be : Encoding::Utf16Le;
                if (!t->IsChar() && t->from == kSelf) {
                    std::memcpy(p, t->bytes, t->size);
                    p += t->size;
                } else if (t->Char() > 0xFFFF) {
                    put(0xD800 + ((t->Char() - 0x10000) >> 10));
                    put(0xDC00 + ((t->Char() - 0x10000) & 0x3FF));
                } else if (t->Char()) {
                    put(t->Char());
                } else {
                    Note(report, i, static_cast<std::size_t>(p - out), 0);
                    put(0xFFFD);
                }
                i += 2;
                continue;
            }
        }
        if (!c) Note(report, i, static_cast<std::size_t>(p - out), 0);
        put(c ? c : 0xFFFD);
        i += len;
    }
    return p;
}

}  // namespace

// ---- whole texts ----

std::string_view EncodingName(Encoding e) {
    switch (e) {
        case Encoding::Ascii:
            return "ASCII";
        case Encoding::ShiftJis:
            return "Shift_JIS";
        case Encoding::EucJp:
            return "EUC-JP";
        case Encoding::Iso2022Jp:
            return "ISO-2022-JP";
        case Encoding::Utf8:
            return "UTF-8";
        case Encoding::Utf16Le:
            return "UTF-16LE";
        case Encoding::Utf16Be:
            return "UTF-16BE";
        case Encoding::Binary:
            break;
    }
    return "binary";
}

std::size_t ToSjisBound(std::size_t n, Encoding from) {
    switch (from) {
        case Encoding::Utf8:
            return Utf8ToSjisTableBound(n);
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            // Two bytes give at most three (UTF-8 of a character without a form), four at
            // most four; an odd last byte gives three.
            return n / 2 * 3 + 3 + 16;
        case Encoding::EucJp:
            return std::max(EucToSjisBound(n), EucToSjisTableBound(n));
        case Encoding::Iso2022Jp:
            return JisToSjisBound(n);
        default:
            return n;
    }
}

namespace {

// Bytes of a byte order mark `from` skips at the start of a text.
std::size_t BomLength(std::string_view text, Encoding from) {
    if (from == Encoding::Utf8 && text.starts_with("\xEF\xBB\xBF")) return 3;
    if (from == Encoding::Utf16Le && text.starts_with("\xFF\xFE")) return 2;
    if (from == Encoding::Utf16Be && text.starts_with("\xFE\xFF")) return 2;
    return 0;
}

// A piece of a text without its byte order mark, to Shift-JIS; `jis` runs on.
char* PieceToSjis(std::string_view piece, Encoding from, char* out, JisState& jis,
                  Unconvertible* report, CodeTable* table) {
    const auto* s = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t n = piece.size();
    switch (from) {
        case Encoding::Utf8:
            return Utf8ToSjis(piece, out, report, table);
        case Encoding::Utf16Le:
            return Utf16ToSjis<false>(s, n, 0, out, report, table);
        case Encoding::Utf16Be:
            return Utf16ToSjis<true>(s, n, 0, out, report, table);
        case Encoding::EucJp:
            return table ? EucToSjisTableInto(piece, out, *table, report)
                         : EucToSjisReportingInto(piece, out, report);
        case Encoding::Iso2022Jp:
            return table ? JisToSjisTableInto(piece, out, jis, *table, report)
                         : JisToSjisInto(piece, out, jis, report);
        default:
            if (n) std::memcpy(out, s, n);
            return out + n;
    }
}

// Where a piece of about `want` bytes from `from` may end without cutting a character: after
// a line feed (no encoding here has 0x0A inside a character), or, in UTF-16, at any unit that
// is no high surrogate. The end of the text when there is no such place near.
std::size_t PieceEnd(std::string_view text, std::size_t from, std::size_t want, Encoding e) {
    const std::size_t n = text.size();
    if (n - from <= want) return n;
    if (e == Encoding::Utf16Le || e == Encoding::Utf16Be) {
        std::size_t k = from + (want & ~std::size_t{1});
        const std::size_t hi = e == Encoding::Utf16Le ? 1 : 0;
        while (k < n && (static_cast<unsigned char>(text[k - 2 + hi]) & 0xFC) == 0xD8) k += 2;
        return std::min(k, n);
    }
    const std::size_t lf = text.find('\n', from + want);
    return lf == std::string_view::npos ? n : lf + 1;
}

// Adds the report of a piece that began at `in` in the text and at `out` in the result.
void Merge(Unconvertible* report, const Unconvertible& piece, std::size_t in, std::size_t out) {
    if (!report || !piece.count) return;
    if (!report->count) {
        report->first = in + piece.first;
        report->firstOut = out + piece.firstOut;
        report->firstChar = piece.firstChar;
    }
    report->count += piece.count;
}

// Pieces small enough for the line converters' reused scratch, so no whole-size buffer is
// zeroed first.
constexpr std::size_t kPiece = 192 * 1024;

}  // namespace

char* ToSjisInto(std::string_view text, Encoding from, char* out, Unconvertible* report,
                 CodeTable* table) {
    const std::size_t skip = BomLength(text, from);
    JisState jis;
    Unconvertible local;
    char* end = PieceToSjis(text.substr(skip), from, out, jis, report ? &local : nullptr, table);
    Merge(report, local, skip, 0);
    return end;
}

std::string ToSjis(std::string_view text, Encoding from, Unconvertible* report, CodeTable* table) {
    std::string out;
    out.reserve(text.size());
    JisState jis;
    for (std::size_t at = BomLength(text, from); at < text.size();) {
        const std::size_t end = PieceEnd(text, at, kPiece, from);
        const std::string_view piece = text.substr(at, end - at);
        Unconvertible local;
        const std::size_t base = out.size();
        detail::AppendBounded(out, ToSjisBound(piece.size(), from), [&](char* p) {
            return PieceToSjis(piece, from, p, jis, report ? &local : nullptr, table);
        });
        Merge(report, local, at, base);
        at = end;
    }
    return out;
}

void SjisEncoder::Start(std::string& out) {
    if (started_) return;
    started_ = true;
    if (!form_.bom) return;
    if (form_.encoding == Encoding::Utf8) out += "\xEF\xBB\xBF";
    if (form_.encoding == Encoding::Utf16Le) out += "\xFF\xFE";
    if (form_.encoding == Encoding::Utf16Be) out += "\xFE\xFF";
}

void SjisEncoder::Write(std::string_view sjis, std::string& out, Unconvertible* report) {
    Start(out);
    const auto* s = reinterpret_cast<const unsigned char*>(sjis.data());
    const std::size_t n = sjis.size();
    switch (form_.encoding) {
        case Encoding::Utf8:
            SjisToUtf8Line(sjis, out, report, table_);
            break;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be: {
            const std::size_t base = out.size();
            out.resize(base + 2 * n + 32);
            char* p = out.data() + base;
            char* end = form_.encoding == Encoding::Utf16Be
                            ? SjisToUtf16<true>(s, n, p, report, table_)
                            : SjisToUtf16<false>(s, n, p, report, table_);
            out.resize(static_cast<std::size_t>(end - out.data()));
            break;
        }
        case Encoding::EucJp:
            if (table_ && !table_->empty())
                SjisToEucTableLine(sjis, out, *table_, report, form_.euc);
            else if (form_.euc != EucMapping::Plain)
                SjisToEucVariantLine(sjis, form_.euc, out, report);
            else
                SjisToEucReportingLine(sjis, out, report);
            break;
        case Encoding::Iso2022Jp:
            if (table_ && !table_->empty())
                SjisToJisTableLine(sjis, out, jis_, form_.jis, *table_, report);
            else
                SjisToJisLine(sjis, out, jis_, form_.jis, report);
            break;
        default:
            if (table_ && !table_->empty())
                SjisWithoutTableLine(sjis, out, *table_, report);
            else
                out.append(sjis);
    }
}

void SjisEncoder::Finish(std::string& out) {
    Start(out);
    if (form_.encoding != Encoding::Iso2022Jp) return;
    if (jis_.kana) out += form_.jis.kana == KanaMethod::Shift ? "\x0F" : "\x1B(B";
    if (jis_.kanji) out += "\x1B(B";
    jis_ = {};
}

std::string FromSjis(std::string_view sjis, const OutputForm& form, Unconvertible* report,
                     const CodeTable* table) {
    SjisEncoder encoder(form, table);
    std::string out;
    out.reserve(sjis.size() + sjis.size() / 2);
    for (std::size_t at = 0; at < sjis.size();) {
        const std::size_t end = PieceEnd(sjis, at, kPiece, Encoding::ShiftJis);
        Unconvertible local;
        const std::size_t base = out.size();
        encoder.Write(sjis.substr(at, end - at), out, report ? &local : nullptr);
        Merge(report, local, at, base);
        at = end;
    }
    encoder.Finish(out);
    return out;
}

}  // namespace quillory::codes
