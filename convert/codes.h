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
};

void JisToSjisLine(std::string_view in, std::string& out, JisState& state);
void SjisToJisLine(std::string_view in, std::string& out, JisState& state,
                   const JisOptions& options);

// ---- EUC ----

void EucToSjisLine(std::string_view in, std::string& out);
void SjisToEucLine(std::string_view in, std::string& out);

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

}  // namespace quillory::codes
