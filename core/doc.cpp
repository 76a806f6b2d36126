/*
 * Loads text files into a document's line list, remembers which encoding and line end they came
 * with, and writes the lines back in that form. Reads go into local variables, and lines_, codes_
 * and the encoding fields are replaced together once a read has succeeded. Lines from a decoded
 * file are Shift-JIS plus codes that only codes_ explains, so the two must be swapped as a pair.
 * openedFrom_ says how a reload decodes the file, while saveForm_ and fileEnd_ steer Save.
 * Whatever replaces lines_ must then reset the range, which is computed from the line count.
 */
#include "core/doc.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace quillory {

// Reads lines_.size(), so it has to run after the new lines are in place.
void Document::SetRangeToAllLines() {
    // From line 1 to the last; an empty document keeps the empty range 1..0.
    target_ = target_.WithRange(1, 1).WithEndMovedTo(static_cast<int>(lines_.size()));
}

namespace {

// The whole text read, for the guess; a file read through the load rules is looked at before
// its NUL bytes cut lines, so UTF-16 is still recognisable.
codes::EncodingGuess GuessOfLines(const LineList& lines) {
    std::string text;
    // Room for the content plus the two bytes of CR LF added to each line.
    text.reserve(lines.content_bytes() + 2 * lines.size());
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return codes::GuessEncoding(text);
}

// Reads `path` in `from` into Shift-JIS lines; the report's line and column are those of the
// converted text split by the load rules (CR LF or LF ends a line).
FileResult ReadConverted(const std::string& path, codes::Encoding from, LineList& out,
                         codes::UnconvertibleInText* report, codes::CodeTable& table,
                         std::string* lineEnd = nullptr) {
    std::string raw;
    FileResult r = ReadFileBytes(path, raw);
    if (!r.ok()) return r;
    // Looked for in the file's own bytes, so it must come before raw is released.
    r.dropped = FindDroppedBytes(raw);
    codes::Unconvertible u;
    std::string sjis = codes::ToSjis(raw, from, &u, &table);
    // Frees the file's bytes before the text is copied once more for the line list.
    raw = std::string();
    if (table.Overflowed()) {
        // The table codes ran out: the text cannot be held whole, so none of it is kept.
        r.status = FileStatus::TooManyCodes;
        return r;
    }
    if (report && u.count) {
        const std::string_view before = std::string_view(sjis).substr(0, u.firstOut);
        const std::size_t lineStart = before.rfind('\n');
        codes::Unconvertible line = u;
        line.firstOut =
            lineStart == std::string_view::npos ? u.firstOut : u.firstOut - lineStart - 1;
        report->Add(line, static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')));
    }
    if (lineEnd) {
        // The lines are split at CR LF or LF: the first says which the file uses.
        const std::size_t lf = sjis.find('\n');
        // Without any LF, *lineEnd keeps what the caller put there, so callers fill in a default
        // first. The lf > 0 test covers a text that starts with LF.
        if (lf != std::string::npos) *lineEnd = lf > 0 && sjis[lf - 1] == '\r' ? "\r\n" : "\n";
    }
    // make_unique zeroes the array, so the extra byte is a NUL after the text.
    auto data = std::make_unique<char[]>(sjis.size() + 1);
    std::memcpy(data.get(), sjis.data(), sjis.size());
    out = ParseTextMode(std::move(data), sjis.size());
    return r;
}

// Whether a file of this guess opens decoded. UTF-16 without a byte order mark must look like
// it too: at least two NUL high bytes and no control characters among the units they make,
// so that a Shift-JIS file with a stray NUL is not taken for UTF-16.
bool OpensDecoded(const codes::EncodingGuess& g, std::string_view raw) {
    using codes::Encoding;
    if (g.encoding == Encoding::Utf8 || g.encoding == Encoding::EucJp) return true;
    if (g.encoding != Encoding::Utf16Le && g.encoding != Encoding::Utf16Be) return false;
    if (g.bom) return true;
    // Offset of the high byte within a unit: second in little endian, first in big endian. The low
    // byte is then at 1 - hi.
    const std::size_t hi = g.encoding == Encoding::Utf16Le ? 1 : 0;
    std::size_t nuls = 0;
    // Steps by whole units; an odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        if (raw[i + hi] != '\0') continue;
        const auto lo = static_cast<unsigned char>(raw[i + 1 - hi]);
        // A unit of 0x0000 has a low byte of 0 and is refused here too.
        if (lo < 0x20 && lo != '\t' && lo != '\n' && lo != '\r' && lo != '\f') return false;
        ++nuls;
    }
    // "Hi" in little endian is 48 00 69 00, which gives two NUL high bytes and passes. Text with
    // no characters below U+0100 has none, and without a byte order mark it opens as plain bytes.
    return nuls >= 2;
}

}  // namespace

