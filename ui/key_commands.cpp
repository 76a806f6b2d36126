#include "ui/key_commands.h"

#include <QWidget>

#include "ui/command_dispatch.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"
#include "ui/key_customize_dlg.h"

namespace quillory {

void RegisterKeyCustomizeCommand(KeyBindingList& bindings, const CommandNameTable& commands) {
    ui::RegisterCommandHandler(
        ui::ID_OPTIONS_KEY_CUSTOMIZE, [&bindings, &commands](const ui::CommandContext& context) {
            QWidget* main = context.parent ? context.parent->window() : nullptr;
            KeyCustomizeDialog dlg(bindings, commands, main, main);
            ui::RunDialog(dlg);  // the result does not matter
        });
}

void UnregisterKeyCustomizeCommand() {
    ui::UnregisterCommandHandler(ui::ID_OPTIONS_KEY_CUSTOMIZE);
}

}  // namespace quillory
