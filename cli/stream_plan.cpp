// Which runs stream, and each step's operation with everything it reads fixed in advance.
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cli/overlay_profile.h"
#include "cli/stream.h"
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
#if defined(__SSE2__)
    // Places 0 .. n - m are the starts to try; the last sixteen are tried again from the end
    // instead of one by one.
    const std::size_t starts = n - m + 1;
    if (starts >= 16) {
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

namespace {

// Operations that add or remove lines move the end of the range by the count over the whole
// text; only a range of every line is sure to stay one.
bool MovesLines(Action a) {
    switch (a) {
        case Action::UrlPercentToSjis:
        case Action::CrToLineBreak:
        case Action::LfToLineBreak:
        case Action::WrapLines:
        case Action::IndentWrapLines:
        case Action::DeleteTargetLines:
        case Action::DeleteBlankLines:
        case Action::CollapseBlankLines:
            return true;
        default:
            return false;
    }
}

bool HasState(Action a) {
    return a == Action::JisToSjis || a == Action::SjisToJis || a == Action::EmbedSerialNumbers ||
           a == Action::CollapseBlankLines;
}

}  // namespace

std::optional<StreamPlan> PlanStream(const std::vector<Step>& steps, CProfile& settings) {
    COverlayProfile profile(settings);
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
            case Action::Exclusive:
                targets.exclusive = !targets.exclusive;
                continue;
            case Action::SelectAll:
                targets.allLines = true;
                targets.interval = 1;
                targets.search.clear();
                range = Range::All;
                continue;
            case Action::Eol:
                profile.WriteProfileInt("System", "CrLf", s.numbers[0]);
                continue;
            case Action::JisKana:
                profile.WriteProfileInt("Jis", "Kana", s.numbers[0]);
                continue;
            case Action::JisDesignation:
                profile.WriteProfileInt("Jis", "Jis", s.numbers[0]);
                continue;
            case Action::ZeroFill:
                spaceFill = false;
                continue;
            case Action::SpaceFill:
                spaceFill = true;
                continue;
            case Action::JoinLines:
                return std::nullopt;  // a line may take every line after it
            default:
                break;
        }
        if (range == Range::Moved) return std::nullopt;
        StreamOp op;
        op.action = s.action;
        op.targets = targets;
        op.numbers = s.numbers;
        op.texts = s.texts;
        if (s.action == Action::SjisToJis) {
            op.jis.kana = codes::KanaMethodFromSetting(profile.GetInt("Jis", "Kana", 0));
            op.jis.designation = profile.GetInt("Jis", "Jis", 1);
        }
        if (s.action == Action::EmbedSerialNumbers) {
            op.serial.position = s.numbers[0];
            op.serial.digits = s.numbers[1];
            op.serial.initial = s.numbers[2];
            op.serial.increment = s.numbers[3];
            op.serial.spaceFill = spaceFill;
        }
        op.carries = targets.UsesIndex() || HasState(s.action);
        plan.ops.push_back(std::move(op));
        if (MovesLines(s.action) && range == Range::Fixed) range = Range::Moved;
    }
    CQuilloryDoc doc(profile);
    plan.terminator = doc.Terminator();
    return plan;
}

std::string StreamHelpText() {
    return "A run streams - reads, converts and writes the text block by block on all cores, in\n"
           "constant memory - unless it joins lines or sets a line range (--lines) before an\n"
           "operation that adds or removes lines and uses it after; such a run loads the whole\n"
           "text first. Both give the same bytes. A read error ends a run with status 1: -o and\n"
           "--in-place then leave the old file as it was, standard output keeps what was\n"
           "already written.\n";
}

}  // namespace quillory::cli
