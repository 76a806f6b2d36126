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
    const uint id = action->data().toUInt(&ok);
    return ok ? id : 0;
}

QMenuBar* FrameMenuBar(QWidget* frame) {
    if (!frame) return nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(frame)) return main->menuBar();
    return frame->findChild<QMenuBar*>();
}

void UpdateMenus(const CKeycustList& bindings, QWidget* frame) {
    for (const CKeycust& b : bindings.Bindings())
        SetMenuKeyText(frame, QString::fromStdString(bindings.KeyText(b)), b.m_nCommand);
}

bool SetMenuKeyText(QWidget* frame, const std::optional<QString>& keyText, std::uint32_t command) {
    QMenuBar* bar = FrameMenuBar(frame);
    QWidget* menu = bar ? FindMenu(bar, command) : nullptr;
    if (!menu) return false;
    QAction* item = FindAction(menu, command);
    QString label = item->text();
    const qsizetype tab = label.indexOf(QLatin1Char('\t'));
    if (keyText) {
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
