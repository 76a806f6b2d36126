// The code conversions of the document: each runs a line converter of convert/codes.h over the
// target lines, or splits target lines at line-break bytes.
#include <algorithm>
#include <climits>

#include "convert/codes.h"
#include "convert/sjis.h"
#include "core/doc.h"
#include "format/format.h"

namespace quillory {

std::int32_t CQuilloryDoc::CountChars() {
    WaitCursor wait;
    long long count = 0;
    const std::size_t n = m_lines.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (m_lines[i].empty() || !IsTargetLine(i)) continue;
        count += static_cast<long long>(sjis::CountCharsIn(m_lines[i]));
    }
    // A document of more than 2^31 characters reports the largest count it can.
    return static_cast<std::int32_t>(std::min<long long>(count, INT32_MAX));
}

void CQuilloryDoc::JisToSjis() {
    codes::JisState state;
    ConvertTargetLines(codes::JisToSjisBound, [&](std::string_view in, char* out) {
        return codes::JisToSjisInto(in, out, state);
    });
}

void CQuilloryDoc::SjisToJis() {
    codes::JisOptions options;
    options.kana = codes::KanaMethodFromSetting(Profile().GetInt("Jis", "Kana", 0));
    options.designation = Profile().GetInt("Jis", "Jis", 1);
    codes::JisState state;
    ConvertTargetLines(codes::SjisToJisBound, [&](std::string_view in, char* out) {
        return codes::SjisToJisInto(in, out, state, options);
    });
}

void CQuilloryDoc::EucToSjis() {
    ConvertTargetLines(codes::EucToSjisBound, codes::EucToSjisInto);
}

void CQuilloryDoc::SjisToEuc() {
    ConvertTargetLines(codes::SjisToEucBound, codes::SjisToEucInto);
}

void CQuilloryDoc::UrlPercentToSjis() {
    WaitCursor wait;
    ConvertTargetLines(codes::UrlPercentBound, codes::UrlPercentInto);
    SplitAtCrLf();
    SetModifiedFlag(true);
}

void CQuilloryDoc::UrlEqualsToSjis() {
    ConvertTargetLines(codes::UrlEqualsBound, codes::UrlEqualsInto);
}

namespace {

// Splits the target lines at `sep`, asking the target test of every line as the list stands.
void SplitTargetLines(CQuilloryDoc& doc, codes::Separator sep) {
    doc.m_lines = format::SplitLines(
        doc.m_lines, [&doc](std::size_t i) { return doc.IsTargetLine(i) != 0; }, sep,
        doc.m_nEndLine);
}

}  // namespace

void CQuilloryDoc::SplitAtCrLf() {
    SplitTargetLines(*this, codes::Separator::CrLf);
    m_lines.CompactIfWasteful();
}

void CQuilloryDoc::CrToLineBreak() {
    WaitCursor wait;
    SaveUndo();
    SplitTargetLines(*this, codes::Separator::Cr);
    FinishOperation();
}

void CQuilloryDoc::LfToLineBreak() {
    WaitCursor wait;
    SaveUndo();
    SplitTargetLines(*this, codes::Separator::Lf);
    FinishOperation();
}

void CQuilloryDoc::CharsToHex() {
    ConvertTargetLines(codes::CharsToHexBound, codes::CharsToHexInto);
}

void CQuilloryDoc::CharsToJisHex() {
    ConvertTargetLines(codes::CharsToJisHexBound, codes::CharsToJisHexInto);
}

void CQuilloryDoc::HexToChars() {
    ConvertTargetLines(codes::HexToCharsBound, codes::HexToCharsInto);
}

void CQuilloryDoc::JisHexToChars() {
    ConvertTargetLines(codes::JisHexToCharsBound, codes::JisHexToCharsInto);
}

}  // namespace quillory
