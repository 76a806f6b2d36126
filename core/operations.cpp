#include "core/operations.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/codec.h"
#include "convert/codes.h"
#include "convert/guess.h"
#include "core/transaction.h"
#include "format/format.h"

namespace quillory::ops {

Outcome SelectAllLines(Document& doc) {
    // An empty document keeps the empty range 1..0.
    doc.SetTarget(doc.Target()
                      .WithRange(1, 1)
                      .WithEndMovedTo(static_cast<int>(doc.GetLineCount()))
                      .WithInterval(1)
                      .WithSearch({}));
    return {};
}

Outcome ToggleExclusive(Document& doc) {
    doc.SetTarget(doc.Target().WithExclusive(!doc.Target().exclusive()));
    return {};
}

Outcome Undo(Document& doc) {
    if (doc.UndoAvailable()) doc.RestoreUndo();
    return {};
}

Outcome Revert(Document& doc) {
    codes::UnconvertibleInText report;
    FileResult r = doc.ReloadFile(&report);
    Outcome o = Outcome::NotConverted(report);
    o.file = std::move(r);
    return o;
}

Outcome SplitAtCrLf(Document& doc) {
    doc.EditLines([](const LineList& in, format::TargetFn t, int& end) {
        return format::SplitLines(in, t, codes::Separator::CrLf, end);
    });
    return {};
}

Outcome Utf8ToSjis(Document& doc) {
    return Outcome::NotConverted(doc.ConvertTargetLinesReporting(
        codes::Utf8ToSjisTableBound, [&](std::string_view in, char* out, codes::Unconvertible* r) {
            return codes::Utf8ToSjisNotingInto(in, out, r, doc.Codes());
        }));
}

Outcome SjisToUtf8(Document& doc) {
    return Outcome::NotConverted(doc.ConvertTargetLinesReporting(
        codes::SjisToUtf8Bound, [&](std::string_view in, char* out, codes::Unconvertible* r) {
            return codes::SjisToUtf8TableInto(in, out, r, &doc.Codes());
        }));
}

Outcome AutoToSjis(Document& doc) {
    using codes::Encoding;
    // The document as it stands before any line changes, for lines that do not tell alone.
    const Encoding whole = doc.Guess().encoding;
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
    const LineList& all = doc.Lines();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string_view line = all[i];
        if (line.empty() || !doc.IsTargetLine(i)) continue;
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
    return Outcome::NotConverted(doc.ConvertTargetLinesReporting(
        codes::LineToSjisTableBound, [&](std::string_view in, char* out, codes::Unconvertible* r) {
            const Line& g = guesses[next++];
            bool ambiguous = false;
            const Encoding from = g.alone      ? *g.alone
                                  : g.readings ? settle(g.readings, &ambiguous)
                                               : whole;
            if (ambiguous) r->Note(0, 0, 0);
            return codes::LineToSjisTableInto(in, from, out, state, doc.Codes(), r);
        }));
}

}  // namespace quillory::ops