FileResult Document::Open(const std::string& path) {
    // Stays set when the read fails; only AdoptBytes clears it.
    SetModifiedFlag(true);
    LineList lines;
    FileResult r;
    codes::EncodingGuess guess;
    {
        WaitCursor wait(*this);
        r = ReadTextFile(path, lines, fileAccess_,
                         [&guess](std::string_view raw) { guess = codes::GuessEncoding(raw); });
    }
    if (!r.ok()) return r;
    return AdoptBytes(path, std::move(lines), guess, r);
}

// Makes lines read as plain bytes the document's content. The fresh, empty code table and default
// save form send a later Save down its plain branch, with the line end from the settings.
FileResult Document::AdoptBytes(const std::string& path, LineList lines,
                                const codes::EncodingGuess& guess, const FileResult& r) {
    guess_ = guess;
    guessStale_ = false;
    openedFrom_ = codes::Encoding::ShiftJis;
    saveForm_ = codes::OutputForm();
    fileEnd_.clear();
    encodingPicked_ = false;
    codes_ = std::make_shared<codes::CodeTable>();
    fileStamp_ = r.stamp;
    lines_ = std::move(lines);
    SetRangeToAllLines();
    SetPathName(path, true);
    SetModifiedFlag(false);
    return r;
}

// Reads the file once as plain bytes to make the guess, and a second time through ReadConverted
// only if OpensDecoded accepts it. Otherwise the lines of the first read are adopted as they are.
FileResult Document::OpenGuessed(const std::string& path, codes::UnconvertibleInText* report) {
    bool decode = false;
    FileResult r;
    {
        SetModifiedFlag(true);
        LineList lines;
        codes::EncodingGuess guess;
        WaitCursor wait(*this);
        r = ReadTextFile(path, lines, fileAccess_, [&](std::string_view raw) {
            guess = codes::GuessEncoding(raw);
            // Decided inside the callback because the raw bytes are at hand only there.
            decode = OpensDecoded(guess, raw);
        });
        if (!r.ok()) return r;
        if (!decode) return AdoptBytes(path, std::move(lines), guess, r);
        // Drops the first reading before the file is loaded again.
        lines = LineList();
        auto table = std::make_shared<codes::CodeTable>();
        // The line end from the settings stands in for a file that has no LF.
        std::string end(Terminator());
        r = ReadConverted(path, guess.encoding, lines, report, *table, &end);
        if (!r.ok()) return r;
        codes_ = std::move(table);
        openedFrom_ = guess.encoding;
        saveForm_ = codes::OutputForm(guess.encoding, guess.bom);
        fileEnd_ = std::move(end);
        encodingPicked_ = false;
        guess_ = guess;
        guessStale_ = false;
        fileStamp_ = r.stamp;
        lines_ = std::move(lines);
    }
    SetRangeToAllLines();
    SetPathName(path, true);
    SetModifiedFlag(false);
    return r;
}

// Opens in an encoding the caller names instead of the guessed one. Shift-JIS means the plain byte
// read, for which report is not filled; any other encoding goes through ReadConverted.
FileResult Document::OpenIn(const std::string& path, const codes::OutputForm& form,
                            codes::UnconvertibleInText* report) {
    LineList lines;
    FileResult r;
    codes::EncodingGuess guess;
    auto table = std::make_shared<codes::CodeTable>();
    std::string end(Terminator());
    const bool bytes = form.encoding == codes::Encoding::ShiftJis;
    {
        WaitCursor wait(*this);
        if (bytes)
            r = ReadTextFile(path, lines, fileAccess_,
                             [&guess](std::string_view raw) { guess = codes::GuessEncoding(raw); });
        else
            r = ReadConverted(path, form.encoding, lines, report, *table, &end);
    }
    // Nothing in the document has changed up to here, so a failed read leaves it as it was.
    if (!r.ok()) return r;
    // The old lines' table codes mean nothing in the new table.
    undoAvailable_ = 0;
    undoLines_ = LineList();
    if (bytes) {
        r = AdoptBytes(path, std::move(lines), guess, r);
    } else {
        codes_ = std::move(table);
        openedFrom_ = form.encoding;
        saveForm_ = form;
        fileEnd_ = std::move(end);
        // The converting read makes no guess, so Guess() works one out from the lines when asked.
        guessStale_ = true;
        fileStamp_ = r.stamp;
        lines_ = std::move(lines);
        SetRangeToAllLines();
        SetPathName(path, true);
        SetModifiedFlag(false);
    }
    // Has to follow AdoptBytes, which clears this flag.
    encodingPicked_ = true;
    return r;
}

