// MIME encoded words (RFC 2047) in header lines, both ways, and the one place where decoded
// text in a named charset becomes Shift-JIS.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/codes.h"

namespace quillory::codes {

class CodeTable;  // code_table.h

// ---- decoded text in a charset ----

enum class Charset { Ascii, Latin1, ShiftJis, EucJp, Iso2022Jp, Utf8 };

// The charset a MIME name stands for, in any case, an RFC 2231 language ("UTF-8*ja") ignored;
// empty for a name this program does not read.
std::optional<Charset> CharsetNamed(std::string_view name);

// Bytes in `charset` to Shift-JIS, appended to `out`: UTF-8 (and ISO-8859-1 through it) as
// Utf8ToSjisLine, ISO-2022-JP as JisToSjisLine from the start state, EUC-JP as
// EucToSjisReportingLine, Shift_JIS and ASCII as they are; what they cannot convert is noted
// in `report` (offsets within `bytes` and within what this call appended). Every decoder of
// this program that reads a named charset goes through here. With a document's table, what
// code page 932 has no exact form for (an emoji, 𠮷, é, an ill-formed byte) takes a table code
// instead (code_table.h), and only a full table is noted besides ASCII's stray bytes.
void DecodedToSjis(Charset charset, std::string_view bytes, std::string& out, Unconvertible* report,
                   CodeTable* table = nullptr);

// ---- encoded words ----

// Appends `in` with every well-formed encoded word (B or Q, a charset CharsetNamed knows) as its
// text, the white space between two adjacent encoded words dropped. A word that is malformed
// (bad base64 or Q, an unknown charset or encoding, no closing "?=", a NUL in its bytes) is
// copied exactly as it stands and noted in `report`, as is what the charset's conversion
// cannot convert. `table` as for DecodedToSjis.
void MimeDecodeLine(std::string_view in, std::string& out, Unconvertible* report,
                    CodeTable* table = nullptr);

// Whether `next` continues the folded header `line`: `line` ends in an encoded word (white
// space after it allowed) and `next` starts with white space and an encoded word. The decoder
// then reads them as one line, so the fold between the words goes with the white space.
bool MimeContinues(std::string_view line, std::string_view next);

enum class MimeCharset { Auto, Utf8 };

// Appends `in` (Shift-JIS) with each run of words that need encoding (non-ASCII text, or
// ASCII that reads as an encoded word), white space between them included, as encoded words
// of at most 75 characters: ISO-2022-JP B when every character of the run has a form there
// that reads back as the same character (no half-width kana, no vendor rows), UTF-8 B
// otherwise or always with MimeCharset::Utf8. Words split only between characters, each
// ISO-2022-JP word ending in ASCII; the words of one run are separated by a space. Bytes that
// do not decode as code page 932 are noted and kept in the UTF-8 word as they are. With the
// document's table, a table code goes into a UTF-8 word as the character it stands for (raw
// bytes read as UTF-8 as those bytes, any other as U+FFFD; both noted).
void MimeEncodeLine(std::string_view in, std::string& out, MimeCharset charset,
                    Unconvertible* report, const CodeTable* table = nullptr);

// The same, folded where the line grows past 76 characters: at a space between two encoded
// words of one run the line breaks, and the next line starts with that space (RFC 5322
// folding, which readers undo; our decoder, see MimeContinues, and Python's email read the
// lines back as the one line). A line with no such place to break stays as it is. Appends
// one line or more to `lines`.
void MimeEncodeFolded(std::string_view in, std::vector<std::string>& lines, MimeCharset charset,
                      Unconvertible* report, const CodeTable* table = nullptr);
// A line grows at most to this: every byte of it in a word of its own.
inline constexpr std::size_t MimeEncodeBound(std::size_t n) {
    return 12 * n + 80;
}
char* MimeEncodeInto(std::string_view in, char* out, MimeCharset charset, Unconvertible* report,
                     const CodeTable* table = nullptr);

// ---- the %-form as UTF-8 ----

// As UrlPercentLine (%XX bytes, + a space, & CR LF), the bytes then read as UTF-8 into
// Shift-JIS through DecodedToSjis. With a table each decoded byte may grow to a table code:
// room for UrlPercentUtf8TableBound then.
inline constexpr std::size_t UrlPercentUtf8Bound(std::size_t n) {
    return UrlPercentBound(n) + 16;
}
inline constexpr std::size_t UrlPercentUtf8TableBound(std::size_t n) {
    return 2 * UrlPercentBound(n) + 16;
}
char* UrlPercentUtf8Into(std::string_view in, char* out, Unconvertible* report,
                         CodeTable* table = nullptr);
void UrlPercentUtf8Line(std::string_view in, std::string& out, Unconvertible* report,
                        CodeTable* table = nullptr);

}  // namespace quillory::codes
