// The options of a run over many files: where the list of inputs comes from, where each
// result goes, which settings are read, and the per-input summary (cli/batch_files.h runs them).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillory::cli {

struct BatchFiles {
    std::optional<std::string> filesFrom;     // --files-from: "-" is standard input
    bool nullSeparated = false;               // --null: the list is NUL-separated
    std::optional<std::string> outputDir;     // --output-dir
    std::optional<std::string> settingsFile;  // --settings
    bool noSettings = false;                  // --no-settings
    bool summaryJson = false;                 // --summary json
    std::optional<std::string> summaryFile;   // --summary-file
    bool pieceSafe = false;                   // --piece-safe: answer, run nothing

    // Whether the run needs the many-files driver rather than the plain one.
    bool Many() const { return filesFrom || outputDir || summaryJson || summaryFile; }
};

// Takes the option `name` (with `inlineValue` from "--name=VALUE", or the next argument) when it
// is one of the above. True when it was one; `error` is set when its argument was wrong.
bool ParseBatchFilesOption(const std::string& name, const std::optional<std::string>& inlineValue,
                           const std::vector<std::string>& args, std::size_t& i, BatchFiles& files,
                           std::string& error);

// The combinations the options refuse, given the other choices of the command line; empty when
// they go together.
std::string CheckBatchFiles(const BatchFiles& files, bool inPlace, bool output, bool guess);

// The help's lines for these options, in its two-column layout (UTF-8).
std::string BatchFilesHelpText();

}  // namespace quillory::cli
