// The document: one open file as a list of Shift-JIS lines, its target-line conditions, the
// one-step undo and the remembered parameters of the operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "convert/code_table.h"
#include "convert/codes.h"
#include "convert/guess.h"
#include "convert/mime.h"
#include "core/document_base.h"
#include "core/last_parameters.h"
#include "core/settings_store.h"
#include "core/target_lines.h"
#include "core/transaction.h"
#include "format/format.h"
#include "text/line_list.h"
#include "text/textfile.h"

namespace quillory {

class Document : public DocumentBase {
  public:
    explicit Document(SettingsStore& profile) : profile_(profile) {}

    // ---- file transfer (load, new, save, revert) ----
    FileResult Open(const std::string& path);
    // Opens `path` as a whole text in `from` (UTF-16, say), converted to Shift-JIS lines by
    // codes::ToSjis; the document then differs from its file and is modified. What could not
    // be converted goes to `report` (line and column in the converted text).
    FileResult OpenConverted(const std::string& path, codes::Encoding from,
                             codes::UnconvertibleInText* report);
    // Opens `path` as its encoding is guessed: Shift-JIS and ASCII as Open reads them,
    // UTF-8, UTF-16 and EUC-JP decoded (with table codes). A decoded file is not modified: it
    // is saved back in its own encoding, byte order mark and line end (SaveForm).
    FileResult OpenGuessed(const std::string& path, codes::UnconvertibleInText* report);
    // Opens `path` as `form` says it is, for a file the guess got wrong: Shift-JIS as its
    // bytes, anything else decoded and saved back in `form`. A new table and no undo; when
    // the file cannot be read or held whole the document stays as it was.
    FileResult OpenIn(const std::string& path, const codes::OutputForm& form,
                      codes::UnconvertibleInText* report);
    // How Save writes: the file's own encoding after OpenGuessed decoded it, else
    // Shift-JIS with the settings' terminator.
    const codes::OutputForm& SaveForm() const { return saveForm_; }
    // Save in `form`, which the file is in from then on (later saves and revert),
    // keeping the line end the file had, or the settings' for a file held as bytes. A save
    // that fails leaves the form as it was.
    FileResult SaveIn(const std::string& path, const codes::OutputForm& form,
                      codes::UnconvertibleInText* lost = nullptr);
    // Whether the file's encoding was named by the user (OpenIn, SaveIn), not guessed.
    bool EncodingPicked() const { return encodingPicked_; }
    // The table codes that would become 〓 if the lines were written as Shift-JIS.
    std::size_t LostAsShiftJis() const;
    // A new, unnamed document of `text` (the clipboard's, split at CR LF).
    void NewFromText(std::string_view text);
    // In SaveForm(); written as Shift-JIS, table codes without a Shift-JIS form become 〓 and
    // are counted in `lost` (other encodings count what they cannot hold there too).
    FileResult Save(const std::string& path, codes::UnconvertibleInText* lost = nullptr);
    // Reads the file again as it was opened (converted again when it was opened converted).
    FileResult ReloadFile(codes::UnconvertibleInText* report = nullptr);
    // Replaces the whole content with already-read lines (the batch tool's standard input).
    void SetLines(LineList lines);
    // The file as it was last read or written, to tell a change by another program.
    const FileStamp& Stamp() const { return fileStamp_; }
    // The window opens regular files only; the batch tool reads and writes streams too.
    FileAccess Access() const { return fileAccess_; }
    void SetAccess(FileAccess access) { fileAccess_ = access; }
    // Makes the lines hold no byte of a mapped file, before that file is written in place.
    void CopyLinesIntoOwnStorage() { lines_.CopyIntoOwnStorage(); }
    // The terminator "System"/"CrLf" selects (read at every save).
    std::string_view Terminator();

    // ---- target lines and undo ----
    const TargetLines& Target() const { return target_; }
    void SetTarget(TargetLines target) { target_ = std::move(target); }
    int IsTargetLine(std::size_t index) const {
        return target_.IsTarget(index, lines_[index]) ? 1 : 0;
    }
    // Whether an operation left a snapshot to go back to.
    bool UndoAvailable() const { return undoAvailable_; }
    // The snapshot's lines (empty when there is none).
    const LineList& UndoLines() const { return undoLines_; }
    // Off in the batch tool, where nothing can undo: the snapshot would only hold memory.
    bool UndoEnabled() const { return undoEnabled_; }
    void DisableUndo() {
        undoEnabled_ = false;
        undoLines_ = LineList();
        undoAvailable_ = false;
    }
    // Back to the lines and the range of the snapshot; the other conditions stay.
    void RestoreUndo();
    // The mouse's range: a click, a shift-click, and a drag from the line either of them left
    // as the start.
    void SetRangeClick(int line);
    void SetRangeShiftClick(int line);
    void SetRangeDrag(int line);
    const LineList& Lines() const { return lines_; }
    std::size_t GetLineCount() const { return lines_.size(); }
    std::string_view GetLine(std::size_t i) const { return lines_[i]; }

    // ---- character counting and code conversions ----
    // The conversions that can meet characters without a form in the target return what they
    // could not convert (see convert/codes.h), with the line and column of the first.
    // ---- mail and web forms (doc_mail.cpp) ----
    codes::UnconvertibleInText MimeEncode(codes::MimeCharset charset);
    codes::UnconvertibleInText UrlPercentUtf8ToSjis();

