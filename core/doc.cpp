#include "core/doc.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace quillory {

void CQuilloryDoc::SetRangeToAllLines() {
    // From line 1 to the last; an empty document keeps the empty range 1..0.
    m_target = m_target.WithRange(1, 1).WithEndMovedTo(static_cast<int>(m_lines.size()));
}

namespace {

// The whole text read, for the guess; a file read through the load rules is looked at before
// its NUL bytes cut lines, so UTF-16 is still recognisable.
codes::EncodingGuess GuessOfLines(const LineList& lines) {
    std::string text;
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
                         codes::UnconvertibleInText* report) {
    std::string raw;
    FileResult r = ReadFileBytes(path, raw);
    if (!r.ok()) return r;
    r.dropped = FindDroppedBytes(raw);
    codes::Unconvertible u;
    std::string sjis = codes::ToSjis(raw, from, &u);
    raw = std::string();
    if (report && u.count) {
        const std::string_view before = std::string_view(sjis).substr(0, u.firstOut);
        const std::size_t lineStart = before.rfind('\n');
        codes::Unconvertible line = u;
        line.firstOut =
            lineStart == std::string_view::npos ? u.firstOut : u.firstOut - lineStart - 1;
        report->Add(line, static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')));
    }
    auto data = std::make_unique<char[]>(sjis.size() + 1);
    std::memcpy(data.get(), sjis.data(), sjis.size());
    out = ParseTextMode(std::move(data), sjis.size());
    return r;
}

}  // namespace

FileResult CQuilloryDoc::OnOpenDocument(const std::string& path) {
    SetModifiedFlag(true);
    LineList lines;
    FileResult r;
    codes::EncodingGuess guess;
    {
        WaitCursor wait(*this);
        r = ReadTextFile(path, lines, m_fileAccess,
                         [&guess](std::string_view raw) { guess = codes::GuessEncoding(raw); });
    }
    if (!r.ok()) return r;
    m_guess = guess;
    m_guessStale = false;
    m_openedFrom = codes::Encoding::ShiftJis;
    m_fileStamp = r.stamp;
    m_lines = std::move(lines);
    SetRangeToAllLines();
    SetPathName(path, true);
    SetModifiedFlag(false);
    return r;
}

FileResult CQuilloryDoc::OpenConverted(const std::string& path, codes::Encoding from,
                                       codes::UnconvertibleInText* report) {
    LineList lines;
    FileResult r;
    {
        WaitCursor wait(*this);
        r = ReadConverted(path, from, lines, report);
    }
    if (!r.ok()) return r;
    m_openedFrom = from;
    m_guessStale = true;
    m_fileStamp = r.stamp;
    m_lines = std::move(lines);
    SetRangeToAllLines();
    SetPathName(path, true);
    SetModifiedFlag(true);
    return r;
}

codes::EncodingGuess CQuilloryDoc::Guess() {
    if (m_guessStale) {
        m_guess = GuessOfLines(m_lines);
        m_guessStale = false;
    }
    return m_guess;
}

void CQuilloryDoc::NewFromText(std::string_view text) {
    m_guessStale = true;
    SetPathName(std::string(), false);
    SetModifiedFlag(false);
    m_lines = SplitAtCrLfPairs(text);
    SetRangeToAllLines();
}

void CQuilloryDoc::SetLines(LineList lines) {
    m_guessStale = true;
    m_lines = std::move(lines);
    SetRangeToAllLines();
}

std::string_view CQuilloryDoc::Terminator() {
    switch (m_profile.GetInt("System", "CrLf", 0)) {
        case 1:
            return "\r";
        case 2:
            return "\n";
        default:
            return "\r\n";  // also for values the settings dialog never writes
    }
}

FileResult CQuilloryDoc::OnSaveDocument(const std::string& path) {
    FileResult r;
    {
        WaitCursor wait(*this);
        r = SaveTextFile(path, m_lines, Terminator(), m_fileAccess);
    }
    if (r.ok()) {
        m_fileStamp = r.stamp;
        SetModifiedFlag(false);
    }
    return r;
}

FileResult CQuilloryDoc::ReloadFile(codes::UnconvertibleInText* report) {
    LineList lines;
    FileResult r;
    const bool converted = m_openedFrom != codes::Encoding::ShiftJis;
    codes::EncodingGuess guess;
    {
        WaitCursor wait(*this);
        if (converted)
            r = ReadConverted(GetPathName(), m_openedFrom, lines, report);
        else
            r = ReadTextFile(GetPathName(), lines, m_fileAccess,
                             [&guess](std::string_view raw) { guess = codes::GuessEncoding(raw); });
        if (!r.ok()) return r;
        SaveUndo();
        m_lines = std::move(lines);
        m_fileStamp = r.stamp;
        SetRangeToAllLines();
    }
    m_guess = guess;
    m_guessStale = converted;
    // A converted text is not the file's bytes: saving it changes the file.
    SetModifiedFlag(converted);
    return r;
}

void CQuilloryDoc::SaveUndo() {
    if (!m_bUndoEnabled) return;
    m_savedTarget = m_target;
    m_undoLines = m_lines;
    m_bUndoAvailable = 1;
    ++m_nSnapshots;
}

void CQuilloryDoc::RestoreUndo() {
    m_target = m_savedTarget.WithSearch(m_target.search())
                   .WithInterval(m_target.interval())
                   .WithExclusive(m_target.exclusive());
    m_lines = m_undoLines;
    m_bUndoAvailable = 0;
    m_guessStale = true;
}

void CQuilloryDoc::SelectAllLines() {
    SetRangeToAllLines();
    m_target = m_target.WithInterval(1).WithSearch({});
}

void CQuilloryDoc::SetRangeClick(int line) {
    m_target = m_target.WithRange(line, line);
    m_dragAnchor = line;
}

void CQuilloryDoc::SetRangeShiftClick(int line) {
    m_target = m_target.WithRange(m_target.start(), line);
    m_dragAnchor = m_target.start();
}

void CQuilloryDoc::SetRangeDrag(int line) {
    m_target = m_target.WithRange(m_dragAnchor, line);
}

void CQuilloryDoc::FinishOperation() {
    m_guessStale = true;
    m_lines.CompactIfWasteful();
    SetModifiedFlag(true);
}

}  // namespace quillory
