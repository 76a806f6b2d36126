// What the application does with its bindings at start-up.
#pragma once

#include <string>

#include "core/settings_store.h"
#include "keys/command_names.h"
#include "keys/keycust.h"

namespace quillory {

// Loads the file named by "System"/"Keycust" (as stored; without one, `defaultPath`) into
// `list`, which from then on writes its path to `profile`, and fills `commands` with the
// assignable commands. A missing or unreadable file leaves the list empty; the result says
// whether it loaded, and start-up shows nothing either way.
bool LoadKeyBindingsAtStartup(KeyBindingList& list, CommandNameTable& commands,
                              SettingsStore& profile, const std::string& defaultPath);

}  // namespace quillory
