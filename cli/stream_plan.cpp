// Which runs stream, and each step's operation with everything it reads fixed in advance.
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "convert/simd.h"

#include "cli/overlay_profile.h"
#include "cli/stream.h"
#include "commands/command_table.h"
#include "core/doc.h"

namespace quillory::cli {

namespace {

// The middle of a needle is a few bytes: compared in place, without a call.
inline bool Same(const char* a, const char* b, std::size_t n) {
    if (n > 8) return std::memcmp(a, b, n) == 0;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Whether `needle` (two bytes or more) occurs in `line` anywhere, as memmem answers; lines are
// short, and a search that first compares the needle's first and last bytes sixteen places
// at a time costs far less per line than memmem's setup.
bool Contains(std::string_view line, std::string_view needle) {
    const std::size_t n = line.size();
    const std::size_t m = needle.size();
    if (m > n) return false;
    if (m == 1) return std::memchr(line.data(), needle[0], n) != nullptr;
    const char* p = line.data();
    const char first = needle[0];
    const char last = needle[m - 1];
    std::size_t i = 0;
#if QUILLORY_SSE2
    // Places 0 .. n - m are the starts to try; the last sixteen are tried again from the end
    // instead of one by one.
    const std::size_t starts = n - m + 1;
    if (starts >= 16 && simd::Enabled()) {
        const __m128i f = _mm_set1_epi8(first);
        const __m128i l = _mm_set1_epi8(last);
        auto window = [&](std::size_t at) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + m - 1));
            unsigned mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, f), _mm_cmpeq_epi8(b, l))));
            while (mask) {
                const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
                if (Same(p + at + k + 1, needle.data() + 1, m - 2)) return true;
                mask &= mask - 1;
            }
            return false;
        };
        for (; i + 16 <= starts; i += 16)
            if (window(i)) return true;
        return i < starts && window(starts - 16);
    }
#endif
    for (; i + m <= n; ++i)
        if (p[i] == first && p[i + m - 1] == last && Same(p + i + 1, needle.data() + 1, m - 2))
            return true;
    return false;
}

}  // namespace

bool StreamTargets::Test(unsigned long long index, std::string_view line) const {
    // The document's target test, with the line number counted from the start of the text.
    const long long i = static_cast<long long>(index);
    bool in = allLines || (i >= first && i <= last);
    if (in && !search.empty()) in = Contains(line, search);
    if (in && interval > 1) in = i % interval == 0;
    return in != exclusive;
}

bool StreamTargets::TestFound(unsigned long long index, bool holds) const {
    const long long i = static_cast<long long>(index);
    bool in = allLines || (i >= first && i <= last);
    if (in && !search.empty()) in = holds;
    if (in && interval > 1) in = i % interval == 0;
    return in != exclusive;
}