// Changes only how the document will be saved and reloaded; the lines and their table codes stay.
void Document::SetSaveForm(const codes::OutputForm& form) {
    if (form.encoding == codes::Encoding::ShiftJis) {
        openedFrom_ = codes::Encoding::ShiftJis;
        saveForm_ = codes::OutputForm();
        fileEnd_.clear();
    } else {
        // The line end is taken from the settings only when leaving Shift-JIS. Going from one
        // decoded form to another, say UTF-8 to EUC-JP, keeps the "\n" or "\r\n" already in
        // fileEnd_.
        if (saveForm_.encoding == codes::Encoding::ShiftJis) fileEnd_ = std::string(Terminator());
        openedFrom_ = form.encoding;
        saveForm_ = form;
    }
    guessStale_ = true;
    encodingPicked_ = true;
}

// Save takes its form from the members, so the new form is set first and all five fields are put
// back if the write fails.
FileResult Document::SaveIn(const std::string& path, const codes::OutputForm& form,
                            codes::UnconvertibleInText* lost) {
    const codes::OutputForm oldForm = saveForm_;
    const codes::Encoding oldFrom = openedFrom_;
    std::string oldEnd = fileEnd_;
    const bool oldPicked = encodingPicked_, oldStale = guessStale_;
    SetSaveForm(form);
    FileResult r = Save(path, lost);
    if (!r.ok()) {
        saveForm_ = oldForm;
        openedFrom_ = oldFrom;
        fileEnd_ = std::move(oldEnd);
        encodingPicked_ = oldPicked;
        guessStale_ = oldStale;
    }
    return r;
}

// Runs the same conversion Save uses for Shift-JIS output, but keeps only the count and discards
// the text. With an empty table there is nothing to lose.
std::size_t Document::LostAsShiftJis() const {
    if (codes_->empty()) return 0;
    std::size_t lost = 0;
    std::string line;
    for (std::string_view l : lines_) {
        line.clear();
        codes::Unconvertible u;
        codes::SjisWithoutTableLine(l, line, *codes_, &u);
        lost += u.count;
    }
    return lost;
}

// Imports a file as Shift-JIS: saveForm_ is the default, so Save writes Shift-JIS, while
// openedFrom_ keeps the source encoding for ReloadFile. The document starts out modified because
// its text differs from the file's bytes.
FileResult Document::OpenConverted(const std::string& path, codes::Encoding from,
                                   codes::UnconvertibleInText* report) {
    LineList lines;
    FileResult r;
    auto table = std::make_shared<codes::CodeTable>();
    {
        WaitCursor wait(*this);
        r = ReadConverted(path, from, lines, report, *table);
    }
    if (!r.ok()) return r;
    codes_ = std::move(table);
    openedFrom_ = from;
    saveForm_ = codes::OutputForm();
    fileEnd_.clear();
    encodingPicked_ = false;
    guessStale_ = true;
    fileStamp_ = r.stamp;
    lines_ = std::move(lines);
    SetRangeToAllLines();
    SetPathName(path, true);
    SetModifiedFlag(true);
    return r;
}

// Guesses lazily: the text is rebuilt and examined only after something has marked the cached
// guess stale.
codes::EncodingGuess Document::Guess() {
    if (guessStale_) {
        guess_ = GuessOfLines(lines_);
        guessStale_ = false;
    }
    return guess_;
}

// Leaves codes_, openedFrom_ and saveForm_ untouched.
void Document::NewFromText(std::string_view text) {
    guessStale_ = true;
    SetPathName(std::string(), false);
    SetModifiedFlag(false);
    lines_ = SplitAtCrLfPairs(text);
    SetRangeToAllLines();
}

void Document::SetLines(LineList lines) {
    guessStale_ = true;
    lines_ = std::move(lines);
    SetRangeToAllLines();
}

// Read from the settings at each call, so a change there affects the next plain save, but not a
// decoded file, whose line end is held in fileEnd_.
std::string_view Document::Terminator() {
    switch (profile_.ReadInt("System", "CrLf", 0)) {
        case 1:
            return "\r";
        case 2:
            return "\n";
        default:
            return "\r\n";  // also for values the settings dialog never writes
    }
}

