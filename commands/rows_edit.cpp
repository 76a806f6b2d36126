// The rows of the 編集 menu: target lines, copy, paste, undo.
#include "commands/rows.h"

namespace quillory::commands {

namespace {
using namespace rows;

// Describes the editing commands as constant data, one Command per entry, which EditRows() hands
// out as a span. Where .run is set, QL_OP turns one call on the Document into a plain function
// pointer that drops the call's result and returns an empty Outcome. The target-line row names a
// dialog instead, and copy and paste, of kind Own, carry neither. Copy and paste each have two
// keys: Ctrl+Insert and Shift+Insert as .accelerator, Ctrl+C and Ctrl+V under .shortcuts.
// Designated initializers must follow the order in which Command declares its members, so a new
// field can't be put just anywhere in a row.
constexpr Command kRows[] = {
    {
        .id = ID_EDIT_TARGET_LINES,
        .symbol = "ID_EDIT_TARGET_LINES",
        .caption = "対象行選択(&T)...",
        .prompt = "処理の対象となる行の条件を指定します",
        .tooltip = "対象行選択",
        .route = R::View,
        .kind = K::Parameter,
        .operation = "SetTarget",
        .dialog = D::TargetLines,
    },
    {
        .id = ID_EDIT_EXCLUSIVE,
        .symbol = "ID_EDIT_EXCLUSIVE",
        .caption = "排他選択(&H)",
        .route = R::View,
        .kind = K::Immediate,
        .run = QL_OP(d.ToggleExclusive()),
        .operation = "ToggleExclusive",
        .batch = {.name = "--exclusive", .note = "flip the exclusive switch"},
    },
    {
        .id = ID_EDIT_SELECT_ALL_LINES,
        .symbol = "ID_EDIT_SELECT_ALL_LINES",
        .caption = "全て選択(&A)",
        .prompt = "全てのﾃｷｽﾄを処理対象とします",
        .tooltip = "全て選択",
        .route = R::View,
        .kind = K::Immediate,
        .run = QL_OP(d.SelectAllLines()),
        .operation = "SelectAllLines",
        .batch = {.name = "--select-all", .note = "all lines, interval 1, no search text"},
        .shortcuts = {{.key = 'A', .ctrl = true}},
    },
    {
        .id = ID_EDIT_COPY,
        .symbol = "ID_EDIT_COPY",
        .caption = "コピー(&C)",
        .prompt = "選択した範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存",
        .tooltip = "コピー",
        .route = R::View,
        .kind = K::Own,
        .operation = "copy the range",
        .accelerator = {.key = kVkInsert, .ctrl = true},
        .shortcuts = {{.key = 'C', .ctrl = true}},
    },
    {
        .id = ID_EDIT_PASTE,
        .symbol = "ID_EDIT_PASTE",
        .caption = "貼り付け(&P)",
        .prompt = "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容をｶｰｿﾙのある位置に貼り付け",
        .tooltip = "貼り付け",
        .route = R::MainFrame,
        .kind = K::Own,
        .operation = "new document from the clipboard",
        .accelerator = {.key = kVkInsert, .shift = true},
        .shortcuts = {{.key = 'V', .ctrl = true}},
    },
    {
        .id = ID_EDIT_UNDO,
        .symbol = "ID_EDIT_UNDO",
        .caption = "アンドゥ(&U)",
        .prompt = "直前に行った動作を戻す",
        .tooltip = "アンドゥ",
        .route = R::View,
        .kind = K::Immediate,
        .run = QL_OP(d.RestoreUndo()),
        .operation = "RestoreUndo",
        .shortcuts = {{.key = 'Z', .ctrl = true}},
    },
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed, and it stays
// valid because kRows has static storage.
std::span<const Command> EditRows() {
    return kRows;
}

}  // namespace quillory::commands