namespace {

// Operations that add or remove lines move the end of the range by the count over the whole
// text; only a range of every line is sure to stay one.
bool MovesLines(Op a) {
    switch (a) {
        case Op::UrlPercentToSjis:
        case Op::UrlPercentUtf8ToSjis:
        case Op::CrToLineBreak:
        case Op::LfToLineBreak:
        case Op::WrapLines:
        case Op::IndentWrapLines:
        case Op::DeleteTargetLines:
        case Op::DeleteBlankLines:
        case Op::CollapseBlankLines:
            return true;
        default:
            return false;
    }
}

bool HasState(Op a) {
    // The EUC conversion carries only the line number, for where what it cannot convert is.
    return a == Op::JisToSjis || a == Op::SjisToJis || a == Op::SjisToEuc ||
           a == Op::EmbedSerialNumbers || a == Op::CollapseBlankLines || a == Op::JoinLines ||
           a == Op::MimeEncode || a == Op::UrlPercentUtf8ToSjis;
}

// The stream's operation for a step, with a MODE word turned into the number its kernel reads;
// nullopt for a command the stream has no kernel for (the whole document runs it then).
std::optional<Op> OpOf(Step& s) {
    switch (s.action) {
        case Action::Lines:
            return Op::Lines;
        case Action::Search:
            return Op::Search;
        case Action::Interval:
            return Op::Interval;
        case Action::Eol:
            return Op::Eol;
        case Action::JisKana:
            return Op::JisKana;
        case Action::JisDesignation:
            return Op::JisDesignation;
        case Action::ZeroFill:
            return Op::ZeroFill;
        case Action::SpaceFill:
            return Op::SpaceFill;
        case Action::Command:
            break;
        case Action::MimeCharset:
            return Op::MimeCharset;
        case Action::JisAsciiEol:
            return Op::JisAsciiEol;
    }
    if (!s.command || !s.command->batch.name) return std::nullopt;
    static const std::map<std::string_view, Op> kOps = {
        {"--exclusive", Op::Exclusive},
        {"--select-all", Op::SelectAll},
        {"--wrap", Op::WrapLines},
        {"--indent-wrap", Op::IndentWrapLines},
        {"--cut", Op::CutLines},
        {"--join", Op::JoinLines},
        {"--indent", Op::IndentLines},
        {"--embed", Op::EmbedString},
        {"--serial", Op::EmbedSerialNumbers},
        {"--insert", Op::InsertString},
        {"--delete-columns", Op::DeleteColumns},
        {"--append", Op::AppendString},
        {"--delete-lines", Op::DeleteTargetLines},
        {"--delete-blank-lines", Op::DeleteBlankLines},
        {"--collapse-blank-lines", Op::CollapseBlankLines},
        {"--clear-blank-only-lines", Op::ClearBlankOnlyLines},
        {"--trim-leading", Op::TrimLeadingBlanks},
        {"--trim-trailing", Op::TrimTrailingBlanks},
        {"--replace", Op::ReplaceString},
        {"--range-replace", Op::ReplaceRange},
        {"--to-narrow", Op::ToHalfWidth},
        {"--to-wide", Op::ToFullWidth},
        {"--upper", Op::UpperAscii},
        {"--lower", Op::LowerAscii},
        {"--wide-upper", Op::UpperWide},
        {"--wide-lower", Op::LowerWide},
        {"--hiragana-to-katakana", Op::HiraganaToKatakana},
        {"--katakana-to-hiragana", Op::KatakanaToHiragana},
        {"--jis-to-sjis", Op::JisToSjis},
        {"--sjis-to-jis", Op::SjisToJis},
        {"--euc-to-sjis", Op::EucToSjis},
        {"--sjis-to-euc", Op::SjisToEuc},
        {"--url-percent", Op::UrlPercentToSjis},
        {"--url-equals", Op::UrlEqualsToSjis},
        {"--cr-to-newline", Op::CrToLineBreak},
        {"--lf-to-newline", Op::LfToLineBreak},
        {"--to-code", Op::CharsToHex},
        {"--to-jis-code", Op::CharsToJisHex},
        {"--from-code", Op::HexToChars},
        {"--from-jis-code", Op::JisHexToChars},
        {"--count-chars", Op::CountChars},
        {"--mime-encode", Op::MimeEncode},
        {"--url-percent-utf8", Op::UrlPercentUtf8ToSjis},
    };
    const auto it = kOps.find(s.command->batch.name);
    if (it == kOps.end()) return std::nullopt;
    if (it->second == Op::ToHalfWidth || it->second == Op::ToFullWidth) {
        static const std::map<std::string_view, int> kModes = {
            {"all", 0}, {"alpha", 1}, {"digits", 2}, {"kana", 3}};
        const auto mode = kModes.find(s.command->batch.choice ? s.command->batch.choice : "");
        if (mode == kModes.end()) return std::nullopt;
        s.numbers = {mode->second};
    }
    return it->second;
}

}  // namespace

