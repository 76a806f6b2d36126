// The code conversions of the document: each runs a line converter of convert/codes.h over the
// target lines, or splits target lines at line-break bytes.
#include <algorithm>
#include <climits>

#include "convert/codes.h"
#include "convert/sjis.h"
#include "core/doc.h"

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
    ConvertTargetLines(
        [&](std::string_view in, std::string& out) { codes::JisToSjisLine(in, out, state); });
}

void CQuilloryDoc::SjisToJis() {
    codes::JisOptions options;
    options.kana = codes::KanaMethodFromSetting(Profile().GetInt("Jis", "Kana", 0));
    options.designation = Profile().GetInt("Jis", "Jis", 1);
    codes::JisState state;
    ConvertTargetLines([&](std::string_view in, std::string& out) {
        codes::SjisToJisLine(in, out, state, options);
    });
}

}  // namespace quillory
