/*
 * Turns the command and menu tables into live Qt objects. Menus, popups and toolbar buttons get
 * their actions from one factory, which stores the command identifier in the action and forwards a
 * trigger to the sink; the window shortcuts send to the same sink. FillMenu walks the flat list of
 * popup, item and end entries recursively, and a menu it fills refreshes its own items when about
 * to open. The toolbar has no such hook, so its returned actions are for the caller to refresh
 * through RefreshActions.
 */
#include "ui/menus.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QVariant>

#include "ui/menu_key_text.h"
#include "ui/shared_mnemonics.h"

namespace quillory::ui {

namespace {

// ToolbarIcon indexes this with the running count that BuildToolBar keeps, so the order must
// follow the buttons of ToolbarSlots.
constexpr const char* kIconNames[kToolbarButtons] = {
    "open",  "save", "copy",   "paste",    "print",    "target",   "selectall", "wrap",
    "iwrap", "join", "indent", "delblank", "collapse", "trimlead", "trimtrail", "help",
};

QAction* MakeAction(QObject* owner, const Command& c, const CommandSink& sink) {
    // A command without a caption shows its symbol instead. The key added below is only text: the
    // key itself works through the shortcuts of BuildAccelerators.
    QString label = QString::fromUtf8(c.caption ? c.caption : c.symbol);
    // The shortcut in the key column; the key texts of bindings replace it (menu_key_text.h).
    if (c.shortcuts[0].key != 0) label += QLatin1Char('\t') + ShortcutText(c.shortcuts[0]);
    auto* a = new QAction(label, owner);
    a->setData(QVariant::fromValue<uint>(c.id));
    if (c.prompt) a->setStatusTip(QString::fromUtf8(c.prompt));
    if (c.tooltip) a->setToolTip(QString::fromUtf8(c.tooltip));
    if (c.id == ID_EDIT_EXCLUSIVE || c.id == ID_VIEW_TOOLBAR || c.id == ID_VIEW_STATUS_BAR)
        a->setCheckable(true);
    if (c.id == ID_FILE_MRU_FILE1) a->setEnabled(false);
    const std::uint16_t id = c.id;
    // Sink and identifier are captured by value because the action outlives this call and its
    // references. With `owner` as context the connection ends when the owner is destroyed.
    QObject::connect(a, &QAction::triggered, owner, [sink, id] {
        if (sink) sink(id);
    });
    return a;
}

void WatchMenu(QMenu* menu, const CommandUpdate& update) {
    if (!update) return;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, update] {
        // Collected at each opening, so items added to the menu later are refreshed too if they
        // carry a command. Separators and submenu entries carry none; a submenu has its own hook
        // from FillMenu.
        std::vector<QAction*> own;
        for (QAction* a : menu->actions())
            if (ActionCommandId(a) != 0) own.push_back(a);
        RefreshActions(own, update);
    });
}

// Builds entries[pos] (a Popup) into `menu` up to its End; returns the index after the End.
std::size_t FillMenu(QMenu* menu, std::span<const MenuEntry> entries, std::size_t pos,
                     const CommandSink& sink, const CommandUpdate& update, BuiltMenus* built) {
    WatchMenu(menu, update);
    // With Popup 0, Item 1, Popup 2, Item 3, End 4, End 5 the inner call returns 5; the outer loop
    // stops on that End and returns 6. If an End were absent, the result would lie past the list,
    // where the callers' bounds checks stop.
    std::size_t i = pos + 1;
    while (i < entries.size() && entries[i].kind != MenuEntryKind::End) {
        const MenuEntry& e = entries[i];
        switch (e.kind) {
            case MenuEntryKind::Separator:
                menu->addSeparator();
                ++i;
                break;
            case MenuEntryKind::Popup: {
                QMenu* sub = menu->addMenu(QString::fromUtf8(e.caption));
                i = FillMenu(sub, entries, i, sink, update, built);
                break;
            }
            case MenuEntryKind::Item: {
                const Command* c = FindCommand(e.id);
                // An identifier without a command adds no item, but the index still has to move
                // on.
                if (c) {
                    QAction* a = MakeAction(menu, *c, sink);
                    menu->addAction(a);
                    if (built) {
                        built->actions.push_back(a);
                        if (c->id == ID_FILE_MRU_FILE1) built->recentFilePlaceholder = a;
                    }
                }
                ++i;
                break;
            }
            case MenuEntryKind::End:
                break;
        }
    }
    return i + 1;
}

}  // namespace

std::uint16_t ActionCommandId(const QAction* action) {
    if (!action) return 0;
    bool ok = false;
    const uint id = action->data().toUInt(&ok);
    // A larger number, such as 65537, would be cut to another command by the cast, so it counts as
    // none.
    return ok && id <= 0xFFFF ? static_cast<std::uint16_t>(id) : 0;
}

BuiltMenus BuildMenus(QWidget* owner, MenuKind kind, const CommandSink& sink,
                      const CommandUpdate& update) {
    BuiltMenus built;
    const auto entries = MenuEntries(kind);
    std::size_t i = 0;
    while (i < entries.size()) {
        // Entries outside a popup are stepped over; FillMenu moves past a whole menu, so `i` lands
        // on the next top-level entry.
        if (entries[i].kind != MenuEntryKind::Popup) {
            ++i;
            continue;
        }
        auto* menu = new QMenu(QString::fromUtf8(entries[i].caption), owner);
        built.topLevel.push_back(menu);
        i = FillMenu(menu, entries, i, sink, update, &built);
    }
    if (!built.topLevel.empty()) built.fileMenu = built.topLevel.front();
    if (kind == MenuKind::Document && built.topLevel.size() >= 7)
        built.windowMenu = built.topLevel[6];
    return built;
}

