// Key texts in the accelerator column of the menu items ("開く\tCtrl+F1").
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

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
// bindings of one command the last one shows). Items of unbound commands are left alone.
void UpdateMenus(const CKeycustList& bindings, QWidget* frame);

// Puts `keyText` after the first tab of the command's label (adding the tab), or with no text
// cuts the label at its first tab. False when no menu of the frame holds the command.
bool SetMenuKeyText(QWidget* frame, const std::optional<QString>& keyText, std::uint32_t command);

// The menu or submenu (the menu bar included) holding an item with that command, searched depth
// first in item order; nullptr when none does.
QWidget* FindMenu(QWidget* menu, std::uint32_t command);

}  // namespace quillory
