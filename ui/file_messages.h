// The window's messages for a file that could not be read or written.
#pragma once

#include <QString>

#include "text/textfile.h"

namespace quillory::ui {

// Open and revert: "ファイルが見つかりません" for a file that cannot be opened, or what else
// went wrong (a read failing part-way with the system's reason, no regular file, no memory).
QString ReadFailureText(const FileResult& r);
// Save: "ファイルに書き込めません", and where the old text is when it could not be put back.
QString WriteFailureText(const FileResult& r);

}  // namespace quillory::ui
