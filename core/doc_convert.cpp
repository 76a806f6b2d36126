// The code conversions of the document that read more than a line at a time (the whole
// document's guess, its table of codes), and the split at CR LF the decodes end with.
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
#include "format/format.h"

namespace quillory {

codes::UnconvertibleInText Document::Utf8ToSjis() {
    return ConvertTargetLinesReporting(
        codes::Utf8ToSjisTableBound, [&](std::string_view in, char* out, codes::Unconvertible* r) {
            return codes::Utf8ToSjisNotingInto(in, out, r, *codes_);
        });
}

codes::UnconvertibleInText Document::SjisToUtf8() {
    return ConvertTargetLinesReporting(
        codes::SjisToUtf8Bound, [&](std::string_view in, char* out, codes::Unconvertible* r) {
            return codes::SjisToUtf8TableInto(in, out, r, codes_.get());
        });
}

codes::UnconvertibleInText Document::AutoToSjis() {
    using codes::Encoding;
    // The document as it stands before any line changes, for lines that do not tell alone.
    const Encoding whole = Guess().encoding;
    // Each target line's own answer first, and how many lines each code has. A line that
    // reads cleanly in more than one code (short EUC whose bytes all lie in 0xA1-0xDF reads
    // as half-width katakana too) takes the one most such lines are in; when none of its
    // readings has a line for it, it stays as it is (or takes the document's guess when
    // Shift-JIS is not among them) and is counted, so that it is never left silently.
    struct Line {
        std::optional<Encoding> alone;
        unsigned readings = 0;
    };
    std::vector<Line> guesses;
    std::size_t lines[8] = {};
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view line = lines_[i];
        if (line.empty() || !IsTargetLine(i)) continue;
        Line g{codes::GuessLineEncoding(line), 0};
        if (g.alone)
            ++lines[static_cast<unsigned>(*g.alone)];
        else
            g.readings = codes::LineReadings(line);
        guesses.push_back(g);
    }
    auto settle = [&](unsigned readings, bool* ambiguous) {
        Encoding best = whole;
        std::size_t most = 0;
        for (Encoding e : {Encoding::EucJp, Encoding::ShiftJis, Encoding::Utf8}) {
            const std::size_t k = lines[static_cast<unsigned>(e)];
            if ((readings & codes::ReadingBit(e)) && k > most) best = e, most = k;
        }
        if (most) return best;
        *ambiguous = true;
        if (readings & codes::ReadingBit(Encoding::ShiftJis)) return Encoding::ShiftJis;
        if (readings & codes::ReadingBit(whole)) return whole;
        return readings & codes::ReadingBit(Encoding::EucJp) ? Encoding::EucJp : Encoding::Utf8;
    };
    codes::JisState state;
    std::size_t next = 0;
    return ConvertTargetLinesReporting(
        codes::LineToSjisBound, [&](std::string_view in, char* out, codes::Unconvertible* r) {
            const Line& g = guesses[next++];
            bool ambiguous = false;
            const Encoding from = g.alone      ? *g.alone
                                  : g.readings ? settle(g.readings, &ambiguous)
                                               : whole;
            if (ambiguous) r->Note(0, 0, 0);
            return codes::LineToSjisInto(in, from, out, state, r);
        });
}

void Document::SplitAtCrLf() {
    int end = target_.end();
    const auto isTarget = TargetsOf();
    lines_ = format::SplitLines(lines_, isTarget, codes::Separator::CrLf, end);
    target_ = target_.WithEndMovedTo(end);
    lines_.CompactIfWasteful();
}

}  // namespace quillory