BuiltMenus BuildMenuBar(QMenuBar* bar, MenuKind kind, const CommandSink& sink,
                        const CommandUpdate& update) {
    bar->clear();
    UseFirstOfSharedMnemonics(bar);
    BuiltMenus built = BuildMenus(bar, kind, sink, update);
    for (QMenu* menu : built.topLevel) bar->addMenu(menu);
    return built;
}

QMenu* BuildPopupMenu(int topLevelIndex, QWidget* parent, const CommandSink& sink,
                      const CommandUpdate& update) {
    const auto entries = MenuEntries(MenuKind::Document);
    int top = -1;
    std::size_t i = 0;
    while (i < entries.size()) {
        if (entries[i].kind != MenuEntryKind::Popup) {
            ++i;
            continue;
        }
        ++top;
        if (top == topLevelIndex) {
            auto* menu = new QMenu(QString::fromUtf8(entries[i].caption), parent);
            FillMenu(menu, entries, i, sink, update, nullptr);
            return menu;
        }
        // Skip this top-level menu with its submenus.
        int depth = 0;
        // The first entry is the Popup, so depth reaches 1 before the test. Popup, Popup, End, End
        // gives 1, 2, 1, 0 and leaves `i` just after the last End.
        do {
            if (entries[i].kind == MenuEntryKind::Popup) ++depth;
            if (entries[i].kind == MenuEntryKind::End) --depth;
            ++i;
        } while (depth > 0 && i < entries.size());
    }
    return nullptr;
}

std::vector<QAction*> BuildToolBar(QToolBar* bar, const CommandSink& sink) {
    bar->clear();
    std::vector<QAction*> buttons;
    int image = 0;
    for (std::uint16_t id : ToolbarSlots()) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        const Command* c = FindCommand(id);
        if (!c) continue;
        QAction* a = MakeAction(bar, *c, sink);
        // MakeAction makes some commands checkable; the button starts out as a plain one.
        a->setCheckable(false);
        // The count advances only when a button is made, so separators use up no image.
        a->setIcon(ToolbarIcon(image++));
        // Without this Qt would derive the button's text from the menu label.
        a->setIconText(QString::fromUtf8(c->tooltip ? c->tooltip : c->symbol));
        bar->addAction(a);
        buttons.push_back(a);
    }
    bar->setIconSize(QSize(kToolbarImageWidth, kToolbarImageHeight));
    return buttons;
}

QKeySequence KeySequenceFor(const Accelerator& acc) {
    int key = 0;
    switch (acc.key) {
        case kVkHome:
            key = Qt::Key_Home;
            break;
        case kVkEnd:
            key = Qt::Key_End;
            break;
        case kVkPrior:
            key = Qt::Key_PageUp;
            break;
        case kVkNext:
            key = Qt::Key_PageDown;
            break;
        case kVkUp:
            key = Qt::Key_Up;
            break;
        case kVkDown:
            key = Qt::Key_Down;
            break;
        case kVkInsert:
            key = Qt::Key_Insert;
            break;
        case kVkF1:
            key = Qt::Key_F1;
            break;
        case kVkF6:
            key = Qt::Key_F6;
            break;
        default:
            // Letters map by offset: 'C' is 2 above 'A' and gives Qt::Key_C. Other codes give an
            // empty sequence, and a shortcut with that does not fire.
            if (acc.key >= 'A' && acc.key <= 'Z') {
                key = Qt::Key_A + static_cast<int>(acc.key - 'A');
                break;
            }
            return {};
    }
    Qt::KeyboardModifiers mods;
    if (acc.ctrl) mods |= Qt::ControlModifier;
    if (acc.shift) mods |= Qt::ShiftModifier;
    if (acc.alt) mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

std::vector<QShortcut*> BuildAccelerators(QWidget* window, const CommandSink& sink) {
    std::vector<QShortcut*> out;
    // A key must appear only once across both tables: Qt treats two matching shortcuts of one
    // window as ambiguous and emits activated for neither.
    std::vector<Accelerator> keys(Accelerators().begin(), Accelerators().end());
    keys.insert(keys.end(), Shortcuts().begin(), Shortcuts().end());
    for (const Accelerator& acc : keys) {
        auto* s = new QShortcut(KeySequenceFor(acc), window);
        s->setContext(Qt::WindowShortcut);
        s->setAutoRepeat(true);
        const std::uint16_t id = acc.id;
        QObject::connect(s, &QShortcut::activated, window, [sink, id] {
            if (sink) sink(id);
        });
        out.push_back(s);
    }
    return out;
}

void RefreshActions(const std::vector<QAction*>& actions, const CommandUpdate& update) {
    if (!update) return;
    for (QAction* a : actions) {
        const std::uint16_t id = ActionCommandId(a);
        if (id == 0) continue;
        // The recent-file placeholder stays grey; its list is the main window's.
        if (id == ID_FILE_MRU_FILE1) continue;
        const CommandState s = update(id);
        a->setEnabled(s.enabled);
        // When the command is not checkable, the action keeps its present check setting.
        if (s.checkable) {
            a->setCheckable(true);
            a->setChecked(s.checked);
        }
    }
}

QIcon ToolbarIcon(int index) {
    if (index < 0 || index >= kToolbarButtons) return {};
    return QIcon(QStringLiteral(":/toolbar/%1.png").arg(QLatin1String(kIconNames[index])));
}

}  // namespace quillory::ui
