/*
 * Turns the command line's words into an Invocation and builds the --help text from the same
 * option tables. ParseArguments walks the words once: file names and the input and output switches
 * are stored directly, while other options are looked up by FindOption, have their values checked
 * by ParseArgument and are appended as a Step, so steps keep the typed order. The letters in
 * `kinds` decide both how many words such an option takes and how they are checked. ParseNumber,
 * ParseText and ParseArgument return a message that is empty on success, and parsing stops at the
 * first failure. Combinations of switches are checked after the walk.
 */
#include "cli/batch_args.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <type_traits>

#include "cli/locale_text.h"
#include "commands/command_table.h"
#include "convert/cp932.h"

namespace quillory::cli {

namespace {

// The tool's own options; their help line takes the caption of the command named by `id`.
// Argument kinds as in the command table, plus e line terminator, c MIME charset, k kana method
// 0-2, d kanji designation 0-3.
struct OwnOption {
    const char* name;
    Action action;
    // One letter per argument, in order, so the length is also the argument count: "ii" takes two
    // integers, "" takes nothing.
    const char* kinds;
    // One blank-separated word per letter of `kinds`, in the same order, because Metavar picks the
    // n-th word for a missing argument. Use "" and not null when there is none: HelpText
    // dereferences the pointer.
    const char* metavars;
    // Must be an id that FindCommand knows, since HelpText reads the caption from the result
    // without a null test.
    std::uint16_t id;
    const char* note;
};

using namespace commands;

constexpr OwnOption kTargetOptions[] = {
    {"--lines", Action::Lines, "ii", "START END", ID_EDIT_TARGET_LINES,
     "line range, 1-based (swapped when START > END)"},
    {"--search", Action::Search, "T", "TEXT", ID_EDIT_TARGET_LINES, "lines that contain TEXT"},
    {"--interval", Action::Interval, "p", "N", ID_EDIT_TARGET_LINES,
     "every N-th line, counted from line 1 (1 to 32767)"},
};

// Settings the windowed program keeps in its settings dialog.
constexpr OwnOption kSettingOptions[] = {
    {"--eol", Action::Eol, "e", "crlf|cr|lf|settings", ID_OPTIONS_SETTINGS,
     "line terminator written after every line (default: the input's own; settings: the stored "
     "one)"},
    {"--jis-kana", Action::JisKana, "k", "0|1|2", ID_OPTIONS_SETTINGS,
     "half-width kana in JIS: 0 SO/SI, 1 ESC ( I, 2 eight-bit"},
    {"--jis-designation", Action::JisDesignation, "d", "0|1|2|3", ID_OPTIONS_SETTINGS,
     "kanji: 0 ESC$@, 1 ESC$B, 2 ESC&@ESC$B, 3 ESC$(D"},
    {"--zero-fill", Action::ZeroFill, "", "", ID_FORMAT_SERIAL_NUMBERS,
     "serial numbers padded with zeros"},
    {"--space-fill", Action::SpaceFill, "", "", ID_FORMAT_SERIAL_NUMBERS,
     "serial numbers padded with spaces (the default)"},
    {"--jis-ascii-eol", Action::JisAsciiEol, "", "", ID_OPTIONS_SETTINGS,
     "JIS lines end in ASCII (RFC 1468), also the iso-2022-jp output"},
    {"--mime-charset", Action::MimeCharset, "c", "auto|utf-8", ID_CONVERT_SJIS_TO_MIME,
     "auto: ISO-2022-JP where it fits, else UTF-8"},
};

// An option as the parser and the help see it: one of the tool's own, or a command's.
struct OptionSpec {
    const char* name;
    Action action;
    const char* kinds;
    const char* metavars;
    const char* note;
    const Command* command;  // Action::Command
};

OptionSpec OptionOf(const OwnOption& o) {
    return {o.name, o.action, o.kinds, o.metavars, o.note, nullptr};
}

// Keeps the address of `c`, which ends up in Step::command, so `c` has to be a row that outlives
// the parse result and not a temporary copy.
OptionSpec OptionOf(const Command& c) {
    return {c.batch.name, Action::Command, c.batch.kinds, c.batch.metavars, c.batch.note, &c};
}

// The tool's own tables are searched before the command table, so a command row with the same
// option name would be hidden by them. The match is on the whole name; abbreviations are not
// expanded here.
std::optional<OptionSpec> FindOption(std::string_view name) {
    for (const auto& o : kTargetOptions)
        if (name == o.name) return OptionOf(o);
    for (const auto& o : kSettingOptions)
        if (name == o.name) return OptionOf(o);
    if (const Command* c = FindBatchOption(name)) return OptionOf(*c);
    return std::nullopt;
}

struct Choice {
    const char* word;
    int value;
};
// The numbers are those documented for Step in the header. kEolSettings is -1, so it cannot be
// mistaken for one of the three real terminators.
constexpr Choice kEols[] = {{"crlf", 0}, {"cr", 1}, {"lf", 2}, {"settings", kEolSettings}};
constexpr Choice kMimeCharsets[] = {{"auto", 0}, {"utf-8", 1}};

// The comparison is exact, including case, and `value` is left untouched when no word matches. N
// is deduced from the array, so a table can grow without a change here.
template <std::size_t N>
bool ParseChoice(const std::string& arg, const Choice (&choices)[N], int& value) {
    for (const auto& c : choices)
        if (arg == c.word) {
            value = c.value;
            return true;
        }
    return false;
}

// Serves both a Choice array and a range of strings such as the one BatchChoices gives; kEols
// becomes "crlf, cr, lf, settings".
template <class Words>
std::string ChoiceList(const Words& words) {
    std::string s;
    for (const auto& w : words) {
        if (!s.empty()) s += ", ";
        // `w` is a const reference, so its type must be decayed before it can equal Choice. The
        // branch must be `if constexpr` because `w.word` would not compile for a string element.
        if constexpr (std::is_same_v<std::decay_t<decltype(w)>, Choice>)
            s += w.word;
        else
            s += w;
    }
    return s;
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

// A decimal integer with an optional sign, within [lo, hi].
std::string ParseNumber(const std::string& option, const std::string& arg, long long lo,
                        long long hi, int& value) {
    // The sign is taken off by hand because from_chars does not accept a leading '+'. Only one is
    // removed, so "--5" still has a '-' among its digits and is rejected, as is a lone "+".
    std::string_view digits = arg;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return option + ": " + Quoted(arg) + " is not a whole number";
    // On overflow from_chars leaves `n` at 0, which can lie inside [lo, hi], so `ec` has to be
    // tested as well as the range. Example with the range 1 to 32767: "-5" leaves the digits "5",
    // `n` becomes 5 and then -5, and the result is the message "-5 is out of range (1 to 32767)".
    long long n = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (negative) n = -n;
    if (ec == std::errc::result_out_of_range || n < lo || n > hi)
        return option + ": " + arg + " is out of range (" + std::to_string(lo) + " to " +
               std::to_string(hi) + ")";
    // The cast loses nothing as long as callers pass bounds that fit an int. On the error paths
    // above `value` keeps what it held.
    value = static_cast<int>(n);
    return {};
}

// Names a character for a message, as in 'é' (U+00E9). Codes are padded to at least four hex
// digits, and longer ones such as U+1F600 are printed in full. U+FFFD, the replacement character,
// is given by its code alone.
std::string Describe(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    if (c == U'\uFFFD') return code;
    std::string s = "'";
    cp932::AppendUtf8(s, c);
    return s + "' (" + code + ")";
}

// Checks a TEXT argument and gives its Shift-JIS bytes. In a Shift-JIS locale the argument's own
// bytes are used and step.unicodeTexts stays empty; in other locales the text goes through UTF-8,
// which is kept beside the bytes. A character without a Shift-JIS form is no error here: only a
// message is stored in the step, for the first such character of the first such text.
std::string ParseText(const std::string& option, const std::string& arg, std::string& bytes,
                      Step& step) {
    if (LocaleIsShiftJis()) {
        if (!IsShiftJisText(arg))
            return option + ": " + Quoted(arg) + " is not valid text in the locale's encoding";
        bytes = arg;
        return {};
    }
    auto utf8 = LocaleToUtf8(arg);
    if (!utf8) return option + ": " + Quoted(arg) + " is not valid text in the locale's encoding";
    auto enc = cp932::FromUtf8(*utf8);
    // A character without a form can still be searched for and written in a decoded text
    // (through its table code); a text read as bytes cannot hold it (see Step).
    if (!enc.unencodable.empty() && step.outsideCp932.empty())
        step.outsideCp932 = option + ": the character " + Describe(enc.unencodable.front()) +
                            " has no Shift-JIS form";
    // Runs before ParseArgument appends the bytes to step.texts, so the resize brings both lists
    // to the same length and the UTF-8 form gets the index its bytes are about to get.
    step.unicodeTexts.resize(step.texts.size());
    step.unicodeTexts.push_back(*utf8);
    bytes = std::move(enc.bytes);
    return {};
}

// Checks one argument according to its kind letter and stores it in the step. Text goes to
// step.texts, a MODE word replaces step.command, and the other kinds leave a number in `value`
// that is appended at the end. A letter added to the option tables needs a case here, because
// without one the initial 0 would be appended.
std::string ParseArgument(const std::string& option, char kind, const std::string& arg,
                          Step& step) {
    int value = 0;
    std::string err;
    switch (kind) {
        case 'T': {
            std::string bytes;
            err = ParseText(option, arg, bytes, step);
            if (err.empty()) step.texts.push_back(std::move(bytes));
            return err;
        }
        case 'i':
            // The full int range is accepted, so "--lines -5 3" passes this check; neither the
            // lower bound of 1 nor the order of START and END is examined here.
            err = ParseNumber(option, arg, INT32_MIN, INT32_MAX, value);
            break;
        case 'p':
            err = ParseNumber(option, arg, 1, 32767, value);
            break;
        case 'k':
            err = ParseNumber(option, arg, 0, 2, value);
            break;
        case 'd':
            err = ParseNumber(option, arg, 0, 3, value);
            break;
        // step.option must already hold the option name, since the row is found by name and word
        // together. The command that FindOption put in the step is only a placeholder until this
        // replaces it.
        case 'm':
            // The word picks the row of the command table; it adds no number.
            if (const Command* c = FindBatchOption(step.option, arg)) {
                step.command = c;
                return {};
            }
            return option + ": " + Quoted(arg) + " is not one of " +
                   ChoiceList(BatchChoices(step.option));
        case 'e':
            if (!ParseChoice(arg, kEols, value))
                err = option + ": " + Quoted(arg) + " is not one of " + ChoiceList(kEols);
            break;
        case 'c':
            if (!ParseChoice(arg, kMimeCharsets, value))
                err = option + ": " + Quoted(arg) + " is not one of " + ChoiceList(kMimeCharsets);
            break;
    }
    if (err.empty()) step.numbers.push_back(value);
    return err;
}

// The word of the n-th argument in the help's metavars ("POS TEXT" -> "TEXT" for n = 1).
std::string Metavar(const OptionSpec& o, std::size_t n) {
    // Drops `n` leading words and returns the next one. With fewer words than asked for, the last
    // one is returned, so a message still has something to show.
    std::string_view m = o.metavars;
    for (std::size_t i = 0; i < n; ++i) {
        auto sp = m.find(' ');
        if (sp == std::string_view::npos) return std::string(m);
        m.remove_prefix(sp + 1);
    }
    return std::string(m.substr(0, m.find(' ')));
}

}  // namespace

// Makes a single pass in which `i` also moves over the values an option consumes, so a value is
// not looked at again as an option or a file. On failure r.error is set and the result returned at
// once, with the invocation only partly filled; callers must test ok() before using it.
ParseResult ParseArguments(const std::vector<std::string>& args) {
    ParseResult r;
    Invocation& inv = r.invocation;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" stands for standard input and an empty word counts as a file name, so neither
        // reaches the option code. After "--" every word is a file, even one that starts with a
        // dash.
        if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
            inv.files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = a;
        std::optional<std::string> inlineValue;
        // Only long options take "=value"; "-o=x" keeps its full spelling and ends as an unknown
        // option. The split is at the first '=', so "--search=a=b" searches for "a=b".
        if (a.rfind("--", 0) == 0) {
            if (auto eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                inlineValue = a.substr(eq + 1);
            }
        }
        // Rejects "=value" on a switch, setting r.error itself so that the caller only has to
        // return `r`.
        auto noValue = [&]() -> bool {
            if (!inlineValue) return true;
            r.error = name + " takes no argument";
            return false;
        };
        // Ends parsing at once: later words are not examined and the checks on combinations below
        // are skipped. An error in an earlier word still comes first. --version works the same
        // way.
        if (name == "--help" || name == "-h") {
            if (!noValue()) return r;
            inv.help = true;
            return r;
        }
        if (name == "--version") {
            if (!noValue()) return r;
            inv.version = true;
            return r;
        }
        if (name == "--in-place") {
            if (!noValue()) return r;
            inv.inPlace = true;
            continue;
        }
        if (name == "-o" || name == "--output") {
            std::string value;
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // The next word is taken whatever it looks like, so "-o --in-place" writes to a
                // file named "--in-place".
                value = args[++i];
            } else {
                r.error = name + ": missing argument OUT";
                return r;
            }
            if (value.empty()) {
                r.error = name + ": the output file name is empty";
                return r;
            }
            // A second -o is an error, whereas a repeated --threads replaces the earlier value.
            if (inv.output) {
                r.error = name + ": the output file is given twice";
                return r;
            }
            inv.output = value;
            continue;
        }
        if (name == "--allow-cut" || name == "--guess" || name == "--check") {
            // The nested conditional yields the chosen bool member itself, not a copy, so the
            // assignment sets the flag in `inv`.
            if (!noValue()) return r;
            (name == "--guess" ? inv.guess : name == "--check" ? inv.check : inv.allowCut) = true;
            continue;
        }
        if (name == "--input-encoding" || name == "--output-encoding") {
            std::string value;
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                r.error = name + ": missing argument ENC";
                return r;
            }
            const bool input = name == "--input-encoding";
            static const struct {
                const char* word;
                codes::Encoding encoding;
                // Used for the output form only; as input, "utf-8" and "utf-8-bom" have the same
                // effect.
                bool bom;
            } kWords[] = {{"sjis", codes::Encoding::ShiftJis, false},
                          {"utf-8", codes::Encoding::Utf8, false},
                          {"utf-8-bom", codes::Encoding::Utf8, true},
                          {"utf-16le", codes::Encoding::Utf16Le, false},
                          {"utf-16be", codes::Encoding::Utf16Be, false},
                          {"euc-jp", codes::Encoding::EucJp, false},
                          {"iso-2022-jp", codes::Encoding::Iso2022Jp, false}};
            // Set by whichever table, or the "auto" test, recognizes the word, so that one error
            // message below covers them all.
            bool known = false;
            // The EUC variants: EUC-JP with another mapping.
            static const struct {
                const char* word;
                codes::EucMapping mapping;
            } kEucWords[] = {{"eucjp-ms", codes::EucMapping::EucJpMs},
                             {"cp51932", codes::EucMapping::Cp51932}};
            for (const auto& w : kEucWords) {
                if (value != w.word) continue;
                known = true;
                if (input) {
                    inv.inputEncoding = codes::Encoding::EucJp;
                    inv.inputEuc = w.mapping;
                    inv.autoInput = false;
                } else {
                    // A fresh form is assigned before the mapping is set: the optional may be
                    // empty until then, and a byte order mark chosen by an earlier
                    // --output-encoding is dropped with the old form.
                    inv.outputEncoding = codes::OutputForm(codes::Encoding::EucJp);
                    inv.outputEncoding->euc = w.mapping;
                }
            }
            // Clears a variant left by an earlier option: "--input-encoding cp51932
            // --input-encoding euc-jp" ends with the plain mapping.
            if (input && !known) inv.inputEuc = codes::EucMapping::Plain;
            for (const auto& w : kWords) {
                if (value != w.word) continue;
                known = true;
                // Shift-JIS is represented by an empty encoding, which is also the state when no
                // option was given; the inputBytes and outputBytes flags tell an explicit "sjis"
                // from that default.
                if (w.encoding == codes::Encoding::ShiftJis) {
                    input ? inv.inputEncoding.reset() : inv.outputEncoding.reset();
                    if (input) inv.autoInput = false, inv.inputBytes = true;
                    if (!input) inv.outputBytes = true;
                } else if (input) {
                    // A byte order mark is skipped on input whether or not it is named.
                    inv.inputEncoding = w.encoding;
                    inv.autoInput = false, inv.inputBytes = false;
                } else {
                    inv.outputEncoding = codes::OutputForm(w.encoding, w.bom);
                    inv.outputBytes = false;
                }
            }
            // Accepted for input only; "--output-encoding auto" falls through to the
            // unknown-encoding message.
            if (input && value == "auto") {
                known = true;
                inv.autoInput = true, inv.inputBytes = false;
                inv.inputEncoding.reset();
            }
            if (!known) {
                r.error = name + ": unknown encoding " + Quoted(value) +
                          " (sjis, utf-8, utf-8-bom, utf-16le, utf-16be, euc-jp, eucjp-ms, "
                          "cp51932, iso-2022-jp" +
                          (input ? ", auto)" : ")");
                return r;
            }
            continue;
        }
        if (name == "--threads") {
            std::string value;
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                r.error = name + ": missing argument N";
                return r;
            }
            int n = 0;
            r.error = ParseNumber(name, value, 1, 1024, n);
            if (!r.ok()) return r;
            inv.threads = static_cast<unsigned>(n);
            continue;
        }
        // A true result means the option was recognized there, with any failure left in r.error,
        // so the error has to be tested before going on to the next word.
        if (ParseBatchFilesOption(name, inlineValue, args, i, inv.batchFiles, r.error)) {
            if (!r.ok()) return r;
            continue;
        }
        const std::optional<OptionSpec> opt = FindOption(name);
        if (!opt) {
            r.error = "unknown option " + Quoted(name);
            return r;
        }
        const std::string kinds = opt->kinds;
        // The step carries the name without any "=value", because ParseArgument looks up MODE
        // words by it.
        Step step{opt->action, name, {}, {}, opt->command};
        std::vector<std::string> values;
        if (inlineValue) {
            // The inline form can carry just one argument. "--lines=1" is refused with "--lines
            // takes 2 arguments (START END)".
            if (kinds.size() != 1) {
                r.error = kinds.empty() ? name + " takes no argument"
                                        : name + " takes " + std::to_string(kinds.size()) +
                                              " arguments (" + opt->metavars + ")";
                return r;
            }
            values.push_back(*inlineValue);
        } else {
            // All values are collected before the first is checked, so "--lines x" at the end of
            // the line reports the missing END and not that x is no number. Words starting with a
            // dash are taken too, which is what lets negative numbers through.
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                if (i + 1 >= args.size()) {
                    r.error = name + ": missing argument " + Metavar(*opt, k);
                    return r;
                }
                values.push_back(args[++i]);
            }
        }
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            r.error = ParseArgument(name, kinds[k], values[k], step);
            if (!r.ok()) return r;
        }
        inv.steps.push_back(std::move(step));
    }
    // These checks wait until all words are read because switches and files may come in any order.
    // Without --in-place, several files are accepted only with --guess or an output directory.
    if (inv.inPlace) {
        if (inv.files.empty() && !inv.batchFiles.filesFrom) {
            r.error = "--in-place needs at least one FILE";
        } else if (inv.output) {
            r.error = "--in-place and -o cannot be combined";
        } else {
            for (const auto& f : inv.files)
                if (f == "-") r.error = "--in-place cannot rewrite standard input";
        }
    } else if (inv.files.size() > 1 && !inv.guess && !inv.batchFiles.outputDir) {
        r.error = "more than one FILE needs --in-place";
    }
    // Runs only when nothing has failed yet, as its result overwrites r.error.
    if (r.ok())
        r.error = CheckBatchFiles(inv.batchFiles, inv.inPlace, inv.output.has_value(), inv.guess);
    return r;
}

