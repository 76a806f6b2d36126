// Runs a parsed command line on the document: load, the steps in order, save.
#pragma once

#include <string>
#include <vector>

#include "cli/batch_args.h"
#include "cli/messages.h"
#include "core/outcome.h"
#include "core/settings_store.h"

namespace quillory::cli {

// 3: everything ran and was written, but some characters could not be converted.
enum ExitStatus { kExitOk = 0, kExitFileError = 1, kExitUsage = 2, kExitUnconvertible = 3 };

// What a run found unconvertible in one input, for a summary: every report's count, and the
// place the first report names.
struct RunRecord {
    long long unconvertible = 0;
    std::size_t line = 0;  // 1-based; 0 when nothing was unconvertible
    std::size_t column = 0;
    void Add(const codes::UnconvertibleInText& u) {
        if (u.count == 0) return;
        if (unconvertible == 0) {
            const ShownPlace at = PlaceShown(u);
            line = at.line, column = at.column;
        }
        unconvertible += static_cast<long long>(u.count);
    }
};

struct Streams {
    int in = 0;
    int out = 1;
    int err = 2;
    RunRecord* record = nullptr;  // filled when given
};

// `settings` is the user's store; it is only read. A run streams when its steps allow it
// (cli/stream.h), else it takes the whole document.
int RunBatch(const Invocation& invocation, SettingsStore& settings, const Streams& streams = {});
// The whole-document run alone: load, every step on the document, save.
int RunWholeDocument(const Invocation& invocation, SettingsStore& settings,
                     const Streams& streams = {});

// The whole tool: parse `args` (without the program name), show help, version or a usage
// error, or run. Messages go to `streams.err` in the locale's encoding.
int BatchMain(const std::vector<std::string>& args, SettingsStore& settings,
              const Streams& streams = {});

}  // namespace quillory::cli
