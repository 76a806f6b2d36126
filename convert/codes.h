// Line converters between Shift-JIS and the other codes: JIS (escape sequences), EUC, the two
// URL forms, hexadecimal code text, and the line-break search used to split lines.
//
// Each converter reads one line and appends its result to `out`; it never reads past the end of
// the line and never truncates. Bytes a converter does not take are passed through, so nothing
// is lost: in particular Shift-JIS characters mixed into JIS or EUC text are copied whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillory::codes {

// ---- what a conversion could not convert ----

// Characters (or stray bytes) a converter could not write in the target code: it leaves them
// as its rules say and notes them here, so nothing is lost unreported. One report may run over
// several calls (the lines of a document); positions are those of the call that saw the first.
struct Unconvertible {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t count = 0;
    std::size_t first = kNone;     // byte offset of the first in that call's input
    std::size_t firstOut = kNone;  // byte offset in that call's output where it went
    char32_t firstChar = 0;        // its code point when known, 0 for bytes that form none

    void Note(std::size_t in, std::size_t out, char32_t c) {
        if (count++ == 0) first = in, firstOut = out, firstChar = c;
    }
};

// The reports of the lines of a text taken together: the line of the first (0-based) and its
// column (the 0-based byte offset in that line's output, as the user sees the result).
struct UnconvertibleInText {
    static constexpr std::size_t kNone = Unconvertible::kNone;
    std::size_t count = 0;
    std::size_t firstLine = kNone;
    std::size_t firstColumn = kNone;
    char32_t firstChar = 0;

    void Add(const Unconvertible& line, std::size_t lineIndex) {
        if (line.count == 0) return;
        if (count == 0)
            firstLine = lineIndex, firstColumn = line.firstOut, firstChar = line.firstChar;
        count += line.count;
    }
};

// ---- JIS ----

// The shift state of one JIS conversion; it runs on from one line to the next.
struct JisState {
    bool kanji = false;  // the two-byte set is designated
    bool kana = false;   // half-width katakana are invoked
};

// How half-width katakana are written: SO/SI, ESC ( I, or as eight-bit bytes.
enum class KanaMethod { Shift = 0, Escape = 1, EightBit = 2 };

// A stored kana method other than 0 and 2 behaves as the escape method.
inline constexpr KanaMethod KanaMethodFromSetting(int value) {
    return value == 0 ? KanaMethod::Shift : value == 2 ? KanaMethod::EightBit : KanaMethod::Escape;
}

struct JisOptions {
    KanaMethod kana = KanaMethod::Shift;
    // 0 ESC $ @, 1 ESC $ B, 2 ESC & @ ESC $ B, 3 ESC $ ( D; any other value designates silently
    // (no sequence, but the kanji shift is on all the same).
    int designation = 1;
    // Every line ends in ASCII (the return sequence before its end) and the next starts from
    // the start state, as mail wants (RFC 1468).
    bool asciiAtLineEnd = false;
};

// With a report, what does not come out as a Shift-JIS character is noted: a kanji-shift byte
// 0x21-0x7E without its partner, a kana-shift byte outside 0x21-0x5F (dropped or turned into
// no katakana), a stray 0x80, 0xA0 or 0xFD-0xFF, a lone Shift-JIS lead byte.
void JisToSjisLine(std::string_view in, std::string& out, JisState& state,
                   Unconvertible* report = nullptr);
// A character without a JIS code (a pair of the user area or the vendor rows, a malformed
// pair, a stray 0x80, 0xA0 or 0xFD-0xFF) is kept in Shift-JIS and noted in `report`, as is a
// lead byte dropped at the end of the line.
void SjisToJisLine(std::string_view in, std::string& out, JisState& state,
                   const JisOptions& options, Unconvertible* report = nullptr);

// ---- EUC ----

void EucToSjisLine(std::string_view in, std::string& out);
// The same bytes, noting what does not come out as a Shift-JIS character: a single shift 3
// character (kept as its three bytes), a high byte that forms no EUC character, a single
// shift 2 before a byte that is no half-width katakana or at the end (dropped).
void EucToSjisReportingLine(std::string_view in, std::string& out, Unconvertible* report);
// A pair without a JIS code becomes 80 80; a malformed pair and a stray 0x80, 0xA0 or
// 0xFD-0xFF are copied; a lead byte at the end of the line is dropped.
void SjisToEucLine(std::string_view in, std::string& out);
// The same bytes, with each of those noted in `report` (the plain form keeps its own name so
// that it can still be handed over as a two-argument converter).
void SjisToEucReportingLine(std::string_view in, std::string& out, Unconvertible* report);

