// The window's dispatch, the one registry of command handlers: identifier -> handler and
// state, one lookup per command. It starts with what the ui owns (the table's document
// commands, the view's own scrolling, copy and pane commands); the main window adds its own,
// the application's and those other parts own (print, editor, key customization), which stay
// disabled until added. Every dispatch ends with one refresh of the menu and toolbar states.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "ui/command_dispatch.h"

namespace quillory::ui {

class CommandRegistry {
  public:
    using Handler = std::function<void(const CommandContext& context)>;
    using Updater = std::function<CommandState(const CommandContext& context)>;

    CommandRegistry();

    // Replaces any entry for `id`. An empty `updater` leaves the item enabled.
    void Add(std::uint16_t id, Handler handler, Updater updater = {});
    // True when a handler is registered for `id`.
    bool Handles(std::uint16_t id) const;
    // Runs `id` for `context`, then the refresh; false when nothing here handles it (also for
    // a view or document command while no document window is open).
    bool Dispatch(std::uint16_t id, const CommandContext& context) const;
    // The item's state; nullopt when nothing here handles `id`.
    std::optional<CommandState> State(std::uint16_t id, const CommandContext& context) const;
    // Run after every dispatch (the main window refreshes its menus and toolbar there); a
    // dispatch from within a handler leaves it to the outermost one.
    void SetAfterDispatch(std::function<void()> after) { afterDispatch_ = std::move(after); }
    // True while a handler runs: a change it makes is refreshed once, when it returns.
    bool Dispatching() const { return depth_ > 0; }

  private:
    struct Entry {
        Handler handler;
        Updater updater;
        bool needsDocument = false;
    };
    std::unordered_map<std::uint16_t, Entry> entries_;
    std::function<void()> afterDispatch_;
    mutable int depth_ = 0;
};

// The registry of the ui's own commands alone, for a view that sits in no main window (its
// hooked commands are disabled).
const CommandRegistry& StandardCommands();

}  // namespace quillory::ui
