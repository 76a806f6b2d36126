// The streamed batch run: the text is read, converted and written block by block of whole
// lines, in constant memory and on all cores, for every run whose result is provably the same
// as the whole document's. The choice is made once, from the parsed steps, before any byte is
// read; every other run takes the document.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_args.h"
#include "commands/command_table.h"
#include "convert/codec.h"
#include "convert/codes.h"
#include "convert/guess.h"
#include "core/kernel.h"
#include "core/parameters.h"
#include "core/settings_store.h"
#include "format/format.h"

namespace quillory::cli {

struct Streams;

// Which lines an operation takes, by the document's target test, for lines numbered from the
// start of the text as it stands before the operation.
struct StreamTargets {
    bool allLines = true;  // the range is every line (as after loading or "select all")
    long long first = 0;   // the 0-based range when not every line
    long long last = -1;
    std::string search;
    int interval = 1;
    bool exclusive = false;

    // Whether the test needs the line's number (otherwise its bytes alone decide).
    bool UsesIndex() const { return !allLines || interval > 1; }
    bool Test(unsigned long long index, std::string_view line) const;
    // The same with the search already answered: whether the line holds the search text.
    bool TestFound(unsigned long long index, bool holds) const;
};

// One command of the run, its kernel with everything it reads fixed when the run is planned.
struct StreamOp {
    const commands::Command* command = nullptr;
    const core::Kernel* kernel = nullptr;  // the command's
    core::Parameters parameters;
    core::KernelSettings settings;  // as the steps before it left them
    StreamTargets targets;
    // State runs on from the lines before: the kernel's own, or the line number the target
    // test or a report needs.
    bool carries = false;
};

struct StreamPlan {
    std::vector<StreamOp> ops;
    std::string terminator;  // written after every line
    // No --eol step: each input's own first line break decides, `terminator` only for an input
    // without one.
    bool followInput = true;
    // Input with NUL bytes or bytes after an early 0x1A is read cut (--allow-cut) rather than
    // refused.
    bool allowCut = false;
    // The edges (stream_codec.h): the input decoded before the operations (UTF-8 or EUC-JP,
    // with table codes), the result encoded after them.
    std::optional<codes::Encoding> decode;
    std::optional<codes::OutputForm> encode;
    // The default: each input read as `readings` says (by its name, "-" for standard input;
    // see batch_defaults.h) and, when decoded, written back in its own encoding unless
    // `encode` is set or `outputBytes` (--output-encoding sjis) says Shift-JIS.
    bool guessEach = false;
    bool outputBytes = false;
    std::map<std::string, std::optional<codes::EncodingGuess>> readings;
    // Whether the first block loses a UTF-8 byte order mark (not for --utf8-to-sjis, which
    // converts it as a character).
    bool skipBom = true;
    std::optional<codes::OutputForm> edgeEncode;  // RunBatch's scratch for the edge-only runs
};

// The streamed form of `steps` with the settings as the run starts, or nullopt when some step
// needs the whole document: a line range used after an operation that moved it (the range's
// end then depends on lines not yet read).
std::optional<StreamPlan> PlanStream(const std::vector<Step>& steps, SettingsStore& settings);

struct StreamTuning {
    unsigned threads = 0;        // 0: one per core; 1: everything on the calling thread
    std::size_t blockBytes = 0;  // 0: the default (about 1 MiB); lines are never cut
    std::size_t readBytes = 0;   // 0: a block at a time; at most this much per read call
};

// Runs the plan over the invocation's files as RunBatch would and returns the exit status.
// A read error ends the run with status 1 and nothing committed: -o and --in-place write a
// temporary file that only a complete run puts in place; bytes already written to standard
// output stay written.
int RunStreamed(const StreamPlan& plan, const Invocation& invocation, const Streams& streams,
                const StreamTuning& tuning = {});

// Whether a step gives the same bytes on a text cut at line ends, run piece by piece and put
// back together, as on the whole: it carries nothing from line to line and reads no line's
// number. (Each piece still takes its own first line break for its line end: pass --eol.)
bool PieceSafe(const Step& step);

// The help's paragraph on which runs stream.
std::string StreamHelpText();

}  // namespace quillory::cli
