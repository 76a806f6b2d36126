// The key customization command, added to the main window's command registry.
#pragma once

#include "keys/command_names.h"
#include "keys/keycust.h"

namespace quillory::ui {
class CommandRegistry;
}

namespace quillory {

// In `registry` the key customization command opens the dialog on `bindings` over the window
// the command came from; that window's menu bar receives the key texts. Both objects must
// outlive the registry.
void RegisterKeyCustomizeCommand(ui::CommandRegistry& registry, KeyBindingList& bindings,
                                 const CommandNameTable& commands);

}  // namespace quillory
