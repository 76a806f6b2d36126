// Which runs stream, and each step's operation with everything it reads fixed in advance.
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "convert/simd.h"

#include "cli/overlay_profile.h"
#include "cli/stream.h"
#include "commands/command_table.h"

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

// The commands that change the target test: the stream folds them into its steps' targets.
enum class TargetCommand { None, Exclusive, SelectAll };

TargetCommand TargetCommandOf(const commands::Command& c) {
    if (c.id == commands::ID_EDIT_EXCLUSIVE) return TargetCommand::Exclusive;
    if (c.id == commands::ID_EDIT_SELECT_ALL_LINES) return TargetCommand::SelectAll;
    return TargetCommand::None;
}

// The terminator "System"/"CrLf" selects, as the document writes it.
std::string TerminatorOf(SettingsStore& settings) {
    switch (settings.ReadInt("System", "CrLf", 0)) {
        case 1:
            return "\r";
        case 2:
            return "\n";
        default:
            return "\r\n";
    }
}

}  // namespace

std::optional<StreamPlan> PlanStream(const std::vector<Step>& steps, SettingsStore& settings) {
    OverlaySettings profile(settings);
    StreamPlan plan;
    StreamTargets targets;  // as after loading: every line
    enum class Range { All, Fixed, Moved } range = Range::All;
    bool spaceFill = true;
    for (const Step& s : steps) {
        switch (s.action) {
            case Action::Lines: {
                long long a = s.numbers[0];
                long long b = s.numbers[1];
                if (a > b) std::swap(a, b);
                targets.allLines = false;
                targets.first = a - 1;
                targets.last = b - 1;
                range = Range::Fixed;
                continue;
            }
            case Action::Search:
                targets.search = s.texts[0];
                continue;
            case Action::Interval:
                targets.interval = s.numbers[0];
                continue;
            case Action::Eol:
                profile.WriteInt("System", "CrLf",
                                 s.numbers[0] == kEolSettings
                                     ? static_cast<int>(settings.ReadInt("System", "CrLf", 0))
                                     : s.numbers[0]);
                plan.followInput = false;
                continue;
            case Action::JisKana:
                profile.WriteInt("Jis", "Kana", s.numbers[0]);
                continue;
            case Action::JisDesignation:
                profile.WriteInt("Jis", "Jis", s.numbers[0]);
                continue;
            case Action::ZeroFill:
                spaceFill = false;
                continue;
            case Action::SpaceFill:
                spaceFill = true;
                continue;
            case Action::MimeCharset:
                profile.WriteInt("Mime", "Charset", s.numbers[0]);
                continue;
            case Action::JisAsciiEol:
                profile.WriteInt("System", "JisAsciiEol", 1);
                continue;
            case Action::Command:
                break;
        }
        if (!s.command) return std::nullopt;
        const commands::Command& c = *s.command;
        switch (TargetCommandOf(c)) {
            case TargetCommand::Exclusive:
                targets.exclusive = !targets.exclusive;
                continue;
            case TargetCommand::SelectAll:
                targets.allLines = true;
                targets.interval = 1;
                targets.search.clear();
                range = Range::All;
                continue;
            case TargetCommand::None:
                break;
        }
        // A command without a kernel of its own runs on the whole document.
        if (!c.kernel || c.run) return std::nullopt;
        if (range == Range::Moved) return std::nullopt;
        const core::Kernel& k = *c.kernel;
        StreamOp op;
        op.command = &c;
        op.kernel = &k;
        op.parameters = commands::ParametersFromArguments(c, s.numbers, s.texts);
        if (auto* serial = std::get_if<format::SerialFormat>(&op.parameters))
            serial->spaceFill = spaceFill;
        op.settings = core::ReadKernelSettings(profile);
        op.targets = targets;
        op.carries = targets.UsesIndex() || k.carries || k.reportsLines;
        plan.ops.push_back(std::move(op));
        if (k.movesLines && range == Range::Fixed) range = Range::Moved;
        if (k.rangeToStart) {
            // The range ends where it starts: one line, numbered in the joined text.
            targets.first = targets.allLines ? 0 : targets.first;
            targets.last = targets.first;
            targets.allLines = false;
            range = Range::Fixed;
        }
    }
    // A kernel that gives table codes gives them as the blocks come, where the whole document
    // gives them operation by operation: an operation after it could meet other codes (the JIS
    // conversion writes their bytes), so only a run that ends with it streams.
    for (std::size_t k = 0; k + 1 < plan.ops.size(); ++k)
        if (plan.ops[k].kernel->givesCodes) return std::nullopt;
    plan.terminator = TerminatorOf(profile);
    return plan;
}

bool PieceSafe(const Step& s) {
    switch (s.action) {
        case Action::Lines:
        case Action::Interval:
            return false;  // the targets are counted from the first line
        case Action::Command:
            break;
        default:
            return true;
    }
    if (!s.command) return false;
    if (TargetCommandOf(*s.command) != TargetCommand::None) return true;
    // No kernel of its own: nothing says what it reads.
    if (!s.command->kernel || s.command->run) return false;
    return s.command->kernel->PieceSafe();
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
