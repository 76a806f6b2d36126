// Key presses in the text view: Qt's keys as the virtual-key codes the bindings store, and the
// command a press is bound to. Inline, so the view needs only the plain bindings library.
#pragma once

#include <QKeyEvent>
#include <Qt>
#include <cstdint>

#include "commands/command_table.h"
#include "keys/keycust.h"

namespace quillory {

// The Windows virtual-key code of a Qt key: F1-F24 112-135, letters 65-90, the main keyboard's
// digits 48-57, keypad digits 96-105 and * + - / . 106 107 109 111 110, Insert 45, Delete 46,
// BackSpace 8, Tab 9, Enter (either) 13, Escape 27, Space 32, PageUp 33, PageDown 34, End 35,
// Home 36, arrows 37-40. 0 for a key without one.
inline std::uint32_t VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + static_cast<std::uint32_t>(key - Qt::Key_F1);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint32_t>(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 96 + static_cast<std::uint32_t>(key - Qt::Key_0)
                      : static_cast<std::uint32_t>(key);
    switch (key) {
        // The operator keys count only on the keypad; the main keyboard's have other codes.
        case Qt::Key_Asterisk:
            return keypad ? 106 : 0;
        case Qt::Key_Plus:
            return keypad ? 107 : 0;
        case Qt::Key_Minus:
            return keypad ? 109 : 0;
        case Qt::Key_Slash:
            return keypad ? 111 : 0;
        case Qt::Key_Period:
            return keypad ? 110 : 0;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            return 0;
    }
}

// The main window's accelerators (arrows, PageUp, PageDown, Ctrl+Insert, Shift+Insert, F6,
// Shift+F6) are translated before the view sees the key, so no binding can take them. The
// desktop shortcuts (Ctrl+O, Home...) are not accelerators: a binding of their key wins.
using commands::IsAcceleratorKey;

// The command bound to the pressed key with exactly its Alt, Shift and Ctrl states; 0 when it is
// unbound or an accelerator. Auto-repeated presses count like any other.
inline std::uint16_t BoundCommandForKey(const KeyBindingList& bindings, const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    const std::uint32_t vk = VirtualKeyFromQt(event.key(), mods);
    if (vk == 0) return 0;
    const bool alt = mods.testFlag(Qt::AltModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    if (IsAcceleratorKey(vk, alt, shift, ctrl)) return 0;
    return static_cast<std::uint16_t>(bindings.FindCommand(vk, alt, shift, ctrl));
}

// For the view's ShortcutOverride: accepts the event when the key is bound, so the binding wins
// over menu mnemonics and shortcuts (the press then reaches keyPressEvent). True when accepted.
inline bool AcceptBoundShortcut(const KeyBindingList& bindings, QKeyEvent& event) {
    if (BoundCommandForKey(bindings, event) == 0) return false;
    event.accept();
    return true;
}

}  // namespace quillory
