/*
 * Converts text between the locale's character set and UTF-8. InitLocaleEncoding sets two globals
 * that the other functions read; until it runs they stand for UTF-8. With an empty codeset the
 * text is only checked or copied, otherwise it goes through iconv, strictly on the way in and with
 * '?' for losses on the way out.
 */
#include "cli/locale_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "convert/sjis.h"

namespace quillory::cli {

namespace {

std::string g_codeset;  // empty: UTF-8, no conversion
bool g_shiftJis = false;

bool IsShiftJisName(const char* cs) {
    for (const char* name : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI",
                             "CSSHIFTJIS", "SHIFT_JISX0213"})
        if (!strcasecmp(cs, name)) return true;
    return false;
}

// ANSI_X3.4-1968 is the name glibc gives the character set of the C locale.
bool IsUtf8Like(const char* cs) {
    return !cs || !*cs || !strcasecmp(cs, "UTF-8") || !strcasecmp(cs, "UTF8") ||
           !strcasecmp(cs, "ANSI_X3.4-1968") || !strcasecmp(cs, "ASCII") ||
           !strcasecmp(cs, "US-ASCII");
}

// Lead bytes C0 and C1 are refused outright, so two-byte forms need no range check later. E3 81 82
// gives n = 2 and cp 3, then C1, then 3042 (hex).
bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3, cp = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Refuses overlong forms, values past U+10FFFF and surrogates: E0 80 80 decodes to 0, ED
        // A0 80 to D800.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// Whole-string conversion; `lossy` replaces what the target cannot hold by '?'.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   bool lossy) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    char buf[4096];
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size();
    bool ok = true;
    while (il > 0) {
        char* op = buf;
        std::size_t ol = sizeof buf;
        std::size_t r = iconv(cd, &ip, &il, &op, &ol);
        out.append(buf, static_cast<std::size_t>(op - buf));
        if (r != static_cast<std::size_t>(-1)) continue;
        // A full buffer is no error: its bytes are already appended, and iconv has moved `ip` and
        // `il` on to the rest.
        if (errno == E2BIG) continue;
        if (!lossy) {
            // Input that is malformed or cut off inside a character fails the whole conversion.
            ok = false;
            break;
        }
        out.push_back('?');
        // Skip one whole UTF-8 character of the input.
        std::size_t skip = 1;
        while (skip < il && (static_cast<unsigned char>(ip[skip]) & 0xC0) == 0x80) ++skip;
        // Stepping over continuation bytes gives one '?' per character, not per byte. This relies
        // on lossy input being UTF-8, as it is for the only lossy caller.
        ip += skip;
        il -= skip;
    }
    if (ok) {
        char* op = buf;
        std::size_t ol = sizeof buf;
        // A null input makes iconv write the bytes that return a stateful encoding to its initial
        // shift state.
        iconv(cd, nullptr, nullptr, &op, &ol);
        out.append(buf, static_cast<std::size_t>(op - buf));
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace

void InitLocaleEncoding() {
    const char* cs = nl_langinfo(CODESET);
    g_codeset = IsUtf8Like(cs) ? std::string() : std::string(cs);
    g_shiftJis = !g_codeset.empty() && IsShiftJisName(cs);
}

bool LocaleIsShiftJis() {
    return g_shiftJis;
}

bool IsShiftJisText(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80 || sjis::IsHalfWidthKana(b)) continue;
        if (i + 1 >= bytes.size() ||
            !sjis::IsValidPair(b, static_cast<unsigned char>(bytes[i + 1])))
            return false;
        // Steps over the trail byte, which can have the value of a one-byte character or a lead
        // byte and must not be judged by itself.
        ++i;
    }
    return true;
}

std::optional<std::string> LocaleToUtf8(std::string_view bytes) {
    if (g_codeset.empty()) {
        if (!ValidUtf8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    return Convert("UTF-8", g_codeset.c_str(), bytes, false);
}

std::string Utf8ToLocale(std::string_view utf8) {
    if (g_codeset.empty()) return std::string(utf8);
    // A lossy conversion fails only when iconv has no converter for the pair; the UTF-8 text then
    // goes out unchanged.
    if (auto s = Convert(g_codeset.c_str(), "UTF-8", utf8, true)) return *s;
    return std::string(utf8);
}

}  // namespace quillory::cli
