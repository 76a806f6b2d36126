// The program's own texts (UTF-8). Front ends show them; the core only returns outcomes.
#pragma once

namespace quillory::res {

inline constexpr const char kAppTitle[] = "Quillory";
inline constexpr const char kMsgFileNotFound[] = "ファイルが見つかりません";
inline constexpr const char kMsgCannotWrite[] = "ファイルに書き込めません";

}  // namespace quillory::res
