// quillory-batch: the document operations from the command line.
#include <unistd.h>

#include <clocale>
#include <new>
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
        quillory::PlainSettings settings;  // no Qt: the tool starts like a C program
        return quillory::cli::BatchMain(args, settings);
    } catch (const std::bad_alloc&) {
        // Each document's run reports its own; this is memory running out around them.
        static const char kMessage[] = "quillory-batch: out of memory\n";
        (void)!::write(2, kMessage, sizeof kMessage - 1);
        return quillory::cli::kExitFileError;
    }
}