// Takes one of three routes: re-encoding for a decoded file, a direct write when no table codes
// exist, or a line-by-line replacement of those codes. The direct write does not touch *lost, so
// the caller must pass it in already cleared.
FileResult Document::Save(const std::string& path, codes::UnconvertibleInText* lost) {
    FileResult r;
    {
        WaitCursor wait(*this);
        if (saveForm_.encoding != codes::Encoding::ShiftJis) {
            // Decoded on open: back into the file's own encoding and line end, as one whole
            // text through the same safe write.
            codes::SjisEncoder encoder(saveForm_, codes_.get());
            std::string text;
            codes::UnconvertibleInText all;
            for (std::size_t i = 0; i < lines_.size(); ++i) {
                codes::Unconvertible u;
                encoder.Write(lines_[i], text, &u);
                all.Add(u, i);
                // The line end goes through the encoder as well, so that it comes out in the
                // target encoding; in UTF-16 each of its characters takes two bytes.
                encoder.Write(fileEnd_, text, nullptr);
            }
            encoder.Finish(text);
            if (lost) *lost = all;
            LineList whole;
            // Handed over as a single line with an empty terminator, since the line ends are
            // already in the text.
            whole.push_back(text);
            text = std::string();
            r = SaveTextFile(path, whole, std::string_view(), fileAccess_);
        } else if (codes_->empty()) {
            r = SaveTextFile(path, lines_, Terminator(), fileAccess_);
        } else {
            // Table codes are no Shift-JIS: each becomes its one-way form or 〓.
            LineList sjis;
            codes::UnconvertibleInText all;
            std::string line;
            for (std::size_t i = 0; i < lines_.size(); ++i) {
                line.clear();
                codes::Unconvertible u;
                codes::SjisWithoutTableLine(lines_[i], line, *codes_, &u);
                all.Add(u, i);
                sjis.push_back(line);
            }
            if (lost) *lost = all;
            r = SaveTextFile(path, sjis, Terminator(), fileAccess_);
        }
    }
    // After a failed write the old stamp and the modified flag remain.
    if (r.ok()) {
        fileStamp_ = r.stamp;
        SetModifiedFlag(false);
    }
    return r;
}

// Reads the file again the way it was opened, following openedFrom_ and not a new guess. The
// converting branch adds to the current codes_ instead of building a new table, and refreshes
// fileEnd_ only if the document is saved in a decoded form.
FileResult Document::ReloadFile(codes::UnconvertibleInText* report) {
    LineList lines;
    FileResult r;
    const bool converted = openedFrom_ != codes::Encoding::ShiftJis;
    codes::EncodingGuess guess;
    {
        WaitCursor wait(*this);
        if (converted)
            r = ReadConverted(
                GetPathName(), openedFrom_, lines, report, *codes_,
                saveForm_.encoding != codes::Encoding::ShiftJis ? &fileEnd_ : nullptr);
        else
            r = ReadTextFile(GetPathName(), lines, fileAccess_,
                             [&guess](std::string_view raw) { guess = codes::GuessEncoding(raw); });
        if (!r.ok()) return r;
        // Opened only after the read has succeeded and before lines_ is replaced; Commit comes
        // once lines, stamp and range agree.
        OperationTransaction transaction(*this);
        lines_ = std::move(lines);
        fileStamp_ = r.stamp;
        SetRangeToAllLines();
        transaction.Commit();
    }
    guess_ = guess;
    // In the converting branch guess is still its default value, so it is marked stale and never
    // returned as it stands.
    guessStale_ = converted;
    // A converted text is not the file's bytes: saving it changes the file. A decoded one
    // saves back to them.
    SetModifiedFlag(converted && saveForm_.encoding == codes::Encoding::ShiftJis);
    return r;
}

// Brings back the saved lines and range, but keeps the search, interval and exclusive settings now
// in force. There is one step of undo: undoAvailable_ is cleared afterwards.
void Document::RestoreUndo() {
    target_ = savedTarget_.WithSearch(target_.search())
                  .WithInterval(target_.interval())
                  .WithExclusive(target_.exclusive());
    lines_ = undoLines_;
    undoAvailable_ = false;
    guessStale_ = true;
}

void Document::SetRangeClick(int line) {
    target_ = target_.WithRange(line, line);
    dragAnchor_ = line;
}

// Keeps the start of the range and moves its other end; a later drag then pivots on that start.
void Document::SetRangeShiftClick(int line) {
    target_ = target_.WithRange(target_.start(), line);
    dragAnchor_ = target_.start();
}

// Measures from the fixed anchor, not from the last position: after a click on 5, dragging to 9
// and then to 3 asks for 5 to 9, then 5 to 3.
void Document::SetRangeDrag(int line) {
    target_ = target_.WithRange(dragAnchor_, line);
}

}  // namespace quillory
