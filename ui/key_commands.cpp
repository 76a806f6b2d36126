/*
 * Registers a handler that builds a fresh key dialog for each run, on the caller's own bindings
 * and command table.
 */
#include "ui/key_commands.h"

#include <QWidget>

#include "ui/command_registry.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/key_customize_dlg.h"

namespace quillory {

void RegisterKeyCustomizeCommand(ui::CommandRegistry& registry, KeyBindingList& bindings,
                                 const CommandNameTable& commands) {
    registry.Add(ui::ID_OPTIONS_KEY_CUSTOMIZE,
                 [&bindings, &commands](const ui::CommandContext& context) {
                     // The dialog needs the top-level window, not the child that issued the
                     // command; without a parent it gets null for both roles.
                     QWidget* main = context.parent ? context.parent->window() : nullptr;
                     KeyCustomizeDialog dlg(bindings, commands, main, main);
                     ui::RunDialog(dlg);  // the result does not matter
                 });
}

}  // namespace quillory
