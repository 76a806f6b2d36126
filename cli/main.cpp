// quillory-batch: the document operations from the command line.
#include <unistd.h>

#include <clocale>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "settings/plain_settings.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    quillory::cli::InitLocaleEncoding();
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        // Without HOME or XDG_CONFIG_HOME (a job engine's worker) there is no user whose
        // settings to read: the built-in defaults, not a path made from an empty variable.
        // The store is plain C++: the tool loads no Qt library and starts like a C program.
        const std::string path = quillory::PlainSettings::DefaultFilePath();
        quillory::MemorySettings none;
        std::optional<quillory::PlainSettings> user;
        if (!path.empty()) user.emplace(path);
        quillory::SettingsStore& settings =
            user ? static_cast<quillory::SettingsStore&>(*user) : none;
        return quillory::cli::BatchMain(args, settings);
    } catch (const std::bad_alloc&) {
        // Each document's run reports its own; this is memory running out around them.
        static const char kMessage[] = "quillory-batch: out of memory\n";
        (void)!::write(2, kMessage, sizeof kMessage - 1);
        return quillory::cli::kExitFileError;
    }
}
