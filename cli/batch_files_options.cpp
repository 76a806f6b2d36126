/*
 * Turns the command-line options of a many-files run into a BatchFiles, tests how they combine,
 * and supplies their help lines. Each option is parsed alone, in whatever order it comes, so
 * conflicts between options are left to a separate check that needs the finished BatchFiles and
 * the other choices of the command line. Errors travel as text: the parser fills a string passed
 * in, the check returns one, and empty means nothing was wrong.
 */
#include "cli/batch_files_options.h"

namespace quillory::cli {

namespace {

// The option's one argument, from "--name=VALUE" or the next argument.
bool TakeValue(const std::string& name, const char* metavar,
               const std::optional<std::string>& inlineValue, const std::vector<std::string>& args,
               std::size_t& i, std::string& value, std::string& error) {
    if (inlineValue) {
        value = *inlineValue;
    } else if (i + 1 < args.size()) {
        // Leaves `i` on the value taken, not past it: with "--output-dir" at 0 and "out" at 1, `i`
        // ends as 1. The next argument is taken whatever it looks like, so "--files-from --null"
        // reads a list named "--null".
        value = args[++i];
    } else {
        error = name + ": missing argument " + metavar;
        return false;
    }
    // Catches both "--output-dir=" and a separate empty argument, so a field that is set never
    // holds an empty name.
    if (value.empty()) {
        error = name + ": the " + metavar + " name is empty";
        return false;
    }
    return true;
}

}  // namespace

// The result only says whether the name was recognised: a known option with a bad argument still
// gives true, so `error` must be looked at too.
bool ParseBatchFilesOption(const std::string& name, const std::optional<std::string>& inlineValue,
                           const std::vector<std::string>& args, std::size_t& i, BatchFiles& files,
                           std::string& error) {
    // Repeating a flag is harmless, unlike the options that take a name.
    auto flag = [&](bool& field) {
        if (inlineValue)
            error = name + " takes no argument";
        else
            field = true;
        return true;
    };
    // The value is taken before the test for a repeat, so `i` has moved past the option even then;
    // the first value stays in the field.
    auto once = [&](std::optional<std::string>& field, const char* metavar) {
        std::string value;
        if (!TakeValue(name, metavar, inlineValue, args, i, value, error)) return true;
        if (field)
            error = name + " is given twice";
        else
            field = std::move(value);
        return true;
    };
    if (name == "--files-from") return once(files.filesFrom, "FILE");
    if (name == "--null" || name == "-0") return flag(files.nullSeparated);
    if (name == "--output-dir") return once(files.outputDir, "DIR");
    if (name == "--settings") return once(files.settingsFile, "FILE");
    if (name == "--no-settings") return flag(files.noSettings);
    if (name == "--summary-file") {
        // Set here so that --summary-file works without --summary json beside it.
        files.summaryJson = true;  // the one format there is
        return once(files.summaryFile, "FILE");
    }
    if (name == "--piece-safe") return flag(files.pieceSafe);
    if (name == "--summary") {
        std::string value;
        if (!TakeValue(name, "FORMAT", inlineValue, args, i, value, error)) return true;
        if (value != "json")
            error = name + ": '" + value + "' is not one of json";
        else
            files.summaryJson = true;
        return true;
    }
    return false;
}

// Tests run in order and the first conflict found is the one reported.
std::string CheckBatchFiles(const BatchFiles& files, bool inPlace, bool output, bool guess) {
    if (files.nullSeparated && !files.filesFrom) return "--null needs --files-from";
    if (files.settingsFile && files.noSettings)
        return "--settings and --no-settings cannot be combined";
    if (files.outputDir && inPlace) return "--output-dir and --in-place cannot be combined";
    if (files.outputDir && output) return "--output-dir and -o cannot be combined";
    if (guess && (files.outputDir || files.summaryJson || files.summaryFile))
        return "--guess prints its answers and takes no --output-dir or --summary";
    // The summary goes to standard output: the results must not.
    if (files.summaryJson && !files.summaryFile && !inPlace && !output && !files.outputDir)
        return "--summary json writes to standard output: give -o, --in-place or --output-dir, "
               "or --summary-file";
    return {};
}

std::string BatchFilesHelpText() {
    std::string h;
    auto line = [&h](std::string l, const char* right) {
        l = "  " + l;
        // Pads the left part to 40 bytes: "--files-from FILE" is 19 with its indent and gets 21
        // spaces. An empty left part becomes 40 spaces, which lines up a continued description.
        if (l.size() + 2 <= 40)
            l.append(40 - l.size(), ' ');
        else
            l += "  ";
        h += l + right + "\n";
    };
    line("--files-from FILE", "read the FILEs from FILE, one a line (- for standard input);");
    line("", "several FILEs run side by side, --threads N of them (default 6)");
    line("-0, --null", "the --files-from list is NUL-separated (find -print0)");
    line("--output-dir DIR", "write each FILE's result to DIR under its path relative");
    line("", "to the current directory (subdirectories made as needed)");
    line("--settings FILE", "read the settings from FILE only");
    line("--no-settings", "read no settings: the built-in defaults");
    line("--summary FORMAT", "after the run, write per input its status, message and sizes");
    line("", "as one json document to standard output");
    line("--summary-file FILE", "write the json summary to FILE instead");
    line("--piece-safe", "say whether the operations given give the same bytes on");
    line("", "pieces of a text cut at line ends; exit 0 if so, 1 if not");
    return h;
}

}  // namespace quillory::cli
