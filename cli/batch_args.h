// The batch tool's command line: arguments in order become a list of steps (target and setting
// changes, document operations), checked completely before any file is touched.
#pragma once

#include <map>
#include <optional>

#include <string>
#include <vector>

#include "cli/batch_files_options.h"
#include "convert/codec.h"
#include "convert/guess.h"

namespace quillory {
namespace commands {
struct Command;
}
}  // namespace quillory

namespace quillory::cli {

// The tool's own target and setting options; every document operation is a row of the
// command table.
enum class Action {
    Lines,
    Search,
    Interval,
    Eol,
    JisKana,
    JisDesignation,
    ZeroFill,
    SpaceFill,
    Command,      // runs `command`
    MimeCharset,  // 0 ISO-2022-JP where it fits, 1 UTF-8 always
    JisAsciiEol,  // JIS lines end in ASCII
};

// The --eol word "settings": the terminator the settings file keeps.
inline constexpr int kEolSettings = -1;

// One argument-driven step. Numbers and texts are in the order the option takes them; texts are
// already code page 932 bytes. Line terminators and the JIS choices arrive as their numbers
// (0 CR LF, 1 CR, 2 LF as "System"/"CrLf" stores it, or kEolSettings); a MODE word picks the
// command's row.
struct Step {
    Action action;
    std::string option;  // as typed, for messages
    std::vector<int> numbers;
    std::vector<std::string> texts;
    const commands::Command* command = nullptr;  // Action::Command
    // The texts as UTF-8, for a decoded text, whose table codes they are converted through
    // (empty in a Shift-JIS locale, where the texts are bytes already).
    std::vector<std::string> unicodeTexts = {};
    // Set when a text has a character without a Shift-JIS form: the message for a run that
    // reads its input as bytes, which cannot hold it.
    std::string outsideCp932 = {};
};

struct Invocation {
    std::vector<Step> steps;
    std::vector<std::string> files;  // "-" is standard input
    std::optional<std::string> output;
    bool inPlace = false;
    unsigned threads = 0;  // --threads: 0 for one per core
    // --input-encoding: empty for the raw bytes (sjis); autoInput for "auto".
    std::optional<codes::Encoding> inputEncoding;
    bool autoInput = false;
    // The EUC variant of an EUC-JP input (eucjp-ms, cp51932).
    codes::EucMapping inputEuc = codes::EucMapping::Plain;
    bool inputBytes = false;   // --input-encoding sjis: bytes, whatever the guess
    bool outputBytes = false;  // --output-encoding sjis: Shift-JIS, whatever the input
    // No --input-encoding and no code conversion: the input's encoding is guessed, and the
    // output written in it (set by RunBatch, not by an option).
    bool guessedDefault = false;
    // Each input's reading by the default (batch_defaults.h), by its name ("-" for standard
    // input); nullopt for one that is guessed once read.
    std::map<std::string, std::optional<codes::EncodingGuess>> readings;
    // --output-encoding: empty for the raw bytes (sjis).
    std::optional<codes::OutputForm> outputEncoding;
    bool allowCut = false;  // --allow-cut: NUL bytes and bytes after an early 0x1A are cut
    bool guess = false;     // --guess: print each input's encoding and nothing else
    BatchFiles batchFiles;  // --files-from, --output-dir, --settings, --summary...
    bool check = false;     // --check: everything but the writing
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Invocation invocation;
    std::string error;  // one line, UTF-8, without the program name; empty when parsing succeeded
    bool ok() const { return error.empty(); }
};

// `args` excludes the program name.
ParseResult ParseArguments(const std::vector<std::string>& args);

// The --help text (UTF-8): every option, the operations grouped like the menus (in menu order,
// from the command table), each with the menu caption beside it.
std::string HelpText();

}  // namespace quillory::cli
