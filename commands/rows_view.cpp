// The rows of the 表示 menu, and the keys that scroll or move between panes (in no menu).
#include "commands/rows.h"

namespace quillory::commands {

namespace {
using namespace rows;

// Joins the menu commands for counting and for the two bars with key-only commands for scrolling
// and changing panes. Rows for the menu have a caption and a .menu entry, while the eight key-only
// rows have neither. Counting is the one row with a batch option, and it points to its work
// through .kernel instead of .run; the others are of kind Own and name no code. Single keys stand
// in .accelerator, but going to the top or bottom uses .shortcuts, which takes several: Home and
// Ctrl+Home both lead to the first line, End and Ctrl+End to the end.
constexpr Command kRows[] = {
    {
        .id = ID_VIEW_COUNT_CHARS,
        .symbol = "ID_VIEW_COUNT_CHARS",
        .caption = "文字数のカウント(&C)",
        .prompt = "文字数をカウントします",
        .tooltip = "文字数のカウント",
        .route = R::View,
        .kind = K::CharCount,
        .kernel = &kernels::CountChars,
        .operation = "CountChars",
        .menu = {M::View},
        .batch = {.name = "--count-chars", .note = "prints the count to standard error"},
    },
    {
        .id = ID_VIEW_LINE_DOWN,
        .symbol = "ID_VIEW_LINE_DOWN",
        .prompt = "一ページ下へ移動します",
        .route = R::View,
        .kind = K::Own,
        .operation = "scroll one line down",
        .accelerator = {.key = kVkDown},
    },
    {
        .id = ID_VIEW_LINE_UP,
        .symbol = "ID_VIEW_LINE_UP",
        .prompt = "一ページ上へ移動します",
        .route = R::View,
        .kind = K::Own,
        .operation = "scroll one line up",
        .accelerator = {.key = kVkUp},
    },
    {
        .id = ID_VIEW_PAGE_DOWN,
        .symbol = "ID_VIEW_PAGE_DOWN",
        .route = R::View,
        .kind = K::Own,
        .operation = "scroll one page down",
        .accelerator = {.key = kVkNext},
    },
    {
        .id = ID_VIEW_PAGE_UP,
        .symbol = "ID_VIEW_PAGE_UP",
        .route = R::View,
        .kind = K::Own,
        .operation = "scroll one page up",
        .accelerator = {.key = kVkPrior},
    },
    {
        .id = ID_VIEW_TOP,
        .symbol = "ID_VIEW_TOP",
        .route = R::View,
        .kind = K::Own,
        .operation = "scroll to the first line",
        .shortcuts = {{.key = kVkHome}, {.key = kVkHome, .ctrl = true}},
    },
    {
        .id = ID_VIEW_BOTTOM,
        .symbol = "ID_VIEW_BOTTOM",
        .route = R::View,
        .kind = K::Own,
        .operation = "scroll to the end",
        .shortcuts = {{.key = kVkEnd}, {.key = kVkEnd, .ctrl = true}},
    },
    {
        .id = ID_NEXT_PANE,
        .symbol = "ID_NEXT_PANE",
        .prompt = "次のｳｨﾝﾄﾞｳに切り替える",
        .route = R::View,
        .kind = K::Own,
        .operation = "next pane",
        .accelerator = {.key = kVkF6},
    },
    {
        .id = ID_PREV_PANE,
        .symbol = "ID_PREV_PANE",
        .prompt = "前のｳｨﾝﾄﾞｳに切り替える",
        .route = R::View,
        .kind = K::Own,
        .operation = "previous pane",
        .accelerator = {.key = kVkF6, .shift = true},
    },
    {
        .id = ID_VIEW_TOOLBAR,
        .symbol = "ID_VIEW_TOOLBAR",
        .caption = "ツールバー(&T)",
        .prompt = "ﾂｰﾙﾊﾞｰの表示または非表示",
        .tooltip = "ツールバー",
        .route = R::MainFrame,
        .kind = K::Own,
        .operation = "toolbar toggle",
        .menu = {M::View},
        .separatorBefore = true,
        .noDocumentMenu = true,
    },
    {
        .id = ID_VIEW_STATUS_BAR,
        .symbol = "ID_VIEW_STATUS_BAR",
        .caption = "ステータス バー(&S)",
        .prompt = "ｽﾃｰﾀｽﾊﾞｰの表示または非表示",
        .tooltip = "ステータス バー",
        .route = R::MainFrame,
        .kind = K::Own,
        .operation = "status bar toggle",
        .menu = {M::View},
        .noDocumentMenu = true,
    },
};

}  // namespace

// kVkNext and kVkPrior in these rows are the Windows names for Page Down and Page Up, and have
// nothing to do with the next and previous pane, which use F6 and Shift+F6. Both bar toggles set
// .noDocumentMenu, but only the first sets .separatorBefore, so the flag must move if another row
// is put ahead of it.
std::span<const Command> ViewRows() {
    return kRows;
}

}  // namespace quillory::commands
