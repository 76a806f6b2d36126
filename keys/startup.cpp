/*
 * Attaches the settings store before loading, so a successful load can record its path there, and
 * fills the command table whether or not the load succeeds.
 */
#include "keys/startup.h"

namespace quillory {

bool LoadKeyBindingsAtStartup(KeyBindingList& list, CommandNameTable& commands,
                              SettingsStore& profile, const std::string& defaultPath) {
    list.SetProfile(&profile);
    const std::string path = profile.ReadString(kKeycustSection, kKeycustEntry, defaultPath);
    const bool loaded = list.Load(path);
    commands.AppendStandardCommands();
    return loaded;
}

}  // namespace quillory
