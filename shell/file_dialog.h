// The open and save dialogs' file list: its types, sizes and dates in Japanese whatever the
// locale, and its columns as wide as what they hold.
#pragma once

class QFileDialog;

namespace quillory {

// Call before the dialog is shown.
void FitFileDialogColumns(QFileDialog& dialog);

}  // namespace quillory
