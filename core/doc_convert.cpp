// The code conversions of the document: each runs a line converter of convert/codes.h over the
// target lines, or splits target lines at line-break bytes.
#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "convert/codec.h"
#include "convert/codes.h"
#include "convert/guess.h"
#include "convert/sjis.h"
#include "core/doc.h"
#include "core/operations.h"
#include "format/format.h"

namespace quillory {

std::int32_t Document::CountChars() {
    WaitCursor wait(*this);
    long long count = 0;
    const std::size_t n = lines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (lines_[i].empty() || !IsTargetLine(i)) continue;
        count += static_cast<long long>(sjis::CountCharsIn(lines_[i]));
    }
    // A document of more than 2^31 characters reports the largest count it can.
    return static_cast<std::int32_t>(std::min<long long>(count, INT32_MAX));
}

void Document::JisToSjis() {
    codes::JisState state;
    ConvertTargetLines(codes::JisToSjisBound, [&](std::string_view in, char* out) {
        return codes::JisToSjisInto(in, out, state);
    });
}

codes::UnconvertibleInText Document::SjisToJis() {
    codes::JisOptions options;
    options.kana = codes::KanaMethodFromSetting(Profile().GetInt("Jis", "Kana", 0));
    options.designation = Profile().GetInt("Jis", "Jis", 1);
    options.asciiAtLineEnd = Profile().GetInt("System", "JisAsciiEol", 0) != 0;
    codes::JisState state;
    return ConvertTargetLinesReporting(
        codes::SjisToJisBound, [&](std::string_view in, char* out, codes::Unconvertible* r) {
            return codes::SjisToJisInto(in, out, state, options, r);
        });
}

void Document::EucToSjis() {
    ConvertTargetLines(codes::EucToSjisBound, codes::EucToSjisInto);
}

codes::UnconvertibleInText Document::SjisToEuc() {
    return ConvertTargetLinesReporting(codes::SjisToEucBound, codes::SjisToEucReportingInto);
}

void Document::UrlPercentToSjis() {
    // The decoded text may hold CR LF pairs: they become line breaks in the same operation,
    // one undo step.
    RunOperation([&] {
        ConvertTargetLines(codes::UrlPercentBound, codes::UrlPercentInto);
        ops::SplitAtCrLf(*this);
    });
}

void Document::UrlEqualsToSjis() {
    ConvertTargetLines(codes::UrlEqualsBound, codes::UrlEqualsInto);
}

void Document::CrToLineBreak() {
    EditLines([](const LineList& in, format::TargetFn t, int& end) {
        return format::SplitLines(in, t, codes::Separator::Cr, end);
    });
}

void Document::LfToLineBreak() {
    EditLines([](const LineList& in, format::TargetFn t, int& end) {
        return format::SplitLines(in, t, codes::Separator::Lf, end);
    });
}

void Document::CharsToHex() {
    ConvertTargetLines(codes::CharsToHexBound, codes::CharsToHexInto);
}

void Document::CharsToJisHex() {
    ConvertTargetLines(codes::CharsToJisHexBound, codes::CharsToJisHexInto);
}

void Document::HexToChars() {
    ConvertTargetLines(codes::HexToCharsBound, codes::HexToCharsInto);
}

void Document::JisHexToChars() {
    ConvertTargetLines(codes::JisHexToCharsBound, codes::JisHexToCharsInto);
}

}  // namespace quillory
