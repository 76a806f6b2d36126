// The rows of the ｵﾌﾟｼｮﾝ menu: settings, the editor, keys.
#include "commands/rows.h"

namespace quillory::commands {

namespace {
using namespace rows;

// Lists the settings, editor and key customizing commands for OptionsRows(). None has a .run, a
// key or a batch option. The key customizing row differs from its neighbours: it goes to the view
// rather than the main frame, has no prompt or tooltip, and is the one that sets .bindable to
// false.
constexpr Command kRows[] = {
    {
        .id = ID_OPTIONS_SETTINGS,
        .symbol = "ID_OPTIONS_SETTINGS",
        .caption = "設定(&S)...",
        .prompt = "各種設定を行います",
        .tooltip = "設定",
        .route = R::MainFrame,
        .kind = K::Own,
        .operation = "CSettingsDlg",
    },
    {
        .id = ID_OPTIONS_EDITOR,
        .symbol = "ID_OPTIONS_EDITOR",
        .caption = "エディタの設定(&D)...",
        .prompt = "エディタを設定します",
        .tooltip = "エディタの設定",
        .route = R::MainFrame,
        .kind = K::Hooked,
        .operation = "editor settings",
    },
    {
        .id = ID_OPTIONS_RUN_EDITOR,
        .symbol = "ID_OPTIONS_RUN_EDITOR",
        .caption = "エディタの起動(&E)",
        .prompt = "エディタを起動します",
        .tooltip = "エディタの起動",
        .route = R::MainFrame,
        .kind = K::Hooked,
        .operation = "run the editor",
    },
    {
        .id = ID_OPTIONS_KEY_CUSTOMIZE,
        .symbol = "ID_OPTIONS_KEY_CUSTOMIZE",
        .caption = "キーカスタマイズ(&K)",
        .route = R::View,
        .kind = K::Hooked,
        .operation = "CKeyCustomizeDlg",
        .bindable = false,
    },
};

}  // namespace

// Returns a view of the static array, in the order written above, so moving a row there changes
// the order in which callers meet it.
std::span<const Command> OptionsRows() {
    return kRows;
}

}  // namespace quillory::commands
