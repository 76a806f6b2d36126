#include "cli/batch_args.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "cli/locale_text.h"
#include "convert/cp932.h"

namespace quillory::cli {

namespace {

// Where an option appears in the help: the menus of the windowed program, plus the tool's own.
enum class Group { Target, Settings, Format, Convert, View };

// Argument kinds: T text (to code page 932), i any 32-bit integer, p 1 to 32767, m width mode,
// e line terminator, k kana method 0-2, d kanji designation 0-3.
struct OptionSpec {
    const char* name;
    Action action;
    const char* kinds;
    const char* metavars;
    Group group;
    const char* caption;  // the menu caption (mnemonic and dots left out)
    const char* note;     // an extra word for the help, or ""
};

constexpr OptionSpec kOptions[] = {
    // 編集 menu: the target-line conditions.
    {"--lines", Action::Lines, "ii", "START END", Group::Target, "対象行選択",
     "line range, 1-based (swapped when START > END)"},
    {"--search", Action::Search, "T", "TEXT", Group::Target, "対象行選択",
     "lines that contain TEXT"},
    {"--interval", Action::Interval, "p", "N", Group::Target, "対象行選択",
     "every N-th line, counted from line 1 (1 to 32767)"},
    {"--exclusive", Action::Exclusive, "", "", Group::Target, "排他選択",
     "flip the exclusive switch"},
    {"--select-all", Action::SelectAll, "", "", Group::Target, "全て選択",
     "all lines, interval 1, no search text"},
    // Settings the windowed program keeps in its settings dialog.
    {"--eol", Action::Eol, "e", "crlf|cr|lf", Group::Settings, "設定",
     "line terminator written after every line"},
    {"--jis-kana", Action::JisKana, "k", "0|1|2", Group::Settings, "設定",
     "half-width kana in JIS: 0 SO/SI, 1 ESC ( I, 2 eight-bit"},
    {"--jis-designation", Action::JisDesignation, "d", "0|1|2|3", Group::Settings, "設定",
     "kanji: 0 ESC$@, 1 ESC$B, 2 ESC&@ESC$B, 3 ESC$(D"},
    {"--zero-fill", Action::ZeroFill, "", "", Group::Settings, "連番の埋め込み",
     "serial numbers padded with zeros"},
    {"--space-fill", Action::SpaceFill, "", "", Group::Settings, "連番の埋め込み",
     "serial numbers padded with spaces (the default)"},
    // 整形 menu, in menu order.
    {"--wrap", Action::WrapLines, "i", "N", Group::Format, "折り返し", ""},
    {"--indent-wrap", Action::IndentWrapLines, "i", "N", Group::Format, "ｲﾝﾃﾞﾝﾄ折り返し", ""},
    {"--cut", Action::CutLines, "i", "N", Group::Format, "カット", ""},
    {"--join", Action::JoinLines, "", "", Group::Format, "一行化", ""},
    {"--indent", Action::IndentLines, "i", "N", Group::Format, "インデント", ""},
    {"--embed", Action::EmbedString, "pT", "POS TEXT", Group::Format, "文字の埋め込み", ""},
    {"--serial", Action::EmbedSerialNumbers, "ppii", "POS DIGITS INITIAL INCREMENT", Group::Format,
     "連番の埋め込み", ""},
    {"--insert", Action::InsertString, "pT", "POS TEXT", Group::Format, "文字の挿入", ""},
    {"--delete-columns", Action::DeleteColumns, "pp", "FIRST LAST", Group::Format, "文字の削除",
     ""},
    {"--append", Action::AppendString, "T", "TEXT", Group::Format, "最後に文字を追加", ""},
    {"--delete-lines", Action::DeleteTargetLines, "", "", Group::Format, "行の削除", ""},
    {"--delete-blank-lines", Action::DeleteBlankLines, "", "", Group::Format, "空白行の削除", ""},
    {"--collapse-blank-lines", Action::CollapseBlankLines, "", "", Group::Format, "複数空行を1行に",
     ""},
    {"--clear-blank-only-lines", Action::ClearBlankOnlyLines, "", "", Group::Format,
     "空白のみの行の空白削除", ""},
    {"--trim-leading", Action::TrimLeadingBlanks, "", "", Group::Format, "先頭の空白を削除", ""},
    {"--trim-trailing", Action::TrimTrailingBlanks, "", "", Group::Format, "後方の空白を削除", ""},
    {"--replace", Action::ReplaceString, "TT", "SEARCH REPLACEMENT", Group::Format, "置換", ""},
    {"--range-replace", Action::ReplaceRange, "TTT", "START END REPLACEMENT", Group::Format,
     "複雑な置換", ""},
    // 変換 menu, in menu order.
    {"--to-narrow", Action::ToHalfWidth, "m", "MODE", Group::Convert, "全角→半角", ""},
    {"--to-wide", Action::ToFullWidth, "m", "MODE", Group::Convert, "半角→全角", ""},
    {"--upper", Action::UpperAscii, "", "", Group::Convert, "大文字小文字変換 > 小文字→大文字", ""},
    {"--lower", Action::LowerAscii, "", "", Group::Convert, "大文字小文字変換 > 大文字→小文字", ""},
    {"--wide-upper", Action::UpperWide, "", "", Group::Convert,
     "大文字小文字変換 > 全角小文字→全角大文字", ""},
    {"--wide-lower", Action::LowerWide, "", "", Group::Convert,
     "大文字小文字変換 > 全角大文字→全角小文字", ""},
    {"--hiragana-to-katakana", Action::HiraganaToKatakana, "", "", Group::Convert,
     "ひらがな→カタカナ", ""},
    {"--katakana-to-hiragana", Action::KatakanaToHiragana, "", "", Group::Convert,
     "カタカナ→ひらがな", ""},
    {"--jis-to-sjis", Action::JisToSjis, "", "", Group::Convert, "JIS→シフトJIS", ""},
    {"--sjis-to-jis", Action::SjisToJis, "", "", Group::Convert, "シフトJIS→JIS", ""},
    {"--euc-to-sjis", Action::EucToSjis, "", "", Group::Convert, "EUC→シフトJIS", ""},
    {"--sjis-to-euc", Action::SjisToEuc, "", "", Group::Convert, "シフトJIS→EUC", ""},
    {"--url-percent", Action::UrlPercentToSjis, "", "", Group::Convert, "URL形式(%)→シフトJIS", ""},
    {"--url-equals", Action::UrlEqualsToSjis, "", "", Group::Convert, "URL形式(=)→シフトJIS", ""},
    {"--cr-to-newline", Action::CrToLineBreak, "", "", Group::Convert, "CR→改行変換", ""},
    {"--lf-to-newline", Action::LfToLineBreak, "", "", Group::Convert, "LF→改行変換", ""},
    {"--to-code", Action::CharsToHex, "", "", Group::Convert, "文字→コード > コード化", ""},
    {"--to-jis-code", Action::CharsToJisHex, "", "", Group::Convert, "文字→コード > JIS", ""},
    {"--from-code", Action::HexToChars, "", "", Group::Convert, "コード→文字 > 文字化", ""},
    {"--from-jis-code", Action::JisHexToChars, "", "", Group::Convert, "コード→文字 > JIS", ""},
    // 表示 menu.
    {"--count-chars", Action::CountChars, "", "", Group::View, "文字数のカウント",
     "prints the count to standard error"},
};

const OptionSpec* FindOption(std::string_view name) {
    for (const auto& o : kOptions)
        if (name == o.name) return &o;
    return nullptr;
}

struct Choice {
    const char* word;
    int value;
};
constexpr Choice kModes[] = {{"all", 0}, {"alpha", 1}, {"digits", 2}, {"kana", 3}};
constexpr Choice kEols[] = {{"crlf", 0}, {"cr", 1}, {"lf", 2}};

template <std::size_t N>
bool ParseChoice(const std::string& arg, const Choice (&choices)[N], int& value) {
    for (const auto& c : choices)
        if (arg == c.word) {
            value = c.value;
            return true;
        }
    return false;
}

template <std::size_t N>
std::string ChoiceList(const Choice (&choices)[N]) {
    std::string s;
    for (const auto& c : choices) {
        if (!s.empty()) s += ", ";
        s += c.word;
    }
    return s;
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

// A decimal integer with an optional sign, within [lo, hi].
std::string ParseNumber(const std::string& option, const std::string& arg, long long lo,
                        long long hi, int& value) {
    std::string_view digits = arg;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return option + ": " + Quoted(arg) + " is not a whole number";
    long long n = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (negative) n = -n;
    if (ec == std::errc::result_out_of_range || n < lo || n > hi)
        return option + ": " + arg + " is out of range (" + std::to_string(lo) + " to " +
               std::to_string(hi) + ")";
    value = static_cast<int>(n);
    return {};
}

std::string Describe(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    if (c == U'\uFFFD') return code;
    std::string s = "'";
    cp932::AppendUtf8(s, c);
    return s + "' (" + code + ")";
}

std::string ParseText(const std::string& option, const std::string& arg, std::string& bytes) {
    auto utf8 = LocaleToUtf8(arg);
    if (!utf8) return option + ": " + Quoted(arg) + " is not valid text in the locale's encoding";
    auto enc = cp932::FromUtf8(*utf8);
    if (!enc.unencodable.empty())
        return option + ": the character " + Describe(enc.unencodable.front()) +
               " has no Shift-JIS form";
    bytes = std::move(enc.bytes);
    return {};
}

std::string ParseArgument(const std::string& option, char kind, const std::string& arg,
                          Step& step) {
    int value = 0;
    std::string err;
    switch (kind) {
        case 'T': {
            std::string bytes;
            err = ParseText(option, arg, bytes);
            if (err.empty()) step.texts.push_back(std::move(bytes));
            return err;
        }
        case 'i':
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
        case 'm':
            if (!ParseChoice(arg, kModes, value))
                err = option + ": " + Quoted(arg) + " is not one of " + ChoiceList(kModes);
            break;
        case 'e':
            if (!ParseChoice(arg, kEols, value))
                err = option + ": " + Quoted(arg) + " is not one of " + ChoiceList(kEols);
            break;
    }
    if (err.empty()) step.numbers.push_back(value);
    return err;
}

// The word of the n-th argument in the help's metavars ("POS TEXT" -> "TEXT" for n = 1).
std::string Metavar(const OptionSpec& o, std::size_t n) {
    std::string_view m = o.metavars;
    for (std::size_t i = 0; i < n; ++i) {
        auto sp = m.find(' ');
        if (sp == std::string_view::npos) return std::string(m);
        m.remove_prefix(sp + 1);
    }
    return std::string(m.substr(0, m.find(' ')));
}

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) {
    ParseResult r;
    Invocation& inv = r.invocation;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
        if (a.rfind("--", 0) == 0) {
            if (auto eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                inlineValue = a.substr(eq + 1);
            }
        }
        auto noValue = [&]() -> bool {
            if (!inlineValue) return true;
            r.error = name + " takes no argument";
            return false;
        };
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
                value = args[++i];
            } else {
                r.error = name + ": missing argument OUT";
                return r;
            }
            if (value.empty()) {
                r.error = name + ": the output file name is empty";
                return r;
            }
            if (inv.output) {
                r.error = name + ": the output file is given twice";
                return r;
            }
            inv.output = value;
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
        const OptionSpec* opt = FindOption(name);
        if (!opt) {
            r.error = "unknown option " + Quoted(name);
            return r;
        }
        const std::string kinds = opt->kinds;
        Step step{opt->action, name, {}, {}};
        std::vector<std::string> values;
        if (inlineValue) {
            if (kinds.size() != 1) {
                r.error = kinds.empty() ? name + " takes no argument"
                                        : name + " takes " + std::to_string(kinds.size()) +
                                              " arguments (" + opt->metavars + ")";
                return r;
            }
            values.push_back(*inlineValue);
        } else {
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
    if (inv.inPlace) {
        if (inv.files.empty()) {
            r.error = "--in-place needs at least one FILE";
        } else if (inv.output) {
            r.error = "--in-place and -o cannot be combined";
        } else {
            for (const auto& f : inv.files)
                if (f == "-") r.error = "--in-place cannot rewrite standard input";
        }
    } else if (inv.files.size() > 1) {
        r.error = "more than one FILE needs --in-place";
    }
    return r;
}

std::string HelpText() {
    std::string h;
    h += "Usage: quillory-batch [OPTION | OPERATION]... [FILE...]\n"
         "Runs Quillory's document operations on Shift-JIS text, in the order given.\n"
         "Target and setting options apply to the operations after them. With no FILE (or -)\n"
         "the text is read from standard input; the result goes to standard output, or to OUT\n"
         "with -o; --in-place rewrites every FILE. Files are written safely: a failed write\n"
         "leaves the old file as it was. TEXT arguments are in the locale's encoding.\n"
         "\n"
         "Files:\n";
    auto line = [&h](const std::string& left, const std::string& right) {
        std::string l = "  " + left;
        if (l.size() < 40)
            l.append(40 - l.size(), ' ');
        else
            l += "  ";
        h += l + right + "\n";
    };
    line("-o, --output OUT", "write the result to OUT");
    line("--in-place", "rewrite each FILE");
    line("--threads N", "threads of a streamed run (default one per core, 1 for none)");
    line("-h, --help", "show this help");
    line("--version", "show the version");
    struct Heading {
        Group group;
        const char* title;
    };
    const Heading headings[] = {
        {Group::Target, "Target lines (編集):"},
        {Group::Settings, "Settings (default: the settings of the windowed program):"},
        {Group::Format, "整形:"},
        {Group::Convert, "変換:"},
        {Group::View, "表示:"},
    };
    for (const auto& heading : headings) {
        h += "\n";
        h += heading.title;
        h += "\n";
        for (const auto& o : kOptions) {
            if (o.group != heading.group) continue;
            std::string left = o.name;
            if (*o.metavars) left += std::string(" ") + o.metavars;
            std::string right = o.caption;
            if (*o.note) right += std::string(" - ") + o.note;
            line(left, right);
        }
    }
    h +=
        "\n"
        "MODE of --to-narrow and --to-wide: all 全て変換, alpha ｱﾙﾌｧﾍﾞｯﾄ, digits 数字, kana カナ.\n"
        "POS, DIGITS, FIRST, LAST and N of --interval: 1 to 32767. A replace reports its count\n"
        "on standard error.\n"
        "\n"
        "Exit status: 0 success (also when a replace finds nothing), 1 a file could not be\n"
        "read or written, 2 a usage error.\n";
    return h;
}

}  // namespace quillory::cli
