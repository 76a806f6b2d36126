/*
 * Keeps the key column of a frame's menus in step with the key bindings by rewriting the part of
 * an item's label after its tab. UpdateMenus first handles the shortcuts of unbound commands, then
 * the bindings, and both passes end in SetMenuKeyText. That looks the command up afresh in the
 * menu bar shown now, so nothing is cached between calls and menus swapped in later need another
 * update.
 */
#include "ui/menu_key_text.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace quillory {

namespace {

QAction* FindAction(QWidget* menu, std::uint32_t command) {
    for (QAction* a : menu->actions())
        if (MenuCommandId(a) == command) return a;
    return nullptr;
}

}  // namespace

std::uint32_t MenuCommandId(const QAction* action) {
    if (!action || action->isSeparator()) return 0;
    bool ok = false;
    // An action whose data is unset or not a number fails the conversion and counts as no command.
    const uint id = action->data().toUInt(&ok);
    return ok ? id : 0;
}

QMenuBar* FrameMenuBar(QWidget* frame) {
    if (!frame) return nullptr;
    // QMainWindow creates an empty menu bar when it has none, so this branch does not return null.
    if (auto* main = qobject_cast<QMainWindow*>(frame)) return main->menuBar();
    return frame->findChild<QMenuBar*>();
}

void UpdateMenus(const KeyBindingList& bindings, QWidget* frame) {
    UpdateShortcutTexts(bindings, frame);
    for (const KeyBinding& b : bindings.Bindings())
        SetMenuKeyText(frame, QString::fromStdString(bindings.KeyText(b)), b.command());
}

void UpdateShortcutTexts(const KeyBindingList& bindings, QWidget* frame) {
    for (const commands::Command& c : commands::Commands())
        if (c.shortcuts[0].key != 0 && bindings.FindByCommand(c.id) == -1)
            SetMenuKeyText(frame, FreeShortcutText(bindings, c.id), c.id);
}

QString ShortcutText(const commands::Accelerator& key) {
    static const KeyBindingList names;  // only its key table
    return QString::fromStdString(names.KeyText(key.key, key.alt, key.shift, key.ctrl));
}

std::optional<QString> FreeShortcutText(const KeyBindingList& bindings, std::uint32_t command) {
    // The cast below would turn 0x10001 into command 1, so larger identifiers are refused first.
    if (command > 0xFFFF) return std::nullopt;
    const commands::Command* c = commands::FindCommand(static_cast<std::uint16_t>(command));
    if (!c) return std::nullopt;
    for (const commands::Accelerator& key : c->shortcuts)
        if (key.key != 0 && bindings.FindCommand(key.key, key.alt, key.shift, key.ctrl) == 0)
            return ShortcutText(key);
    return std::nullopt;
}

bool SetMenuKeyText(QWidget* frame, const std::optional<QString>& keyText, std::uint32_t command) {
    QMenuBar* bar = FrameMenuBar(frame);
    QWidget* menu = bar ? FindMenu(bar, command) : nullptr;
    if (!menu) return false;
    // Not null here: FindMenu returns the very menu whose own actions include the command.
    QAction* item = FindAction(menu, command);
    QString label = item->text();
    const qsizetype tab = label.indexOf(QLatin1Char('\t'));
    if (keyText) {
        // Keeps the tab itself: "Open\tCtrl+O" with the text Ctrl+F1 becomes "Open\tCtrl+F1".
        label = (tab >= 0 ? label.left(tab + 1) : label + QLatin1Char('\t')) + *keyText;
    } else if (tab >= 0) {
        label.truncate(tab);
    }
    item->setText(label);
    return true;
}

QWidget* FindMenu(QWidget* menu, std::uint32_t command) {
    if (!menu || command == 0) return nullptr;
    for (QAction* a : menu->actions()) {
        if (MenuCommandId(a) == command) return menu;
        if (QMenu* sub = a->menu())
            if (QWidget* found = FindMenu(sub, command)) return found;
    }
    return nullptr;
}

}  // namespace quillory
