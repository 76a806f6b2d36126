// How a command reaches the document: the view's handlers for the commands of the table
// (confirmation, dialogs, the operation, the replace reports, the repaint of every view), the
// update handlers, and the hooks through which other parts supply the commands they own.
#pragma once

#include <cstdint>
#include <functional>

class QWidget;

namespace quillory {
class Document;
}

namespace quillory::ui {

struct CommandState {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
};

// Where a command is sent from, as the routing sees it.
struct CommandContext {
    Document* doc = nullptr;    // the active view's document; null while no document window
    QWidget* view = nullptr;    // the active view, when there is one
    QWidget* parent = nullptr;  // dialogs and messages centre over this window's top level
};

// Commands handled by other parts (print, print preview, printer setup, print format, the
// editor commands, key customization) register here at start-up. A hooked command without a
// handler is disabled, as a command nobody handles is.
using CommandHandler = std::function<void(const CommandContext& context)>;
using CommandUpdater = std::function<CommandState(const CommandContext& context)>;
void RegisterCommandHandler(std::uint16_t id, CommandHandler handler, CommandUpdater updater = {});
void UnregisterCommandHandler(std::uint16_t id);
bool HasCommandHandler(std::uint16_t id);

// The view's part of the routing: runs a document command of the table (or a registered view
// hook) and returns true; returns false for every command the view leaves to the next target
// (including its own scrolling and copy commands, which the view handles itself).
bool HandleViewCommand(Document& doc, std::uint16_t id, QWidget* parent);

// Runs the handler registered for `id`: true when there is one. The view runs its own hooks
// through HandleViewCommand; the main window passes on only those of other commands (editor,
// printer setup), since a view's command has no target while no document window is open.
bool HandleHookedCommand(std::uint16_t id, const CommandContext& context);

// The update handlers: undo enabled exactly while the document has a snapshot, the exclusive item
// checked exactly while the target is exclusive, view and document commands disabled without a
// document. Bars and window lists are the main window's own business.
CommandState UpdateCommand(const CommandContext& context, std::uint16_t id);

// True for the commands the view handles.
bool IsViewCommand(std::uint16_t id);

// True for commands that only exist while a document window is open.
bool NeedsDocument(std::uint16_t id);

inline constexpr const char kMsgReplaced[] = "%d個の置換を行いました";
inline constexpr const char kMsgNotFound[] = "文字列が見つかりません";

}  // namespace quillory::ui
