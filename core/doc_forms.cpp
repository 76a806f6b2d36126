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

void Document::ToHalfWidth(WidthMode mode) {
    const forms::Width w = ToFormsWidth(mode);
    ConvertTargetLines(
        [w](std::string_view in, std::string& out) { forms::ToHalfWidth(in, out, w); });
}

void Document::ToFullWidth(WidthMode mode) {
    const forms::Width w = ToFormsWidth(mode);
    ConvertTargetLines(
        [w](std::string_view in, std::string& out) { forms::ToFullWidth(in, out, w); });
}

void Document::UpperWide() {
    ConvertTargetLines(forms::UpperWide);
}
void Document::LowerWide() {
    ConvertTargetLines(forms::LowerWide);
}
void Document::HiraganaToKatakana() {
    ConvertTargetLines(forms::HiraganaToKatakana);
}
void Document::KatakanaToHiragana() {
    ConvertTargetLines(forms::KatakanaToHiragana);
}

namespace {

// The ASCII case operations change every target line in place, empty ones included; stored
// lines are immutable, so a changed line is written back as a whole.
template <class ChangeInPlace>
void ChangeCaseInPlace(Document& doc, ChangeInPlace change) {
    OperationTransaction transaction(doc);  // joins the operation's frame
    LineList& lines = transaction.lines();
    std::string buffer;
    for (std::size_t i = 0, n = lines.size(); i < n; ++i) {
        if (!doc.IsTargetLine(i)) continue;
        buffer.assign(lines[i]);
        if (change(buffer.data(), buffer.size())) lines.set(i, buffer);
    }
}

}  // namespace

void Document::UpperAscii() {
    RunOperation([this] { ChangeCaseInPlace(*this, forms::UpperAsciiInPlace); });
}

void Document::LowerAscii() {
    RunOperation([this] { ChangeCaseInPlace(*this, forms::LowerAsciiInPlace); });
}

}  // namespace quillory
