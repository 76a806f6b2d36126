// The program's own texts (UTF-8). Front ends show them; the core only returns outcomes.
#pragma once

namespace quillory::res {

inline constexpr const char kAppTitle[] = "Quillory";
inline constexpr const char kMsgFileNotFound[] = "ファイルが見つかりません";
inline constexpr const char kMsgCannotWrite[] = "ファイルに書き込めません";
// A read that failed part-way: nothing of the file is kept.
inline constexpr const char kMsgCannotReadAll[] = "ファイルを最後まで読み込めませんでした";
// The window opens regular files only (a FIFO or a device could block or never end).
inline constexpr const char kMsgNotRegularFile[] = "通常のファイルではないため開けません";
inline constexpr const char kMsgOutOfMemory[] = "メモリが不足しています";
// After a failed save whose old text could not be put back: %1 is the file that holds it.
inline constexpr const char kMsgOldTextKeptIn[] = "元の内容は %1 に残っています";
inline constexpr const char kMsgChangedOnDisk[] =
    "ファイルが他のプログラムによって変更されています。上書きしますか?";

}  // namespace quillory::res
