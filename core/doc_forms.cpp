// The form conversions of the document: width, letter case and kana script.
#include <string>
#include <string_view>

#include "convert/forms.h"
#include "core/doc.h"

namespace quillory {

namespace {

forms::Width ToFormsWidth(WidthMode mode) {
    switch (mode) {
        case WidthMode::Alphabet:
            return forms::Width::Alphabet;
        case WidthMode::Digits:
            return forms::Width::Digits;
        case WidthMode::Kana:
            return forms::Width::Kana;
        case WidthMode::All:
            break;
    }
    return forms::Width::All;
}

}  // namespace

void CQuilloryDoc::ToHalfWidth(WidthMode mode) {
    const forms::Width w = ToFormsWidth(mode);
    ConvertTargetLines(
        [w](std::string_view in, std::string& out) { forms::ToHalfWidth(in, out, w); });
}

void CQuilloryDoc::ToFullWidth(WidthMode mode) {
    const forms::Width w = ToFormsWidth(mode);
    ConvertTargetLines(
        [w](std::string_view in, std::string& out) { forms::ToFullWidth(in, out, w); });
}

void CQuilloryDoc::UpperWide() {
    ConvertTargetLines(forms::UpperWide);
}
void CQuilloryDoc::LowerWide() {
    ConvertTargetLines(forms::LowerWide);
}
void CQuilloryDoc::HiraganaToKatakana() {
    ConvertTargetLines(forms::HiraganaToKatakana);
}
void CQuilloryDoc::KatakanaToHiragana() {
    ConvertTargetLines(forms::KatakanaToHiragana);
}

namespace {

// The ASCII case operations change every target line in place, empty ones included; stored
// lines are immutable, so a changed line is written back as a whole.
template <class ChangeInPlace>
void ChangeCaseInPlace(CQuilloryDoc& doc, ChangeInPlace change) {
    std::string buffer;
    for (std::size_t i = 0, n = doc.m_lines.size(); i < n; ++i) {
        if (!doc.IsTargetLine(i)) continue;
        buffer.assign(doc.m_lines[i]);
        if (change(buffer.data(), buffer.size())) doc.m_lines.set(i, buffer);
    }
}

}  // namespace

void CQuilloryDoc::UpperAscii() {
    RunOperation([this] { ChangeCaseInPlace(*this, forms::UpperAsciiInPlace); });
}

void CQuilloryDoc::LowerAscii() {
    RunOperation([this] { ChangeCaseInPlace(*this, forms::LowerAsciiInPlace); });
}

}  // namespace quillory
