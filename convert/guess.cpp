#include "convert/guess.h"

#include <uchardet.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "convert/code_tables.h"
#include "convert/cp932_tables.h"
#include "convert/simd.h"
#include "convert/sjis.h"

namespace quillory::codes {

namespace {

// ---- strict UTF-8 ----

// A deterministic automaton over bytes with its states packed as bit offsets into one 64-bit
// row per byte (the next state of state s sits at bits [s, s + 6) of the row), so a step is
// one load and one shift. The error state leads to itself.
enum : unsigned {
    kOk = 0,
    kErr = 6,
    kTail1 = 12,  // one continuation byte to come
    kTail2 = 18,
    kTail3 = 24,
    kE0 = 30,  // after E0: A0-BF, then one more
    kED = 36,  // after ED: 80-9F, then one more
    kF0 = 42,  // after F0: 90-BF, then two more
    kF4 = 48,  // after F4: 80-8F, then two more
};

constexpr unsigned NextState(unsigned s, unsigned b) {
    const bool cont = b >= 0x80 && b <= 0xBF;
    switch (s) {
        case kOk:
            if (b < 0x80) return kOk;
            if (b >= 0xC2 && b <= 0xDF) return kTail1;
            if (b == 0xE0) return kE0;
            if (b == 0xED) return kED;
            if (b >= 0xE1 && b <= 0xEF) return kTail2;
            if (b == 0xF0) return kF0;
            if (b >= 0xF1 && b <= 0xF3) return kTail3;
            if (b == 0xF4) return kF4;
            return kErr;
        case kTail1:
            return cont ? kOk : kErr;
        case kTail2:
            return cont ? kTail1 : kErr;
        case kTail3:
            return cont ? kTail2 : kErr;
        case kE0:
            return b >= 0xA0 && b <= 0xBF ? kTail1 : kErr;
        case kED:
            return b >= 0x80 && b <= 0x9F ? kTail1 : kErr;
        case kF0:
            return b >= 0x90 && b <= 0xBF ? kTail2 : kErr;
        case kF4:
            return b >= 0x80 && b <= 0x8F ? kTail2 : kErr;
        default:
            return kErr;
    }
}

constexpr std::array<std::uint64_t, 256> kUtf8Rows = [] {
    std::array<std::uint64_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned s = 0; s <= kF4; s += 6) t[b] |= std::uint64_t{NextState(s, b)} << s;
    return t;
}();

inline unsigned Step(unsigned state, unsigned char b) {
    return static_cast<unsigned>(kUtf8Rows[b] >> state) & 63;
}

// Start of the character that holds s[at], searching back at most three bytes; npos when four
// continuation bytes in a row make it ill-formed anyway.
std::size_t CharStart(const unsigned char* s, std::size_t at) {
    for (std::size_t k = 0; k < 4 && at >= k; ++k)
        if ((s[at - k] & 0xC0) != 0x80) return at - k;
    return std::string_view::npos;
}

bool HasHighByte(const unsigned char* s, std::size_t n) {
    std::size_t i = 0;
#if QUILLORY_SSE2
    for (const bool sse = simd::Enabled(); sse && n - i >= 64; i += 64) {
        const auto* v = reinterpret_cast<const __m128i*>(s + i);
        const __m128i any =
            _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                         _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
        if (_mm_movemask_epi8(any)) return true;
    }
#endif
    for (; i < n; ++i)
        if (s[i] >= 0x80) return true;
    return false;
}

// ---- code page 932 and EUC-JP readings ----

// How well a stretch of bytes reads in one encoding: characters above ASCII, the ones that do
// not decode, and a plausibility score (common Japanese characters score high, rare rows and
// half-width katakana low).
struct Reading {
    std::size_t chars = 0;
    std::size_t errors = 0;
    std::size_t score = 0;
};

// Points of one code page 932 character (lead << 8 | trail, or a kana byte). A half-width
// katakana byte scores as much as half a common two-byte character: kana-only text is real,
// and the same bytes read as EUC are two-byte kanji.
unsigned SjisPoints(unsigned c) {
    if (c < 0x100) return 3;                   // half-width katakana
    if (c >= 0x829F && c <= 0x82F1) return 8;  // hiragana
    if (c >= 0x8340 && c <= 0x8396) return 8;  // katakana
    if (c >= 0x8140 && c <= 0x81AC) return 6;  // punctuation and symbols
    if (c >= 0x824F && c <= 0x829A) return 6;  // full-width letters and digits
    if (c >= 0x889F && c <= 0x9872) return 6;  // kanji, level 1
    if (c >= 0x989F && c <= 0xEAA4) return 4;  // kanji, level 2
    return 0;                                  // Greek, box drawing, vendor rows, user area
}

// Points of one EUC-JP two-byte character (row and cell with the top bits set), on the same
// scale.
unsigned EucPoints(unsigned c) {
    if (c >= 0xA4A1 && c <= 0xA4F3) return 8;
    if (c >= 0xA5A1 && c <= 0xA5F6) return 8;
    if (c >= 0xA1A1 && c <= 0xA2FE) return 6;
    if (c >= 0xA3B0 && c <= 0xA3FA) return 6;
    if (c >= 0xB0A1 && c <= 0xCFD3) return 6;
    if (c >= 0xD0A1 && c <= 0xF4A6) return 4;
    return 0;
}

// A pair of lead 0x8E and a half-width katakana byte is also how EUC writes that katakana:
// scored low, so that EUC kana-only text does not read as a string of row-0x8E kanji.
constexpr bool IsEucKanaInSjis(unsigned lead, unsigned trail) {
    return lead == 0x8E && sjis::IsHalfWidthKana(static_cast<unsigned char>(trail));
}

void ReadSjis(const unsigned char* s, std::size_t n, Reading& r) {
    using cp932::detail::kUtf8OfPair;
    using cp932::detail::kUtf8OfSingle;
    for (std::size_t i = 0; i < n;) {
        const unsigned b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        ++r.chars;
        const unsigned row = detail::kLeadIndex[b];
        if (row == detail::kNoLead) {
            if (kUtf8OfSingle[b])
                r.score += SjisPoints(b);
            else
                ++r.errors;
            ++i;
            continue;
        }
        if (i + 1 >= n || !kUtf8OfPair[row * 256 + s[i + 1]]) {
            ++r.errors;
            ++i;  // resynchronise on the next byte
            continue;
        }
        r.score += IsEucKanaInSjis(b, s[i + 1]) ? 3 : SjisPoints(b << 8 | s[i + 1]);
        i += 2;
    }
}

void ReadEuc(const unsigned char* s, std::size_t n, Reading& r) {
    auto euc = [](unsigned b) { return b >= 0xA1 && b <= 0xFE; };
    for (std::size_t i = 0; i < n;) {
        const unsigned b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        ++r.chars;
        if (b == 0x8E && i + 1 < n && sjis::IsHalfWidthKana(s[i + 1])) {
            r.score += 4;
            i += 2;
        } else if (b == 0x8F && i + 2 < n && euc(s[i + 1]) && euc(s[i + 2])) {
            i += 3;  // JIS X 0212: valid, but rare in Japanese text
        } else if (euc(b) && i + 1 < n && euc(s[i + 1])) {
            r.score += EucPoints(b << 8 | s[i + 1]);
            i += 2;
        } else {
            ++r.errors;
            ++i;
        }
    }
}

// ---- seven-bit forms ----

bool IsJisDesignation(const unsigned char* s, std::size_t left) {
    if (left < 3) return false;
    const unsigned b1 = s[1], b2 = s[2];
    if (b1 == '$' && (b2 == '@' || b2 == 'B')) return true;
    if (b1 == '&' && b2 == '@') return true;
    if (b1 == '(' && b2 == 'I') return true;
    return left >= 4 && b1 == '$' && b2 == '(' && s[3] == 'D';
}

// A JIS designation anywhere in the text.
bool HasJisEscape(const unsigned char* s, std::size_t n) {
    const void* from = s;
    std::size_t left = n;
    while (const void* hit = std::memchr(from, 0x1B, left)) {
        const auto* e = static_cast<const unsigned char*>(hit);
        const std::size_t at = static_cast<std::size_t>(e - s);
        if (IsJisDesignation(e, n - at)) return true;
        from = e + 1;
        left = n - at - 1;
    }
    return false;
}

// Half-width katakana shifted in by SO and out by SI, in seven-bit text.
bool HasShiftedKana(const unsigned char* s, std::size_t n) {
    const auto* so = static_cast<const unsigned char*>(std::memchr(s, 0x0E, n));
    if (!so) return false;
    const std::size_t at = static_cast<std::size_t>(so - s);
    std::size_t k = at + 1;
    while (k < n && s[k] >= 0x21 && s[k] <= 0x5F) ++k;
    return k > at + 1 && k < n && s[k] == 0x0F;
}

// Control bytes that plain text does not hold (tab, line ends, form feed, ESC, SO/SI and the
// end-of-file mark are text).
bool IsBinaryControl(unsigned char b) {
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1B && b != 0x0E &&
           b != 0x0F && b != 0x1A && b != '\b';
}

std::size_t CountBinaryControls(const unsigned char* s, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += IsBinaryControl(s[i]);
    return count;
}

// ---- sampling ----

constexpr std::size_t kSampleWhole = std::size_t{1} << 20;  // read whole up to this size
constexpr std::size_t kSlices = 16;
constexpr std::size_t kSlice = kSampleWhole / kSlices;

// Calls f(begin, size) on the text, or on kSlices slices spread over it, each from the byte
// after a line feed so that it starts on a character boundary.
template <class F>
void ForEachSlice(const unsigned char* s, std::size_t n, F&& f) {
    if (n <= kSampleWhole) {
        f(s, n);
        return;
    }
    for (std::size_t k = 0; k < kSlices; ++k) {
        std::size_t from = (n - kSlice) / (kSlices - 1) * k;
        std::size_t to = from + kSlice;
        if (k) {
            const void* lf = std::memchr(s + from, '\n', kSlice);
            if (!lf) continue;  // no line break to start from: leave the slice out
            from = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - s) + 1;
        }
        // End the slice after a line feed too, so no character is cut.
        while (to > from && s[to - 1] != '\n') --to;
        if (to == from) to = std::min(n, from + kSlice);
        f(s + from, to - from);
    }
}