    // The document's table codes (convert/code_table.h): what its lines hold beyond code page
    // 932. Shared with whatever reads or writes the lines on other threads; a new one for each
    // file opened, only ever added to otherwise (so undo stays valid).
    codes::CodeTable& Codes() { return *codes_; }
    const codes::CodeTable& Codes() const { return *codes_; }
    std::shared_ptr<codes::CodeTable> SharedCodes() const { return codes_; }
    // The encoding the file was read in: Shift-JIS for a file read as bytes.
    codes::Encoding FileEncoding() const { return openedFrom_; }

    // Which encoding the document's text is in: of the file's bytes after a load, of the lines
    // after an operation (worked out when first asked).
    codes::EncodingGuess Guess();

    SettingsStore& Profile() { return profile_; }
    // What the dialogs remember for this document.
    LastParameters& Last() { return last_; }
    const LastParameters& Last() const { return last_; }

    // The frame every operation runs in (an OperationTransaction): the wait cursor, the undo
    // snapshot first, then `body`, then the modified flag, always set; a `body` that throws
    // leaves the document as it stood. Frames opened inside `body` join this one.
    template <class Body>
    void RunOperation(Body&& body) {
        OperationTransaction transaction(*this);
        body();
        transaction.Commit();
    }
    // A list operation in the frame: `edit(lines, isTarget, endLine)` returns the new list,
    // asking `isTarget` for every index of the list as it stood, and may move the end line.
    template <class Edit>
    void EditLines(Edit&& edit) {
        RunOperation([&] {
            int end = target_.end();
            LineList edited = edit(lines_, TargetsOf(), end);
            lines_ = std::move(edited);
            target_ = target_.WithEndMovedTo(end);
        });
    }
    // The target predicate over the list as it stands now.
    auto TargetsOf() const {
        return [this](std::size_t i) { return target_.IsTarget(i, lines_[i]); };
    }

    // A line kernel in the frame: `convert(line, out)` over every non-empty target line, a line
    // at a time (the kernels of convert/ and forms, which need nothing but the line).
    template <class Converter>
    void ConvertTargetLines(Converter&& convert) {
        RunOperation([&] { ConvertEach(convert); });
    }
    template <class Converter>
    void ConvertEach(Converter&& convert) {
        std::string buffer;
        const std::size_t n = lines_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (lines_[i].empty() || !target_.IsTarget(i, lines_[i])) continue;
            buffer.clear();
            convert(lines_[i], buffer);
            if (buffer != lines_[i]) lines_.set(i, buffer);
        }
    }
    // The same frame for a converter that writes into storage it is given:
    // `write(line, p)` puts the result at `p` and returns its end, using at most `bound(size)`
    // bytes. The result goes straight into the list's storage, copied nowhere.
    template <class Bound, class Writer>
    void ConvertTargetLines(Bound&& bound, Writer&& write) {
        RunOperation([&] {
            const std::size_t n = lines_.size();
            for (std::size_t i = 0; i < n; ++i) {
                const std::string_view line = lines_[i];
                if (line.empty() || !target_.IsTarget(i, line)) continue;
                lines_.rewrite(i, bound(line.size()), [&](char* p) { return write(line, p); });
            }
        });
    }
    // The same, for a writer that notes what it cannot convert:
    // `write(line, p, report)`; the reports of the lines are summed with their line numbers.
    template <class Bound, class Writer>
    codes::UnconvertibleInText ConvertTargetLinesReporting(Bound&& bound, Writer&& write) {
        codes::UnconvertibleInText total;
        RunOperation([&] {
            const std::size_t n = lines_.size();
            for (std::size_t i = 0; i < n; ++i) {
                const std::string_view line = lines_[i];
                if (line.empty() || !target_.IsTarget(i, line)) continue;
                codes::Unconvertible report;
                lines_.rewrite(i, bound(line.size()),
                               [&](char* p) { return write(line, p, &report); });
                total.Add(report, i);
            }
        });
        return total;
    }

  private:
    friend class OperationTransaction;

    LineList lines_;
    LineList undoLines_;
    bool undoAvailable_ = false;
    bool undoEnabled_ = true;
    FileAccess fileAccess_ = FileAccess::Interactive;
    FileStamp fileStamp_;
    // The open transaction's wait cursor, and how many transactions are open (the outermost
    // one takes the snapshot and finishes).
    std::optional<WaitCursor> operationWait_;
    int transactionDepth_ = 0;

    // A file read as its bytes becomes the document: its lines, guess, stamp and name.
    FileResult AdoptBytes(const std::string& path, LineList lines,
                          const codes::EncodingGuess& guess, const FileResult& r);
    void SetRangeToAllLines();
    void SetSaveForm(const codes::OutputForm& form);
    SettingsStore& profile_;
    TargetLines target_;
    LastParameters last_;
    TargetLines savedTarget_;  // the range of the undo snapshot
    int dragAnchor_ = 1;       // the line a mouse drag extends from
    codes::EncodingGuess guess_;
    bool guessStale_ = false;
    // The encoding the file was converted from when opened; Shift-JIS for the load rules.
    codes::Encoding openedFrom_ = codes::Encoding::ShiftJis;
    std::shared_ptr<codes::CodeTable> codes_ = std::make_shared<codes::CodeTable>();
    // Set by OpenGuessed for a decoded file: its form and its own line end.
    codes::OutputForm saveForm_;
    std::string fileEnd_;
    bool encodingPicked_ = false;
};

}  // namespace quillory
