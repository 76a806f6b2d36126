// Top-level menus that share a mnemonic (ﾌｧｲﾙ(&F) and 整形(&F)) handled as on Windows.
//
// Qt cycles through such menus across presses, so every second Alt+F opened 整形 and the
// letter typed next ran one of its items. Here:
// - Alt+letter always opens the leftmost menu with that letter, with its first item
//   highlighted and the bar in keyboard mode, as Qt opens a menu by its mnemonic. (Alt pressed
//   in an open menu closes it first, so this holds there too.)
// - In an open menu, the letter (Alt held or not) is that menu's own mnemonic: Alt+F, F runs
//   最初の状態に戻す.
// - With the bar active and no menu open, the plain letter opens the leftmost menu, as
//   Alt+letter does, unless the highlighted menu was reached by this letter (Alt+F, Escape):
//   then it moves the highlight on to the next menu with the letter, wrapping, without opening
//   it, and Enter or Down opens the one the user stopped at.
// Menus with a letter of their own keep Qt's handling.
#pragma once

class QMenuBar;

namespace quillory::ui {

// Installs the handling on `bar` (once; a second call does nothing). It reads the bar's
// actions at each key, so menus may be swapped in and out afterwards.
void UseFirstOfSharedMnemonics(QMenuBar* bar);

}  // namespace quillory::ui
