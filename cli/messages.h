// The language of the batch tool's messages: Japanese under a Japanese locale, else English.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/outcome.h"
#include "text/textfile.h"

namespace quillory::cli {

// Whether the locale the environment names for messages (LC_ALL, LC_MESSAGES, LANG: the first
// one set) is Japanese ("ja", "ja_JP.UTF-8", ...). Read once.
bool JapaneseMessages();

// One of the program's own texts (UTF-8, as res/strings.h has it) in the messages' language;
// any other text as it is.
std::string_view MessageText(std::string_view japanese);

// A text of the batch tool's own, in both languages.
struct BatchText {
    const char* japanese;
    const char* english;
};
inline constexpr BatchText kMsgLeavesOutputDir = {
    "出力先フォルダーの外を指すパスには書き込めません",
    "a path with '..', or outside the current directory, would leave the output directory"};
inline constexpr BatchText kMsgOutputTaken = {"ほかの入力と同じ出力先になります",
                                              "another input already writes to this output"};
inline constexpr BatchText kMsgCannotMakeFolder = {"フォルダーを作成できません",
                                                   "cannot make the directory"};
inline constexpr BatchText kMsgCannotReadList = {"ファイルの一覧を読み込めません",
                                                 "cannot read the list of files"};
inline constexpr BatchText kMsgCannotReadSettings = {"設定ファイルを読み込めません",
                                                     "cannot read the settings file"};
inline constexpr BatchText kMsgCannotWriteSummary = {"集計を書き込めません",
                                                     "cannot write the summary"};
std::string_view MessageText(const BatchText& text);

// Where the first character of a report stands as the user is told it: line and column
// counted from 1 (the conversions count from 0).
struct ShownPlace {
    std::size_t line = 0, column = 0;
};
ShownPlace PlaceShown(const codes::UnconvertibleInText& u);
// "変換できない文字が 3 個あります (最初は 12 行 5 桁)" in the messages' language (UTF-8).
std::string UnconvertibleMessage(const codes::UnconvertibleInText& u);
// Why input the load rules would cut was refused, naming the byte offset.
std::string RefusalMessage(const DroppedBytes& d);

}  // namespace quillory::cli
