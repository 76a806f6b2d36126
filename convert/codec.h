// Unicode in and out of the Shift-JIS document: UTF-8 and UTF-16 to and from code page 932
// (the mapping of glibc's iconv "CP932", one-way mappings included; see cp932.h), as line
// converters for the document operations and as whole-text codecs for the edges.
//
// Nothing is dropped or replaced silently: whatever has no form in the target is noted in an
// Unconvertible report (codes.h) with the position of the first, and written as each function
// says. A report pointer may be null when the caller does not want one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/codes.h"
#include "convert/euc_variants.h"

namespace quillory::codes {

class CodeTable;  // code_table.h

// ---- line converters ----

// Each well-formed UTF-8 sequence becomes its code page 932 bytes. A character without a
// CP932 form (emoji, most of Latin-1, ...) and every ill-formed piece (an overlong form, a
// surrogate, above U+10FFFF, a sequence cut off by the end of the line, a stray continuation
// byte) is left as its bytes and noted once; an ill-formed piece is the longest start of a
// valid sequence there, or one byte. The output never outgrows the input.
void Utf8ToSjisLine(std::string_view in, std::string& out, Unconvertible* report);
// Each code page 932 character becomes UTF-8. Bytes that do not decode (a lone lead byte at
// the end, an unassigned pair, 0x80, 0xA0, 0xFD-0xFF) are left as they are and noted, a lead
// byte with the byte after it.
void SjisToUtf8Line(std::string_view in, std::string& out, Unconvertible* report);

// The same, into storage of the caller's with room for the bound (see codes.h).
inline constexpr std::size_t Utf8ToSjisBound(std::size_t n) {
    return n + 16;
}
inline constexpr std::size_t SjisToUtf8Bound(std::size_t n) {
    return 3 * n + 16;
}
char* Utf8ToSjisInto(std::string_view in, char* out, Unconvertible* report);
char* SjisToUtf8Into(std::string_view in, char* out, Unconvertible* report);

// With the document's table (code_table.h): a character without an exact code page 932 form
// (one that would not decode back to it) gets a table code, and so does each ill-formed byte;
// nothing is noted unless the table is full. Each byte may grow to a table code.
inline constexpr std::size_t Utf8ToSjisTableBound(std::size_t n) {
    return 2 * n + 16;
}
char* Utf8ToSjisTableInto(std::string_view in, char* out, Unconvertible* report, CodeTable& table);
void Utf8ToSjisLine(std::string_view in, std::string& out, Unconvertible* report, CodeTable& table);
// The same, noting each character and byte that took a table code: the conversion to
// Shift-JIS in a document, whose user learns there what Shift-JIS cannot hold.
char* Utf8ToSjisNotingInto(std::string_view in, char* out, Unconvertible* report, CodeTable& table);
// A table code becomes its character, or its bytes when they were read as UTF-8; raw bytes of
// another encoding become U+FFFD, noted. A null table is the plain form.
char* SjisToUtf8TableInto(std::string_view in, char* out, Unconvertible* report,
                          const CodeTable* table);
void SjisToUtf8Line(std::string_view in, std::string& out, Unconvertible* report,
                    const CodeTable* table);

// ---- whole texts ----

enum class Encoding { Ascii, ShiftJis, EucJp, Iso2022Jp, Utf8, Utf16Le, Utf16Be, Binary };

// "ASCII", "Shift_JIS", "EUC-JP", "ISO-2022-JP", "UTF-8", "UTF-16LE", "UTF-16BE", "binary".
std::string_view EncodingName(Encoding e);

// A whole text (a file's bytes) in `from` to code page 932 bytes, line breaks as they were.
//   Utf8       a leading byte order mark is skipped, then as Utf8ToSjisLine.
//   Utf16Le/Be a leading byte order mark of that order is skipped; a character without a
//              CP932 form is written as its UTF-8 bytes, a lone surrogate and an odd last byte
//              as U+FFFD in UTF-8; each is noted.
//   EucJp      as EucToSjisReportingLine; Iso2022Jp as JisToSjisLine from the start state,
//              noting what comes out as no Shift-JIS character (codes.h).
//   Ascii, ShiftJis, Binary: copied as they are.
// Offsets in the report are byte offsets in `text` and in the result. ToSjisInto writes into
// storage of the caller's with room for ToSjisBound (a read buffer, say), without the copy.
// With a table, every character and every byte is kept (table codes; code_table.h), and only
// a full table is noted; decode then encode with the same table gives the input back.
std::string ToSjis(std::string_view text, Encoding from, Unconvertible* report,
                   CodeTable* table = nullptr);
std::size_t ToSjisBound(std::size_t n, Encoding from);
char* ToSjisInto(std::string_view text, Encoding from, char* out, Unconvertible* report,
                 CodeTable* table = nullptr);

// How text leaves the program.
struct OutputForm {
    OutputForm() = default;
    explicit OutputForm(Encoding e, bool withBom = false) : encoding(e), bom(withBom) {}
    Encoding encoding = Encoding::ShiftJis;  // Ascii and Binary write the bytes as they are
    bool bom = false;                        // UTF-8 and UTF-16 only
    JisOptions jis;                          // ISO-2022-JP only
    EucMapping euc = EucMapping::Plain;      // EUC-JP only: the variant written
};

// Encodes Shift-JIS text piece by piece (lines and their terminators, each ending on a
// character boundary), keeping the ISO-2022-JP shift state from one piece to the next.
//   Utf8       as SjisToUtf8Line (undecodable bytes kept and noted);
//   Utf16Le/Be undecodable bytes become U+FFFD, noted;
//   EucJp      as SjisToEucReportingLine; Iso2022Jp as SjisToJisLine, both noting.
// With the document's table, table codes are written as code_table.h says.
class SjisEncoder {
  public:
    explicit SjisEncoder(const OutputForm& form, const CodeTable* table = nullptr)
        : form_(form), table_(table) {}
    // Appends the encoding of `sjis` to `out`; report offsets are within `sjis` and within
    // what this call appended.
    void Write(std::string_view sjis, std::string& out, Unconvertible* report);
    // Appends what ends the text: the return to ASCII ISO-2022-JP needs, the byte order mark
    // of a text that had no piece.
    void Finish(std::string& out);

  private:
    void Start(std::string& out);
    OutputForm form_;
    const CodeTable* table_;
    JisState jis_;
    bool started_ = false;
};

// A whole Shift-JIS text in `form` (one Write and Finish).
std::string FromSjis(std::string_view sjis, const OutputForm& form, Unconvertible* report,
                     const CodeTable* table = nullptr);

}  // namespace quillory::codes
