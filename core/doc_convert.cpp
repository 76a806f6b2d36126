// The code conversions of the document: each runs a line converter of convert/codes.h over the
// target lines, or splits target lines at line-break bytes.
#include <algorithm>
#include <climits>
#include <string>

#include "convert/codec.h"
#include "convert/codes.h"
#include "convert/guess.h"
#include "convert/sjis.h"
#include "core/doc.h"
#include "format/format.h"

namespace quillory {

std::int32_t CQuilloryDoc::CountChars() {
    WaitCursor wait(*this);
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

codes::UnconvertibleInText CQuilloryDoc::SjisToJis() {
    codes::JisOptions options;
    options.kana = codes::KanaMethodFromSetting(Profile().GetInt("Jis", "Kana", 0));
    options.designation = Profile().GetInt("Jis", "Jis", 1);
    codes::JisState state;
    return ConvertTargetLinesReporting(
        codes::SjisToJisBound, [&](std::string_view in, char* out, codes::Unconvertible* r) {
            return codes::SjisToJisInto(in, out, state, options, r);
        });
}

void CQuilloryDoc::EucToSjis() {
    ConvertTargetLines(codes::EucToSjisBound, codes::EucToSjisInto);
}

codes::UnconvertibleInText CQuilloryDoc::SjisToEuc() {
    return ConvertTargetLinesReporting(codes::SjisToEucBound, codes::SjisToEucReportingInto);
}

codes::UnconvertibleInText CQuilloryDoc::Utf8ToSjis() {
    return ConvertTargetLinesReporting(codes::Utf8ToSjisBound, codes::Utf8ToSjisInto);
}

codes::UnconvertibleInText CQuilloryDoc::SjisToUtf8() {
    return ConvertTargetLinesReporting(codes::SjisToUtf8Bound, codes::SjisToUtf8Into);
}

codes::UnconvertibleInText CQuilloryDoc::AutoToSjis() {
    // The document as it stands before any line changes, for lines that do not tell alone.
    const codes::Encoding whole = Guess().encoding;
    codes::JisState state;
    return ConvertTargetLinesReporting(
        codes::LineToSjisBound, [&](std::string_view in, char* out, codes::Unconvertible* r) {
            const codes::Encoding from = codes::GuessLineEncoding(in).value_or(whole);
            return codes::LineToSjisInto(in, from, out, state, r);
        });
}

void CQuilloryDoc::UrlPercentToSjis() {
    // The decoded text may hold CR LF pairs: they become line breaks in the same operation.
    WaitCursor wait(*this);
    ConvertTargetLines(codes::UrlPercentBound, codes::UrlPercentInto);
    SplitAtCrLf();
    SetModifiedFlag(true);
}

void CQuilloryDoc::UrlEqualsToSjis() {
    ConvertTargetLines(codes::UrlEqualsBound, codes::UrlEqualsInto);
}

void CQuilloryDoc::SplitAtCrLf() {
    int end = m_target.end();
    const auto isTarget = TargetsOf();
    m_lines = format::SplitLines(m_lines, isTarget, codes::Separator::CrLf, end);
    m_target = m_target.WithEndMovedTo(end);
    m_lines.CompactIfWasteful();
}

void CQuilloryDoc::CrToLineBreak() {
    EditLines([](const LineList& in, format::TargetFn t, int& end) {
        return format::SplitLines(in, t, codes::Separator::Cr, end);
    });
}

void CQuilloryDoc::LfToLineBreak() {
    EditLines([](const LineList& in, format::TargetFn t, int& end) {
        return format::SplitLines(in, t, codes::Separator::Lf, end);
    });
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
