// Menus, toolbar and accelerators built from the command table. Every action carries its
// command identifier (QAction::data(), see ActionCommandId) and sends it to one sink; the main
// window routes it like any other command.
#pragma once

#include <QKeySequence>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/command_dispatch.h"
#include "ui/command_table.h"

class QAction;
class QMenu;
class QMenuBar;
class QShortcut;
class QToolBar;
class QWidget;
class QIcon;

namespace quillory::ui {

using CommandSink = std::function<void(std::uint16_t id)>;
using CommandUpdate = std::function<CommandState(std::uint16_t id)>;

struct BuiltMenus {
    std::vector<QMenu*> topLevel;              // left to right
    std::vector<QAction*> actions;             // every command item, in menu order
    QAction* recentFilePlaceholder = nullptr;  // "以前開いたファイル": replace by the list
    QMenu* fileMenu = nullptr;
    QMenu* windowMenu = nullptr;  // the document menu's: append the windows
};

// Menu 2 or 3 as top-level menus owned by `owner`, for a window that swaps them in and out of
// its menu bar. Before a menu opens, the state of each of its items is refreshed through
// `update` (an empty `update` leaves them as they are).
BuiltMenus BuildMenus(QWidget* owner, MenuKind kind, const CommandSink& sink,
                      const CommandUpdate& update);

// Clears `bar` and fills it with menu 2 or 3. Before a menu opens, the state of each of its
// items is refreshed through `update` (an empty `update` leaves them enabled). Menus sharing a
// mnemonic are reached as ui/shared_mnemonics.h describes.
BuiltMenus BuildMenuBar(QMenuBar* bar, MenuKind kind, const CommandSink& sink,
                        const CommandUpdate& update);

// A top-level menu of the document menu on its own (the view's context menu is index
// kFormatMenuIndex). Owned by `parent`.
QMenu* BuildPopupMenu(int topLevelIndex, QWidget* parent, const CommandSink& sink,
                      const CommandUpdate& update);

// The 25 toolbar slots (16 buttons, 9 separators); returns the buttons' actions in order.
std::vector<QAction*> BuildToolBar(QToolBar* bar, const CommandSink& sink);

// The accelerator table and the desktop shortcuts as window shortcuts on `window`: Qt takes
// them before the focused widget sees the key, as the key dispatch expects. The view lets a
// key the user bound through first (its ShortcutOverride), which the accelerators' keys never
// are.
std::vector<QShortcut*> BuildAccelerators(QWidget* window, const CommandSink& sink);
QKeySequence KeySequenceFor(const Accelerator& accelerator);

// Applies `update` to each action (enabled, checkable, checked).
void RefreshActions(const std::vector<QAction*>& actions, const CommandUpdate& update);

// The command of an action built here; 0 for any other action.
std::uint16_t ActionCommandId(const QAction* action);

// The toolbar image of button `index` (0-15, toolbar order); null when the images are not
// linked into the program.
QIcon ToolbarIcon(int index);

}  // namespace quillory::ui
