// The rows of the ｳｨﾝﾄﾞｳ menu.
#include "commands/rows.h"

namespace quillory::commands {

namespace {
using namespace rows;

// Lists the commands that open and arrange document windows, as constant data for WindowRows().
// The five rows share one pattern: routed to the main frame, kind Own, no .run and no keys.
// Horizontal and vertical are easily mixed up here: by the captions, ID_WINDOW_TILE_HORZ puts
// windows one above the other and ID_WINDOW_TILE_VERT puts them side by side.
constexpr Command kRows[] = {
    {
        .id = ID_WINDOW_NEW,
        .symbol = "ID_WINDOW_NEW",
        .caption = "新しいウィンドウを開く(&N)",
        .prompt = "新しい文書ｳｨﾝﾄﾞｳを開く",
        .tooltip = "新しいウィンドウを開く",
        .route = R::MainFrame,
        .kind = K::Own,
        .operation = "new window",
    },
    {
        .id = ID_WINDOW_ARRANGE,
        .symbol = "ID_WINDOW_ARRANGE",
        .caption = "アイコンの整列(&A)",
        .prompt = "ｳｨﾝﾄﾞｳの下部にｱｲｺﾝを整列",
        .tooltip = "アイコンの整列",
        .route = R::MainFrame,
        .kind = K::Own,
        .operation = "arrange icons",
    },
    {
        .id = ID_WINDOW_CASCADE,
        .symbol = "ID_WINDOW_CASCADE",
        .caption = "重ねて表示(&C)",
        .prompt = "ｳｨﾝﾄﾞｳを重ねて表示",
        .tooltip = "重ねて表示",
        .route = R::MainFrame,
        .kind = K::Own,
        .operation = "cascade",
    },
    {
        .id = ID_WINDOW_TILE_HORZ,
        .symbol = "ID_WINDOW_TILE_HORZ",
        .caption = "上下に並べて表示(&T)",
        .prompt = "ｳｨﾝﾄﾞｳを水平に並べて表示",
        .tooltip = "上下に並べて表示",
        .route = R::MainFrame,
        .kind = K::Own,
        .operation = "tile horizontally",
    },
    {
        .id = ID_WINDOW_TILE_VERT,
        .symbol = "ID_WINDOW_TILE_VERT",
        .caption = "左右に並べて表示(&V)",
        .prompt = "ｳｨﾝﾄﾞｳを垂直に並べて表示",
        .tooltip = "左右に並べて表示",
        .route = R::MainFrame,
        .kind = K::Own,
        .operation = "tile vertically",
    },
};

}  // namespace

// The result refers to kRows itself and may be kept as long as the program runs. N, A, C, T and V
// are already used as mnemonics in these captions.
std::span<const Command> WindowRows() {
    return kRows;
}

}  // namespace quillory::commands