// ---- UTF-16 without a byte order mark ----

// NUL bytes on one parity of offset are the high bytes of ASCII units. Returns the order, or
// Binary when the NULs fall on both.
Encoding Utf16FromNuls(const unsigned char* s, std::size_t n) {
    const std::size_t m = std::min<std::size_t>(n, 1 << 16) & ~std::size_t{1};
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < m; i += 2) {
        even += s[i] == 0;
        odd += s[i + 1] == 0;
    }
    if (odd > 8 * even && odd * 50 >= m / 2) return Encoding::Utf16Le;
    if (even > 8 * odd && even * 50 >= m / 2) return Encoding::Utf16Be;
    return Encoding::Binary;
}

// Share of units that are Japanese (kana, CJK, full-width forms) in one byte order, in
// hundredths; for UTF-16 text without ASCII and so without NULs.
unsigned JapaneseUnitShare(const unsigned char* s, std::size_t n, bool big) {
    const std::size_t m = std::min<std::size_t>(n, 1 << 16) & ~std::size_t{1};
    if (m < 8) return 0;
    std::size_t hits = 0;
    for (std::size_t i = 0; i < m; i += 2) {
        const unsigned u = big ? (s[i] << 8 | s[i + 1]) : (s[i + 1] << 8 | s[i]);
        hits += (u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
                (u >= 0xFF00 && u <= 0xFFEF);
    }
    return static_cast<unsigned>(hits * 100 / (m / 2));
}

// ---- libuchardet, for ties ----

std::optional<Encoding> AskUchardet(const unsigned char* s, std::size_t n) {
    std::unique_ptr<uchardet, void (*)(uchardet_t)> ud(uchardet_new(), uchardet_delete);
    if (!ud) return std::nullopt;
    bool fed = true;
    ForEachSlice(s, n, [&](const unsigned char* p, std::size_t len) {
        if (fed && uchardet_handle_data(ud.get(), reinterpret_cast<const char*>(p), len) != 0)
            fed = false;
    });
    if (!fed) return std::nullopt;
    uchardet_data_end(ud.get());
    const std::string_view name = uchardet_get_charset(ud.get());
    if (name == "SHIFT_JIS" || name == "WINDOWS-31J" || name == "CP932") return Encoding::ShiftJis;
    if (name == "EUC-JP") return Encoding::EucJp;
    return std::nullopt;
}

// The long-text threshold for asking libuchardet: below it its statistics say little.
constexpr std::size_t kLongText = 1024;

// EUC-JP or code page 932 from the two readings; nullopt when they tie.
std::optional<Encoding> Choose(const Reading& sj, const Reading& euc) {
    if (sj.errors != euc.errors) {
        // Fewer errors wins outright when the other has any share worth the name.
        if (sj.errors == 0) return Encoding::ShiftJis;
        if (euc.errors == 0) return Encoding::EucJp;
        return sj.errors < euc.errors ? Encoding::ShiftJis : Encoding::EucJp;
    }
    // Both read cleanly (or equally badly): the more plausible reading of the same bytes,
    // by a clear margin.
    if (sj.score * 10 > euc.score * 12) return Encoding::ShiftJis;
    if (euc.score * 10 > sj.score * 12) return Encoding::EucJp;
    return std::nullopt;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (n < 4096) {
        unsigned st = kOk;
        for (std::size_t i = 0; i < n; ++i) st = Step(st, s[i]);
        return st == kOk;
    }
    // Four streams at once, each from a character start, so the steps of one do not wait for
    // the others; checked for the error state every 4 KiB, so a text that fails early costs
    // little. Each stream must end where the next begins, in the accepting state.
    std::size_t bound[5];
    bound[0] = 0;
    bound[4] = n;
    for (int k = 1; k < 4; ++k) {
        bound[k] = CharStart(s, n / 4 * static_cast<std::size_t>(k));
        if (bound[k] == std::string_view::npos) return false;
    }
    unsigned st[4] = {kOk, kOk, kOk, kOk};
    std::size_t pos[4] = {bound[0], bound[1], bound[2], bound[3]};
    // The common length of the four, stepped together; the rest of each alone.
    std::size_t common = n;
    for (int k = 0; k < 4; ++k) common = std::min(common, bound[k + 1] - bound[k]);
    constexpr std::size_t kCheck = 4096;
    for (std::size_t done = 0; done < common;) {
        const std::size_t chunk = std::min(kCheck, common - done);
        const unsigned char* p0 = s + pos[0] + done;
        const unsigned char* p1 = s + pos[1] + done;
        const unsigned char* p2 = s + pos[2] + done;
        const unsigned char* p3 = s + pos[3] + done;
        unsigned a = st[0], b = st[1], c = st[2], d = st[3];
        for (std::size_t i = 0; i < chunk; ++i) {
            a = Step(a, p0[i]);
            b = Step(b, p1[i]);
            c = Step(c, p2[i]);
            d = Step(d, p3[i]);
        }
        st[0] = a, st[1] = b, st[2] = c, st[3] = d;
        done += chunk;
        if (a == kErr || b == kErr || c == kErr || d == kErr) return false;
    }
    for (int k = 0; k < 4; ++k) {
        for (std::size_t i = pos[k] + common; i < bound[k + 1]; ++i) st[k] = Step(st[k], s[i]);
        if (st[k] != kOk) return false;
    }
    return true;
}

EncodingGuess GuessEncoding(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (text.starts_with("\xEF\xBB\xBF")) return {Encoding::Utf8, true};
    if (text.starts_with("\xFF\xFE")) return {Encoding::Utf16Le, true};
    if (text.starts_with("\xFE\xFF")) return {Encoding::Utf16Be, true};
    if (std::memchr(s, 0, n)) return {Utf16FromNuls(s, n), false};
    if (HasJisEscape(s, n)) return {Encoding::Iso2022Jp, false};
    // Binary control bytes, counted over the sample.
    std::size_t controls = 0, sampled = 0;
    ForEachSlice(s, n, [&](const unsigned char* p, std::size_t len) {
        controls += CountBinaryControls(p, len);
        sampled += len;
    });
    if (controls * 20 > sampled) return {Encoding::Binary, false};
    if (!HasHighByte(s, n))
        return {HasShiftedKana(s, n) ? Encoding::Iso2022Jp : Encoding::Ascii, false};
    if (IsValidUtf8(text)) return {Encoding::Utf8, false};
    Reading sj, euc;
    ForEachSlice(s, n, [&](const unsigned char* p, std::size_t len) {
        ReadSjis(p, len, sj);
        ReadEuc(p, len, euc);
    });
    // Neither reading holds together: UTF-16 without ASCII, or not text.
    if (sj.errors * 10 > sj.chars && euc.errors * 10 > euc.chars) {
        if (n % 2 == 0) {
            if (JapaneseUnitShare(s, n, false) >= 70) return {Encoding::Utf16Le, false};
            if (JapaneseUnitShare(s, n, true) >= 70) return {Encoding::Utf16Be, false};
        }
        return {Encoding::Binary, false};
    }
    if (auto choice = Choose(sj, euc)) return {*choice, false};
    if (n >= kLongText)
        if (auto asked = AskUchardet(s, n)) return {*asked, false};
    // The program's own code wins a tie.
    return {Encoding::ShiftJis, false};
}

std::optional<Encoding> GuessLineEncoding(std::string_view line) {
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    if (HasJisEscape(s, n)) return Encoding::Iso2022Jp;
    if (!HasHighByte(s, n)) {
        if (HasShiftedKana(s, n)) return Encoding::Iso2022Jp;
        return std::nullopt;
    }
    Reading sj, euc;
    if (IsValidUtf8(line)) {
        // A three- or four-byte sequence is what Japanese in UTF-8 is made of, and random
        // Shift-JIS or EUC hardly ever forms one and stays valid. Two-byte sequences alone
        // (Latin letters, or half-width katakana that happen to pair up) decide only when
        // neither other reading holds; only they need the other readings.
        bool longForm = false;
        for (std::size_t i = 0; i < n; ++i) longForm |= s[i] >= 0xE0;
        if (longForm) return Encoding::Utf8;
        ReadSjis(s, n, sj);
        ReadEuc(s, n, euc);
        if (sj.errors && euc.errors) return Encoding::Utf8;
        return std::nullopt;  // a legacy reading is clean too: a tie with UTF-8
    }
    ReadSjis(s, n, sj);
    ReadEuc(s, n, euc);
    if (sj.errors == euc.errors) {
        if (sj.errors) return std::nullopt;  // equally broken
    } else if (sj.errors && euc.errors) {
        return std::nullopt;  // broken either way: no repair is safe
    }
    return Choose(sj, euc);
}

char* LineToSjisInto(std::string_view in, Encoding from, char* out, JisState& jis,
                     Unconvertible* report) {
    switch (from) {
        case Encoding::Iso2022Jp:
            return JisToSjisInto(in, out, jis, report);
        case Encoding::EucJp:
            return EucToSjisReportingInto(in, out, report);
        case Encoding::Utf8:
            return Utf8ToSjisInto(in, out, report);
        default:
            if (!in.empty()) std::memcpy(out, in.data(), in.size());
            return out + in.size();
    }
}

void LineToSjisLine(std::string_view in, Encoding from, std::string& out, JisState& jis,
                    Unconvertible* report) {
    detail::AppendBounded(out, LineToSjisBound(in.size()),
                          [&](char* p) { return LineToSjisInto(in, from, p, jis, report); });
}

}  // namespace quillory::codes
