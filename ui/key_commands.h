// The key customization command, supplied to the command dispatch at start-up.
#pragma once

#include "keys/command_names.h"
#include "keys/keycust.h"

namespace quillory {

// From now on the key customization command opens the dialog on `bindings` over the window the
// command came from; that window's menu bar receives the key texts. Both objects must outlive
// the registration (UnregisterKeyCustomizeCommand ends it).
void RegisterKeyCustomizeCommand(KeyBindingList& bindings, const CommandNameTable& commands);
void UnregisterKeyCustomizeCommand();

}  // namespace quillory
