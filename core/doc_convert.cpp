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

namespace {

// Splits the target lines of `lines` at `sep` into a new list; returns how many separators it
// found. `isTarget` is asked for every index of the list as it stands.
template <class IsTarget>
long long SplitTargetLines(LineList& lines, codes::Separator sep, IsTarget&& isTarget) {
    LineList result;
    result.reserve(lines.size());
    const std::size_t step = codes::SeparatorLength(sep);
    long long separators = 0;
    const std::size_t n = lines.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view line = lines[i];
        std::size_t at = line.empty() || !isTarget(i) ? std::string_view::npos
                                                      : codes::FindSeparator(line, 0, sep);
        if (at == std::string_view::npos) {
            result.push_back_shared(lines, i);
            continue;
        }
        std::size_t from = 0;
        while (at != std::string_view::npos) {
            result.push_back(line.substr(from, at - from));
            ++separators;
            from = at + step;
            at = codes::FindSeparator(line, from, sep);
        }
        result.push_back(line.substr(from));
    }
    lines = std::move(result);
    return separators;
}

int MovedEndLine(int endLine, long long added) {
    return static_cast<int>(std::min<long long>(endLine + added, INT_MAX));
}

}  // namespace

void CQuilloryDoc::SplitAtCrLf() {
    const long long added = SplitTargetLines(m_lines, codes::Separator::CrLf, TargetsOf());
    m_target = m_target.WithEndMovedTo(MovedEndLine(m_target.end(), added));
    m_lines.CompactIfWasteful();
}

void CQuilloryDoc::CrToLineBreak() {
    RunOperation([this] {
        const long long added = SplitTargetLines(m_lines, codes::Separator::Cr, TargetsOf());
        m_target = m_target.WithEndMovedTo(MovedEndLine(m_target.end(), added));
    });
}

void CQuilloryDoc::LfToLineBreak() {
    RunOperation([this] {
        const long long added = SplitTargetLines(m_lines, codes::Separator::Lf, TargetsOf());
        m_target = m_target.WithEndMovedTo(MovedEndLine(m_target.end(), added));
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
