// Which encoding a Japanese text is in, for the edges (the status bar, the batch tool's
// --guess and --input-encoding auto) and for the per-line repair to Shift-JIS.
//
// The whole-text guess, in order:
//   1. a byte order mark (UTF-8, UTF-16LE, UTF-16BE);
//   2. NUL bytes: UTF-16 when they fall on one parity of offset (the high bytes of ASCII
//      units) and the units read as text in that order; other NULs are control bytes below;
//   3. JIS designations (ESC $ B, ESC $ @, ESC & @, ESC $ ( D, ESC ( I) or SO/SI kana in
//      seven-bit text: ISO-2022-JP;
//   4. binary when control bytes abound; no byte above 0x7F: ASCII;
//   5. strict UTF-8 over the whole text (overlong forms, surrogates and cut sequences fail),
//      when it reads as text: any three- or four-byte sequence, or two-byte ones that are
//      mostly letters within words (half-width katakana in code page 932 can pair up as
//      valid UTF-8: ﾊｲ is CA B2); otherwise only when neither reading of step 6 holds;
//   6. EUC-JP against code page 932: which reading is valid, then which is the more plausible
//      Japanese (kana, common kanji weighed above rare ones, punctuation, against half-width
//      kana, weighed by whether their sequence makes sense, and rare rows), with
//      libuchardet asked only when the two score alike on a long text; binary when neither
//      reading holds together.
// On a long text steps 5 and 6 differ in what they read: UTF-8 is only answered after every
// byte has been checked (a Shift-JIS or EUC text fails within its first non-ASCII bytes, and
// valid UTF-8 is checked at a few GB/s), while the EUC / code page 932 judgement reads at most
// 1 MiB in 16 slices spread over the text, each starting after a line feed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "convert/codec.h"

namespace quillory::codes {

struct EncodingGuess {
    Encoding encoding = Encoding::Ascii;
    bool bom = false;  // the text starts with the byte order mark of `encoding`
};

EncodingGuess GuessEncoding(std::string_view text);

// The encoding of one line alone, for the per-line repair: Iso2022Jp, EucJp, Utf8 or ShiftJis.
// Empty when the line does not tell: pure ASCII, or bytes that read well (or equally badly)
// in more than one of them; the caller then takes the whole document's guess.
std::optional<Encoding> GuessLineEncoding(std::string_view line);

// The codes a line reads cleanly in, for one GuessLineEncoding cannot tell: bits
// (1u << Encoding) of ShiftJis, EucJp and Utf8 (valid UTF-8 that reads as text, as in step 5
// above). 0 for a line without bytes above 0x7F (or seven-bit JIS) and for one that reads
// badly in every code.
unsigned LineReadings(std::string_view line);
inline constexpr unsigned ReadingBit(Encoding e) {
    return 1u << static_cast<unsigned>(e);
}

// One line in `from` to Shift-JIS: Iso2022Jp, EucJp and Utf8 through their converters, noting
// what has no Shift-JIS form; anything else is copied as it is. `jis` is the JIS shift state,
// running on from one JIS line to the next as in the JIS conversion.
inline constexpr std::size_t LineToSjisBound(std::size_t n) {
    return n + kBlockSlack;
}
char* LineToSjisInto(std::string_view in, Encoding from, char* out, JisState& jis,
                     Unconvertible* report);
void LineToSjisLine(std::string_view in, Encoding from, std::string& out, JisState& jis,
                    Unconvertible* report);
// The same with the document's table: what has no exact Shift-JIS form, and stray bytes,
// take table codes (noted as the UTF-8 conversion notes them), so nothing is left as bytes
// of another encoding.
inline constexpr std::size_t LineToSjisTableBound(std::size_t n) {
    return 2 * n + 16 + kBlockSlack;
}
char* LineToSjisTableInto(std::string_view in, Encoding from, char* out, JisState& jis,
                          CodeTable& table, Unconvertible* report);

// Whether `text` is well-formed UTF-8 throughout (what step 5 uses).
bool IsValidUtf8(std::string_view text);

}  // namespace quillory::codes
