// How a command reaches the document: the view's handlers for the commands of the table
// (confirmation, dialogs, the operation, the replace reports, the repaint of every view) and
// the update handlers. The commands other parts own are added to a CommandRegistry.
#pragma once

#include <cstdint>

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

// The view's part of the routing: runs a document command of the table and returns true;
// returns false for every command the view leaves to the next target (its own scrolling and
// copy commands, which the view handles itself, and the hooked ones, which the registry holds).
bool HandleViewCommand(Document& doc, std::uint16_t id, QWidget* parent);

// The update handlers: undo enabled exactly while the document has a snapshot, the exclusive item
// checked exactly while the target is exclusive, view and document commands disabled without a
// document, a hooked command disabled (its registry entry says otherwise once it is added).
// Bars and window lists are the main window's own business.
CommandState UpdateCommand(const CommandContext& context, std::uint16_t id);

// True for the commands the view handles.
bool IsViewCommand(std::uint16_t id);

// True for commands that only exist while a document window is open.
bool NeedsDocument(std::uint16_t id);

inline constexpr const char kMsgReplaced[] = "%d個の置換を行いました";
inline constexpr const char kMsgNotFound[] = "文字列が見つかりません";

}  // namespace quillory::ui
