// Mail body transfer encodings: base64 and quoted-printable (RFC 2045), as pure functions over
// bytes. The decoders never guess: bytes they cannot read are reported to the caller, which
// leaves them as they were.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/codes.h"

namespace quillory::codes {

// ---- base64 ----

// A base64 body read across any number of lines: the sextets of a quantum not yet complete.
struct Base64State {
    unsigned bits = 0;    // the pending sextets, the first in the highest place
    unsigned count = 0;   // 0-3 of them
    bool padded = false;  // '=' was seen: the body has ended
};

// Whether `line` is base64 text: the alphabet, '=' and white space only.
bool IsBase64Line(std::string_view line);
// Appends the bytes of the complete quanta in `in` to `out`, white space skipped; false (with
// `out` and `state` as they may then stand) when `in` holds a byte of no base64 or data after
// the padding. A quantum may run on into the next call.
bool Base64DecodeAppend(std::string_view in, std::string& out, Base64State& state);
// Ends a body: the bytes of a last quantum without padding; false when a lone sextet is left
// (no byte can come of it).
bool Base64Finish(std::string& out, Base64State& state);

// The same into storage of the caller's: `in` writes at most Base64DecodedBound(in.size())
// bytes (and never more than its sextets make, so a sum of calls fits the sum of their
// sextets); the end goes at most two bytes further.
inline constexpr std::size_t Base64DecodedBound(std::size_t n) {
    return n / 4 * 3 + 3;
}
char* Base64DecodeInto(std::string_view in, char* out, Base64State& state, bool* ok);
char* Base64FinishInto(char* out, Base64State& state, bool* ok);

inline constexpr std::size_t Base64EncodedSize(std::size_t n) {
    return (n + 2) / 3 * 4;
}
// The base64 form of `bytes`, padded, without line breaks.
void Base64EncodeAppend(std::string_view bytes, std::string& out);

// ---- quoted-printable ----

struct QpLine {
    bool softBreak = false;  // the line ended in '=': it joins the next
    std::size_t bad = 0;     // '=' escapes left as they were (no two hex digits, or a NUL)
    std::size_t firstBad = std::string_view::npos;  // offset of the first in the line
};

// Appends the bytes of one quoted-printable line: =XX (either case) as its byte, '=' at the end
// (blanks after it allowed: transport padding) as a soft line break. Other blanks at the end
// stay. An escape that is no byte, or would be a NUL, is kept as it was and counted.
QpLine QpDecodeLineAppend(std::string_view in, std::string& out);

// ---- bodies streamed a line at a time ----
//
// The document's base64 and quoted-printable decoding of a list of lines, fed one line at a
// time in order (each with whether it is a target line) so that a text of any size can be
// decoded in pieces: the lines the decoder has finished come out as they are done, and what
// is not finished (a body still open, a soft line break waiting for the next line) stays in
// the decoder until a later Feed or Finish. Fed every line of a text and then Finish, the
// lines that came out are the document's result byte for byte, however the feeding was cut.

// Finished lines, in order; a caller takes them (and may clear them) between calls.
struct DecodedLines {
    std::string bytes;              // the lines one after another, without line ends
    std::vector<std::size_t> ends;  // line k is bytes[ends[k - 1], ends[k]) (ends[-1] = 0)

    std::size_t size() const { return ends.size(); }
    std::string_view operator[](std::size_t k) const {
        const std::size_t from = k ? ends[k - 1] : 0;
        return std::string_view(bytes).substr(from, ends[k] - from);
    }
    void clear() {
        bytes.clear();
        ends.clear();
    }
    void push_back(std::string_view line) {
        bytes.append(line);
        ends.push_back(bytes.size());
    }
};

// Base64 bodies: a body is the target lines from one that is base64 up to the first that is
// empty, no target, no base64, or holds data after the padding; it becomes its decoded text's
// lines (LF, a CR before it going with it). A body that ends in a lone sextet or decodes to a
// NUL, and a target line that is no base64, stay as they were and are counted once each.
// State: the open body's sextets, its decoded bytes and its lines as they came (until it
// ends it may still have to stay as it was, so a body is held whole).
class Base64Stream {
  public:
    void Feed(std::string_view line, bool target, DecodedLines& out);
    // The text has ended: the open body is finished.
    void Finish(DecodedLines& out);
    // What stayed as it was, with the index of its first line among all lines put out.
    const UnconvertibleInText& report() const { return report_; }

  private:
    void Emit(std::string_view line, DecodedLines& out);
    void Kept(DecodedLines& out);
    void EndBody(DecodedLines& out);

    bool open_ = false;
    Base64State state_;
    std::string decoded_;
    DecodedLines held_;
    std::size_t put_ = 0;  // lines put out so far
    UnconvertibleInText report_;
};

// Quoted-printable: each target line decoded (QpDecodeLineAppend), a soft line break joining
// the next line while it is a target line; the joined text becomes its lines at LF (a CR
// before it going with it), an empty piece after the last LF included. Other lines stay.
// State: the decoded text of lines joined by soft breaks so far.
class QpStream {
  public:
    void Feed(std::string_view line, bool target, DecodedLines& out);
    void Finish(DecodedLines& out);
    // Escapes left as they were: the first's line among all lines put out, its column in the
    // joined text.
    const UnconvertibleInText& report() const { return report_; }

  private:
    void Decode(std::string_view line, std::size_t index);
    void EndJoin(DecodedLines& out);

    bool joining_ = false;
    std::string decoded_;
    Unconvertible join_;
    std::size_t fed_ = 0, put_ = 0;
    UnconvertibleInText report_;
};

}  // namespace quillory::codes
