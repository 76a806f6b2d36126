// Mail body transfer encodings: base64 and quoted-printable (RFC 2045), as pure functions over
// bytes. The decoders never guess: bytes they cannot read are reported to the caller, which
// leaves them as they were.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace quillory::codes
