// The form conversions as line converters: full-width and half-width forms, letter case of
// every alphabet Shift-JIS holds, hiragana and katakana.
//
// Each line converter walks its input by the character step, appends the converted line to
// `out` (which it only appends to) and drops a lead byte that ends the line. Characters a
// conversion does not take, malformed pairs included, are written unchanged. Pure functions
// over bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillory::forms {

// Which characters a width conversion takes.
enum class Width {
    All,       // every character that has a form in the other width
    Alphabet,  // the letters A-Z and a-z
    Digits,    // the digits 0-9
    Kana,      // katakana (with their punctuation and marks when widening)
};

void ToHalfWidth(std::string_view in, std::string& out, Width mode);
void ToFullWidth(std::string_view in, std::string& out, Width mode);
void UpperWide(std::string_view in, std::string& out);
void LowerWide(std::string_view in, std::string& out);
void HiraganaToKatakana(std::string_view in, std::string& out);
void KatakanaToHiragana(std::string_view in, std::string& out);

// ASCII letter case in place; the bytes of two-byte characters are never touched and a lead
// byte at the end stays. Returns whether any byte changed.
bool UpperAsciiInPlace(char* data, std::size_t size);
bool LowerAsciiInPlace(char* data, std::size_t size);

}  // namespace quillory::forms
