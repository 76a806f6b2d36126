// quillory-batch: the document operations from the command line.
#include <unistd.h>

#include <clocale>
#include <new>
#include <string>
#include <vector>

#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "settings/settings_store.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    quillory::cli::InitLocaleEncoding();
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        // Without HOME or XDG_CONFIG_HOME (a job engine's worker) there is no user whose
        // settings to read: the built-in defaults, not a path made from an empty variable.
        const std::string path = quillory::IniSettings::DefaultFilePath();
        quillory::MemorySettings none;
        quillory::IniSettings user(path);
        quillory::SettingsStore& settings =
            path.empty() ? static_cast<quillory::SettingsStore&>(none) : user;
        return quillory::cli::BatchMain(args, settings);
    } catch (const std::bad_alloc&) {
        // Each document's run reports its own; this is memory running out around them.
        static const char kMessage[] = "quillory-batch: out of memory\n";
        (void)!::write(2, kMessage, sizeof kMessage - 1);
        return quillory::cli::kExitFileError;
    }
}