std::optional<StreamPlan> PlanStream(const std::vector<Step>& steps, SettingsStore& settings) {
    OverlaySettings profile(settings);
    StreamPlan plan;
    StreamTargets targets;  // as after loading: every line
    enum class Range { All, Fixed, Moved } range = Range::All;
    bool spaceFill = true;
    for (const Step& given : steps) {
        Step s = given;
        const std::optional<Op> mapped = OpOf(s);
        if (!mapped) return std::nullopt;
        const Op a = *mapped;
        switch (a) {
            case Op::Lines: {
                long long a = s.numbers[0];
                long long b = s.numbers[1];
                if (a > b) std::swap(a, b);
                targets.allLines = false;
                targets.first = a - 1;
                targets.last = b - 1;
                range = Range::Fixed;
                continue;
            }
            case Op::Search:
                targets.search = s.texts[0];
                continue;
            case Op::Interval:
                targets.interval = s.numbers[0];
                continue;
            case Op::Exclusive:
                targets.exclusive = !targets.exclusive;
                continue;
            case Op::SelectAll:
                targets.allLines = true;
                targets.interval = 1;
                targets.search.clear();
                range = Range::All;
                continue;
            case Op::Eol:
                profile.WriteProfileInt("System", "CrLf",
                                        s.numbers[0] == kEolSettings
                                            ? static_cast<int>(settings.GetInt("System", "CrLf", 0))
                                            : s.numbers[0]);
                plan.followInput = false;
                continue;
            case Op::JisKana:
                profile.WriteProfileInt("Jis", "Kana", s.numbers[0]);
                continue;
            case Op::JisDesignation:
                profile.WriteProfileInt("Jis", "Jis", s.numbers[0]);
                continue;
            case Op::ZeroFill:
                spaceFill = false;
                continue;
            case Op::SpaceFill:
                spaceFill = true;
                continue;
            case Op::MimeCharset:
                profile.WriteProfileInt("Mime", "Charset", s.numbers[0]);
                continue;
            case Op::JisAsciiEol:
                profile.WriteProfileInt("System", "JisAsciiEol", 1);
                continue;
            default:
                break;
        }
        if (range == Range::Moved) return std::nullopt;
        StreamOp op;
        op.action = a;
        op.targets = targets;
        op.numbers = s.numbers;
        op.texts = s.texts;
        if (a == Op::SjisToJis) {
            op.jis.kana = codes::KanaMethodFromSetting(profile.GetInt("Jis", "Kana", 0));
            op.jis.designation = profile.GetInt("Jis", "Jis", 1);
            op.jis.asciiAtLineEnd = profile.GetInt("System", "JisAsciiEol", 0) != 0;
        }
        if (a == Op::MimeEncode) op.numbers = {profile.GetInt("Mime", "Charset", 0)};
        if (a == Op::EmbedSerialNumbers) {
            op.serial.position = s.numbers[0];
            op.serial.digits = s.numbers[1];
            op.serial.initial = s.numbers[2];
            op.serial.increment = s.numbers[3];
            op.serial.spaceFill = spaceFill;
        }
        op.carries = targets.UsesIndex() || HasState(a);
        plan.ops.push_back(std::move(op));
        if (MovesLines(a) && range == Range::Fixed) range = Range::Moved;
        if (a == Op::JoinLines) {
            // The range ends where it starts: one line, numbered in the joined text.
            targets.first = targets.allLines ? 0 : targets.first;
            targets.last = targets.first;
            targets.allLines = false;
            range = Range::Fixed;
        }
    }
    // The UTF-8 %-form gives table codes as the blocks come, where the whole document gives
    // them operation by operation: an operation after it could meet other codes (the JIS
    // conversion writes their bytes), so only a run that ends with it streams.
    for (std::size_t k = 0; k + 1 < plan.ops.size(); ++k)
        if (plan.ops[k].action == Op::UrlPercentUtf8ToSjis) return std::nullopt;
    Document doc(profile);
    plan.terminator = doc.Terminator();
    return plan;
}

bool PieceSafe(const Step& given) {
    Step s = given;
    const std::optional<Op> a = OpOf(s);
    if (!a) return false;  // no kernel of its own: nothing says what it reads
    switch (*a) {
        case Op::Lines:
        case Op::Interval:
            return false;  // the targets are counted from the first line
        case Op::JoinLines:
            return false;
        case Op::SjisToEuc:
        case Op::MimeEncode:
        case Op::UrlPercentUtf8ToSjis:
            return true;  // their state is only the line number a report names
        default:
            return !HasState(*a);
    }
}

std::string StreamHelpText() {
    return "A run streams - reads, converts and writes the text block by block on all cores, in\n"
           "constant memory - unless it sets a line range (--lines, or the first line that\n"
           "--join leaves as the range) before an operation that adds or removes lines and\n"
           "uses it after: where that range ends depends on lines not yet read, so such a run\n"
           "loads the whole text first. Both give the same bytes. A read error ends a run with\n"
           "status 1: -o and --in-place then leave the old file as it was, standard output\n"
           "keeps what was already written. Input that would be cut (a NUL, bytes after an\n"
           "early 0x1A) is refused before anything is written, except from a pipe or FIFO: a\n"
           "streamed run from one may have written part of its output to standard output when\n"
           "it stops.\n";
}

}  // namespace quillory::cli
