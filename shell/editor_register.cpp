// Kept apart from the launcher so that using it does not pull in the whole command table.
#include "shell/editor.h"
#include "ui/command_registry.h"
#include "ui/command_table.h"

namespace quillory {

void RegisterEditorCommands(ui::CommandRegistry& commands, SettingsStore& profile) {
    commands.Add(ui::ID_OPTIONS_EDITOR,
                 [&profile](const ui::CommandContext& c) { OnOptionsEditor(c.parent, profile); });
    commands.Add(ui::ID_OPTIONS_RUN_EDITOR, [&profile](const ui::CommandContext& c) {
        OnOptionsRunEditor(c.parent, profile, c.doc);
    });
}

}  // namespace quillory