// ---- URL forms ----

// %XX bytes, + as a space, & as CR LF.
void UrlPercentLine(std::string_view in, std::string& out);
// =XX bytes; & and + are ordinary.
void UrlEqualsLine(std::string_view in, std::string& out);

// Value of a hexadecimal digit by the loose rule both the URL and the code text decoders use:
// 0-9 and A-F / a-f come out right, other bytes get some value without complaint.
inline constexpr unsigned HexDigitValue(unsigned char x) {
    return x >= 0x40 ? (x & 0x0Fu) + 9 : (x & 0x0Fu);
}
inline constexpr unsigned char HexByte(unsigned char hi, unsigned char lo) {
    return static_cast<unsigned char>(((HexDigitValue(hi) * 16) & 0xFF) | HexDigitValue(lo));
}

// ---- line breaks inside lines ----

enum class Separator { Cr, Lf, CrLf };

inline constexpr std::size_t SeparatorLength(Separator sep) {
    return sep == Separator::CrLf ? 2 : 1;
}

// Position of the first separator at or after `from` (a character boundary), walking character
// by character; npos when there is none.
std::size_t FindSeparator(std::string_view line, std::size_t from, Separator sep);

// ---- hexadecimal code text ----

// Every byte as "%02X ".
void CharsToHexLine(std::string_view in, std::string& out);
// Two-byte characters as their JIS code "%04X " (0000 when they have none), others as "%02X ".
void CharsToJisHexLine(std::string_view in, std::string& out);
// Pairs of digits back to bytes; spaces between codes are skipped, a decoded 0 is dropped.
void HexToCharsLine(std::string_view in, std::string& out);
// Pairs of digits to bytes, then pairs of bytes read as JIS codes.
void JisHexToCharsLine(std::string_view in, std::string& out);

// ---- writing into storage of the caller's ----
//
// Each line converter above has a form that writes the same bytes at `out` and returns the end
// of what it wrote. `out` must have room for the converter's bound of the input size: the bound
// covers the result and the scratch bytes a converter may write past it.

inline constexpr std::size_t kBlockSlack = 200;

inline constexpr std::size_t JisToSjisBound(std::size_t n) {
    return n;
}
// A kana or ASCII byte after a return sequence (4), a kanji after SI and the longest
// designation (9 for 2).
inline constexpr std::size_t SjisToJisBound(std::size_t n) {
    return 5 * n + 8;
}
inline constexpr std::size_t EucToSjisBound(std::size_t n) {
    return n + kBlockSlack;
}
inline constexpr std::size_t SjisToEucBound(std::size_t n) {
    return 2 * n + kBlockSlack;
}
inline constexpr std::size_t UrlPercentBound(std::size_t n) {
    return 2 * n;  // only & grows: one byte becomes CR LF
}
inline constexpr std::size_t UrlEqualsBound(std::size_t n) {
    return n;
}
inline constexpr std::size_t CharsToHexBound(std::size_t n) {
    return 3 * n + 1;  // +1 for the four-byte stores
}
inline constexpr std::size_t CharsToJisHexBound(std::size_t n) {
    return 3 * n + 3;
}
inline constexpr std::size_t HexToCharsBound(std::size_t n) {
    return n;
}
inline constexpr std::size_t JisHexToCharsBound(std::size_t n) {
    return n;
}

char* JisToSjisInto(std::string_view in, char* out, JisState& state,
                    Unconvertible* report = nullptr);
char* SjisToJisInto(std::string_view in, char* out, JisState& state, const JisOptions& options,
                    Unconvertible* report = nullptr);
char* EucToSjisInto(std::string_view in, char* out);
char* EucToSjisReportingInto(std::string_view in, char* out, Unconvertible* report);
char* SjisToEucInto(std::string_view in, char* out);
char* SjisToEucReportingInto(std::string_view in, char* out, Unconvertible* report);
char* UrlPercentInto(std::string_view in, char* out);
char* UrlEqualsInto(std::string_view in, char* out);
char* CharsToHexInto(std::string_view in, char* out);
char* CharsToJisHexInto(std::string_view in, char* out);
char* HexToCharsInto(std::string_view in, char* out);
char* JisHexToCharsInto(std::string_view in, char* out);

}  // namespace quillory::codes
