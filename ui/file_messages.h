// The window's messages for a file that could not be read or written.
#pragma once

#include <QString>

#include "convert/codec.h"
#include "core/outcome.h"
#include "text/textfile.h"

namespace quillory::ui {

// Open and revert: "ファイルが見つかりません" for a file that cannot be opened, or what else
// went wrong (a read failing part-way with the system's reason, no regular file, no memory).
QString ReadFailureText(const FileResult& r);
// Save: "ファイルに書き込めません", and where the old text is when it could not be put back.
QString WriteFailureText(const FileResult& r);
// "変換できない文字が 3 個あります (最初は 12 行 5 桁)".
QString UnconvertibleText(const codes::UnconvertibleInText& u);
// The warning for a file opened without the bytes the load rules leave out; empty when none.
QString DroppedBytesText(const DroppedBytes& d);
// The status bar's name of an encoding ("UTF-8", "シフトJIS", ...).
QString EncodingPaneText(codes::Encoding e);

}  // namespace quillory::ui
