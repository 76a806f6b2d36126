// Key presses in the text view: Qt's keys as the virtual-key codes the bindings store, and the
// command a press is bound to.
#pragma once

#include <Qt>
#include <cstdint>

#include "keys/keycust.h"

class QKeyEvent;

namespace quillory {

// The Windows virtual-key code of a Qt key: F1-F24 112-135, letters 65-90, the main keyboard's
// digits 48-57, keypad digits 96-105 and * + - / . 106 107 109 111 110, Insert 45, Delete 46,
// BackSpace 8, Tab 9, Enter (either) 13, Escape 27, Space 32, PageUp 33, PageDown 34, End 35,
// Home 36, arrows 37-40. 0 for a key without one.
std::uint32_t VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers);

// The main window's accelerators (arrows, PageUp, PageDown, Ctrl+Insert, Shift+Insert, F6,
// Shift+F6): translated before the view sees the key, so no binding can take them.
bool IsAcceleratorKey(std::uint32_t vk, bool alt, bool shift, bool ctrl);

// The command bound to the pressed key with exactly its Alt, Shift and Ctrl states; 0 when it is
// unbound or an accelerator. Auto-repeated presses count like any other.
std::uint16_t BoundCommandForKey(const CKeycustList& bindings, const QKeyEvent& event);

// For the view's ShortcutOverride: accepts the event when the key is bound, so the binding wins
// over menu mnemonics and shortcuts (the press then reaches keyPressEvent). True when accepted.
bool AcceptBoundShortcut(const CKeycustList& bindings, QKeyEvent& event);

}  // namespace quillory
