/*
 * Builds the map from command identifier to handler and state function, and answers every lookup
 * from it. The constructor fills it from the command table: View-routed commands get working
 * handlers, hooked ones of whatever route get an entry without a handler, and the rest stay absent
 * until Add. Dispatch and State both test needsDocument first, so an entry marked that way is not
 * called with a null document. depth_ counts nested dispatches, which holds the after-dispatch
 * callback back until the outermost one ends.
 */
#include "ui/command_registry.h"

#include "core/doc.h"
#include "ui/command_table.h"
#include "ui/view.h"

namespace quillory::ui {

namespace {

// The view's own commands: they act on the view the command came from.
CommandRegistry::Handler ViewOwn(std::uint16_t id) {
    return [id](const CommandContext& c) {
        // The cast gives null for a missing view or another widget type; the command then does
        // nothing, yet Dispatch still reports it as handled.
        if (auto* view = qobject_cast<DocumentView*>(c.view)) view->RunOwnCommand(id);
    };
}

}  // namespace

CommandRegistry::CommandRegistry() {
    for (const Command& c : Commands()) {
        if (c.route != Route::View) continue;
        const std::uint16_t id = c.id;
        switch (c.kind) {
            case CommandKind::Confirmed:
            case CommandKind::Parameter:
            case CommandKind::CountingReplace:
            case CommandKind::Immediate:
            case CommandKind::CharCount:
                Add(
                    id,
                    [id](const CommandContext& ctx) {
                        // Dereferencing doc relies on the needsDocument test in Dispatch, which
                        // Add sets up from NeedsDocument.
                        HandleViewCommand(*ctx.doc, id, ctx.view ? ctx.view : ctx.parent);
                    },
                    [id](const CommandContext& ctx) { return UpdateCommand(ctx, id); });
                break;
            case CommandKind::Own:
                Add(id, ViewOwn(id), [](const CommandContext& ctx) {
                    CommandState s;
                    s.enabled = ctx.view != nullptr;
                    return s;
                });
                break;
            case CommandKind::Hooked:
                break;
        }
    }
    // The hooked commands: disabled, with no handler, until their owner adds them.
    for (const Command& c : Commands()) {
        // No route test here, unlike the first loop: the editor commands are hooked but routed to
        // the main frame.
        if (c.kind != CommandKind::Hooked) continue;
        Entry& e = entries_[c.id];
        e.updater = [](const CommandContext&) {
            CommandState s;
            s.enabled = false;
            return s;
        };
        e.needsDocument = NeedsDocument(c.id);
    }
}

void CommandRegistry::Add(std::uint16_t id, Handler handler, Updater updater) {
    Entry& e = entries_[id];
    e.handler = std::move(handler);
    e.updater = std::move(updater);
    e.needsDocument = NeedsDocument(id);
}

bool CommandRegistry::Handles(std::uint16_t id) const {
    auto it = entries_.find(id);
    return it != entries_.end() && it->second.handler;
}

bool CommandRegistry::Dispatch(std::uint16_t id, const CommandContext& context) const {
    auto it = entries_.find(id);
    bool handled = false;
    if (it != entries_.end() && it->second.handler && (context.doc || !it->second.needsDocument)) {
        // A copy: the handler may replace its own entry.
        const Handler handler = it->second.handler;
        ++depth_;
        handler(context);
        --depth_;
        handled = true;
    }
    // Also runs when no handler was found, so a refused command still refreshes the menus.
    if (depth_ == 0 && afterDispatch_) afterDispatch_();
    return handled;
}

std::optional<CommandState> CommandRegistry::State(std::uint16_t id,
                                                   const CommandContext& context) const {
    auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    // Answered before the updater is called, so updaters of document commands need no null test of
    // their own.
    if (it->second.needsDocument && !context.doc) {
        CommandState s = UpdateCommand(context, id);  // disabled, with its check mark kind
        s.enabled = false;
        return s;
    }
    if (!it->second.updater) return CommandState{};
    return it->second.updater(context);
}

const CommandRegistry& StandardCommands() {
    // Built on first use and const, so Add and SetAfterDispatch cannot be called on it and its
    // dispatches end without a refresh.
    static const CommandRegistry registry;
    return registry;
}

}  // namespace quillory::ui
