// quillory-batch: the document operations from the command line.
#include <clocale>
#include <string>
#include <vector>

#include "cli/batch_run.h"
#include "cli/locale_text.h"
#include "settings/settings_store.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    quillory::cli::InitLocaleEncoding();
    std::vector<std::string> args(argv + 1, argv + argc);
    quillory::CSettingsStore settings;
    return quillory::cli::BatchMain(args, settings);
}
