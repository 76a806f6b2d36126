// Key texts in the accelerator column of the menu items ("開く\tCtrl+F1").
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "commands/command_table.h"
#include "keys/keycust.h"

class QAction;
class QMenuBar;
class QWidget;

namespace quillory {

// The command identifier a menu action stands for (kept in QAction::data()); 0 for none.
std::uint32_t MenuCommandId(const QAction* action);

// The menu bar a frame shows at this moment (its QMainWindow menu bar, or the first child).
QMenuBar* FrameMenuBar(QWidget* frame);

// Writes the key text of every binding into its command's item, in list order (so of several
// bindings of one command the last one shows). An unbound command with a desktop shortcut
// shows the shortcut, unless a binding took its key; other unbound items are left alone.
void UpdateMenus(const KeyBindingList& bindings, QWidget* frame);
// The shortcut part of that: every unbound command with a shortcut shows it, or no key when a
// binding took it.
void UpdateShortcutTexts(const KeyBindingList& bindings, QWidget* frame);

// The key text of a desktop shortcut, named as bindings are ("Ctrl+O", "Ctrl+Home").
QString ShortcutText(const commands::Accelerator& key);
// What the item of an unbound command shows: its first shortcut that no binding took;
// nullopt when there is none.
std::optional<QString> FreeShortcutText(const KeyBindingList& bindings, std::uint32_t command);

// Puts `keyText` after the first tab of the command's label (adding the tab), or with no text
// cuts the label at its first tab. False when no menu of the frame holds the command.
bool SetMenuKeyText(QWidget* frame, const std::optional<QString>& keyText, std::uint32_t command);

// The menu or submenu (the menu bar included) holding an item with that command, searched depth
// first in item order; nullptr when none does.
QWidget* FindMenu(QWidget* menu, std::uint32_t command);

}  // namespace quillory