// Builds the text from the option and command tables, so a new row there shows up without a change
// here. The switches that ParseArguments handles by name are the exception: their lines are
// written out below and must be kept in step with it by hand.
std::string HelpText() {
    std::string h;
    h += "Usage: quillory-batch [OPTION | OPERATION]... [FILE...]\n"
         "Runs Quillory's document operations on Shift-JIS text, in the order given.\n"
         "Target and setting options apply to the operations after them. With no FILE (or -)\n"
         "the text is read from standard input; the result goes to standard output, or to OUT\n"
         "with -o; --in-place rewrites every FILE. Files are written safely: a failed write\n"
         "leaves the old file as it was. TEXT arguments are in the locale's encoding.\n"
         "\n"
         "Input and output:\n";
    auto line = [&h](const std::string& left, const std::string& right) {
        // At least two blanks before the text: readers of --help (help2man, the completion)
        // find the option column's end there.
        std::string l = "  " + left;
        // The text starts at column 40. A `left` of 36 characters makes `l` 38 long and still gets
        // its two blanks by padding; a longer one pushes its text to the right. An empty `left`
        // gives a continuation line.
        if (l.size() + 2 <= 40)
            l.append(40 - l.size(), ' ');
        else
            l += "  ";
        h += l + right + "\n";
    };
    line("-o, --output OUT", "write the result to OUT");
    line("--in-place", "rewrite each FILE");
    line("--threads N", "threads of a streamed run (default: as the work needs; 1 for none)");
    line("--input-encoding ENC", "decode the input into Shift-JIS lines first (default auto:");
    line("", "UTF-8, UTF-16 and EUC-JP are decoded and written back");
    line("", "in their encoding; sjis reads every input as bytes)");
    line("--output-encoding ENC", "encode the result after the last operation");
    line("--allow-cut", "read input with NUL bytes or bytes after an early");
    line("", "0x1A by the load rules (cut) instead of refusing it");
    line("--guess", "print each FILE's encoding, and nothing else");
    line("--check", "run everything, write nothing, report what the output");
    line("", "encoding cannot hold (exit 3 when something would be lost)");
    h += BatchFilesHelpText();
    line("-h, --help", "show this help");
    line("--version", "show the version");
    auto option = [&line](const OptionSpec& o, const std::string& caption) {
        std::string left = o.name;
        if (*o.metavars) left += std::string(" ") + o.metavars;
        std::string right = caption;
        if (*o.note) right += std::string(" - ") + o.note;
        line(left, right);
    };
    auto own = [&option](const OwnOption& o) {
        option(OptionOf(o), PlainCaption(FindCommand(o.id)->caption));
    };
    // The commands of one top-level menu that have an option, in menu order; a MODE option
    // stands once, under the submenu its choices make up.
    auto menuOptions = [&option](std::string_view menu) {
        // Holds the option names already printed. The rows of a MODE option share one name, so
        // only the first of them in menu order produces a line.
        std::vector<std::string> shown;
        for (const MenuEntry& e : MenuEntries(MenuKind::Document)) {
            if (e.kind != MenuEntryKind::Item) continue;
            const Command* c = FindCommand(e.id);
            if (!c || !c->batch.name) continue;
            // The path starts with the top-level menu, which selects the section. It is removed
            // afterwards because the section heading already names it.
            std::vector<std::string> path = MenuPath(c->id);
            if (path.empty() || path.front() != menu) continue;
            if (std::find(shown.begin(), shown.end(), c->batch.name) != shown.end()) continue;
            shown.push_back(c->batch.name);
            path.erase(path.begin());
            // A MODE row leaves out its own caption, since its one line stands for all the
            // choices; the submenu path is enough. For other commands the caption ends the path,
            // as in "submenu > caption".
            if (!c->batch.choice) path.push_back(PlainCaption(c->caption));
            std::string caption;
            for (const std::string& p : path) caption += (caption.empty() ? "" : " > ") + p;
            option(OptionOf(*c), caption);
        }
    };
    h += "\nTarget lines (編集):\n";
    for (const auto& o : kTargetOptions) own(o);
    menuOptions("編集");
    h += "\nSettings (default: the settings of the windowed program):\n";
    for (const auto& o : kSettingOptions) own(o);
    // The words must equal the first element MenuPath gives, or the section stays empty under its
    // heading. 編集 is absent because its commands were listed above with the target options.
    for (const char* menu : {"整形", "変換", "表示"}) {
        h += std::string("\n") + menu + ":\n";
        menuOptions(menu);
    }
    h +=
        "\n"
        "MODE of --to-narrow and --to-wide: all 全て変換, alpha ｱﾙﾌｧﾍﾞｯﾄ, digits 数字, kana カナ.\n"
        "POS, DIGITS, FIRST, LAST and N of --interval: 1 to 32767. A replace reports its count\n"
        "on standard error.\n"
        "\n"
        "ENC: sjis (the default: the bytes as they are), utf-8, utf-8-bom, utf-16le,\n"
        "utf-16be, euc-jp, iso-2022-jp, and for --input-encoding auto (the guess). --guess\n"
        "prints ASCII, Shift_JIS, EUC-JP, ISO-2022-JP, UTF-8, UTF-16LE, UTF-16BE or binary\n"
        "(with the file name when there are several). A run with an ENC other than sjis, or\n"
        "with --utf8-to-sjis, --sjis-to-utf8 or --auto-to-sjis, loads the whole document.\n"
        "ENC eucjp-ms and cp51932: EUC-JP with the mapping of glibc's EUC-JP-MS or of code\n"
        "page 51932 (NEC row 13, the NEC-selected IBM rows).\n"
        "\n"
        "Exit status: 0 success (also when a replace finds nothing), 1 a file could not be\n"
        "read or written, or its input holds bytes the load rules would cut, 2 a usage error,\n"
        "3 some characters could not be converted (reported on standard error; everything\n"
        "else was done and written).\n";
    return h;
}

}  // namespace quillory::cli
