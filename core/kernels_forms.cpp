// The form conversions as line kernels: width, letter case and kana script.
#include <string>
#include <string_view>

#include "convert/forms.h"
#include "core/kernels.h"

namespace quillory::kernels {

namespace {

using core::KernelRun;

// The width is a template argument so that each width gives a separate plain function, whose
// address fits the append pointer of a Kernel. The run parameter has no name because the result
// depends on the line alone.
template <forms::Width W>
void HalfWidth(std::string_view line, std::string& out, const KernelRun&) {
    forms::ToHalfWidth(line, out, W);
}
template <forms::Width W>
void FullWidth(std::string_view line, std::string& out, const KernelRun&) {
    forms::ToFullWidth(line, out, W);
}

// Adapts a form function that takes just the line and the output to the three-parameter signature
// Appending expects.
template <void (*F)(std::string_view, std::string&)>
void Append(std::string_view line, std::string& out, const KernelRun&) {
    F(line, out);
}

// The ASCII case changes work in place; an empty line has no letter to change.
template <bool (*F)(char*, std::size_t)>
void InPlace(std::string_view line, std::string& out, const KernelRun&) {
    // The line is a read-only view, so F needs this writable copy.
    out.assign(line);
    // F gets a pointer and a length, so it cannot resize out: the line keeps its byte count. The
    // bool it returns is dropped, as out holds the line either way.
    F(out.data(), out.size());
}

constexpr Kernel Appending(const char* name,
                           void (*append)(std::string_view, std::string&, const KernelRun&)) {
    Kernel k{name};
    k.line.append = append;
    return k;
}

}  // namespace

// Nothing checks the width in the name against the template argument, so the two must be changed
// together.
const Kernel ToHalfWidthAll = Appending("ToHalfWidth(All)", HalfWidth<forms::Width::All>);
const Kernel ToHalfWidthAlphabet =
    Appending("ToHalfWidth(Alphabet)", HalfWidth<forms::Width::Alphabet>);
const Kernel ToHalfWidthDigits = Appending("ToHalfWidth(Digits)", HalfWidth<forms::Width::Digits>);
const Kernel ToHalfWidthKana = Appending("ToHalfWidth(Kana)", HalfWidth<forms::Width::Kana>);
const Kernel ToFullWidthAll = Appending("ToFullWidth(All)", FullWidth<forms::Width::All>);
const Kernel ToFullWidthAlphabet =
    Appending("ToFullWidth(Alphabet)", FullWidth<forms::Width::Alphabet>);
const Kernel ToFullWidthDigits = Appending("ToFullWidth(Digits)", FullWidth<forms::Width::Digits>);
const Kernel ToFullWidthKana = Appending("ToFullWidth(Kana)", FullWidth<forms::Width::Kana>);
const Kernel UpperAscii = Appending("UpperAscii", InPlace<forms::UpperAsciiInPlace>);
const Kernel LowerAscii = Appending("LowerAscii", InPlace<forms::LowerAsciiInPlace>);
const Kernel UpperWide = Appending("UpperWide", Append<forms::UpperWide>);
const Kernel LowerWide = Appending("LowerWide", Append<forms::LowerWide>);
const Kernel HiraganaToKatakana =
    Appending("HiraganaToKatakana", Append<forms::HiraganaToKatakana>);
const Kernel KatakanaToHiragana =
    Appending("KatakanaToHiragana", Append<forms::KatakanaToHiragana>);

}  // namespace quillory::kernels
