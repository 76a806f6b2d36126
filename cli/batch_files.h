// Runs over many inputs in one process: the list of files from a file or standard input, each
// result under an output directory, the settings named or none, and a summary per input that
// a job engine can parse. Inputs run side by side on the cores; their messages come out in the
// order of the inputs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_args.h"
#include "cli/batch_run.h"

namespace quillory::cli {

// The settings the options choose (the given store, a named file or none), then the run: the
// many-files driver when its options ask for it, else RunBatch; --piece-safe answers alone.
int RunInvocation(const Invocation& invocation, SettingsStore& settings, const Streams& streams);

// The many-files run itself, with `settings` already chosen.
int RunFiles(const Invocation& invocation, SettingsStore& settings, const Streams& streams);

// Where --output-dir DIR puts the result of `input`: DIR, then the input's path relative to
// `cwd` (an absolute path must lie below it). Nullopt for a path that would leave DIR: one
// with a ".." part, an absolute one outside `cwd`, or one that names `cwd` itself.
std::optional<std::string> PathUnderDir(const std::string& dir, const std::string& input,
                                        const std::string& cwd);

// `bytes` as a JSON string with its quotes. Valid UTF-8 stays as it is, control characters and
// DEL become \uXXXX, and each byte that is not part of valid UTF-8 becomes \uDC80-\uDCFF (the
// byte plus 0xDC00, as Python's "surrogateescape" reads it), so that os.fsencode() gives the
// bytes back.
std::string JsonString(std::string_view bytes);

// The batch options of the operations (and of the target and setting options) that give the
// same bytes on pieces of a text as on the whole, and those that do not, in table order.
struct PieceLists {
    std::vector<std::string> safe;
    std::vector<std::string> unsafe;
};
PieceLists PieceSafeOptions();

// The first option of the command line that keeps it from running on pieces; nullopt when all
// of it may.
std::optional<std::string> FirstPieceUnsafe(const Invocation& invocation);

// The help's paragraph on cutting a text into pieces (UTF-8).
std::string PieceSafeHelpText();

}  // namespace quillory::cli
