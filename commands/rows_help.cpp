// The rows of the ﾍﾙﾌﾟ menu.
#include "commands/rows.h"

namespace quillory::commands {

namespace {
using namespace rows;

// Holds the three help commands as constant data behind HelpRows(). They are all of kind Own and
// have no .run, so a row gives texts, route and keys but not the action. The contents row is bound
// to F1 with no modifier, while the other two have no key.
constexpr Command kRows[] = {
    {
        .id = ID_HELP_KEYWORD,
        .symbol = "ID_HELP_KEYWORD",
        .caption = "キーワードで検索(&S)",
        .prompt = "ヘルプを指定された文字列で検索します",
        .tooltip = "キーワードで検索",
        .route = R::MainFrame,
        .kind = K::Own,
        .operation = "keyword search",
    },
    {
        .id = ID_APP_ABOUT,
        .symbol = "ID_APP_ABOUT",
        .caption = "バージョン情報(&A)...",
        .prompt = "ﾌﾟﾛｸﾞﾗﾑ情報､ﾊﾞｰｼﾞｮﾝ､版権の表示",
        .tooltip = "バージョン情報",
        .route = R::Application,
        .kind = K::Own,
        .operation = "about box",
    },
    {
        .id = ID_HELP_INDEX,
        .symbol = "ID_HELP_INDEX",
        .caption = "目次(&C)",
        .prompt = "ﾍﾙﾌﾟ項目を表示",
        .tooltip = "目次",
        .route = R::Application,
        .kind = K::Own,
        .operation = "help contents",
        .shortcuts = {{.key = kVkF1}},
    },
};

}  // namespace

// The name kRows is local to this file through the unnamed namespace, so this function is the way
// to the table from outside.
std::span<const Command> HelpRows() {
    return kRows;
}

}  // namespace quillory::commands
