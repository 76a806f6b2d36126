// The open and save dialogs' file list: its types, sizes and dates in Japanese whatever the
// locale, and its columns as wide as what they hold. The encodings a file is saved or
// reopened in, and the dialogs that choose one.
#pragma once

#include <optional>
#include <span>

#include "convert/codec.h"
#include "convert/guess.h"

class QComboBox;
class QFileDialog;
class QWidget;

namespace quillory {

class SettingsStore;

// Call before the dialog is shown.
void FitFileDialogColumns(QFileDialog& dialog);

struct EncodingChoice {
    const char* name;  // as the lists show it (res/strings.h)
    codes::Encoding encoding;
    bool bom;
};
// シフトJIS, UTF-8, UTF-8 (BOM付き), UTF-16LE, UTF-16BE, EUC-JP, JIS.
std::span<const EncodingChoice> EncodingChoices();
// The choice `form` writes as (UTF-8 with and without its mark told apart); 0 for Shift-JIS
// and for what no choice writes.
int ChoiceOf(const codes::OutputForm& form);
// The choice the guess of a file names; none for a text it calls binary.
std::optional<int> ChoiceOfGuess(const codes::EncodingGuess& guess);
// What choice `index` writes. The same encoding as `current` keeps its details (the mark of
// UTF-16, the EUC-JP variant); UTF-16 is otherwise written with its mark, so that other
// programs can tell its byte order, and JIS with the settings' JIS output form.
codes::OutputForm FormOfChoice(int index, const codes::OutputForm& current,
                               SettingsStore& settings);

// Adds 文字コード to a save dialog (made with DontUseNativeDialog), showing `current`.
QComboBox* AddEncodingChoice(QFileDialog& dialog, const codes::OutputForm& current);

// 文字コードを指定して開き直す: the encodings with the guessed one marked, `current` selected.
// The choice picked, or none when cancelled.
std::optional<int> AskReopenEncoding(QWidget* parent, int current, std::optional<int> guessed);

}  // namespace quillory
