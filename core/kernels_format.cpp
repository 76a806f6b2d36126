// The line editing operations as kernels: each a list operation of format/.
#include <string_view>
#include <utility>
#include <variant>

#include "core/kernels.h"
#include "format/format.h"

namespace quillory::kernels {

namespace {

using core::Carry;
using core::KernelRun;
using core::Summary;
using core::Targets;

// The parameters must hold a P: std::get throws std::bad_variant_access otherwise. The reference
// points into the caller's Parameters and lives no longer than they do.
template <class P>
const P& Get(const KernelRun& run) {
    return std::get<P>(run.parameters);
}

// Leaves every other flag false; the kernels below that carry state or count set theirs on the
// result.
constexpr Kernel Listing(const char* name, core::ListKernel list, bool movesLines = false) {
    Kernel k{name};
    k.list = list;
    k.movesLines = movesLines;
    return k;
}

// The operations that read only the list and the target test.
template <LineList (*F)(const LineList&, format::TargetFn)>
LineList Plain(const LineList& in, Targets& t, int&, Carry&, KernelRun&) {
    return F(in, t.Fn());
}
// For operations that change the number of lines: `end` goes in by reference so F can move the
// range's end along with them.
template <LineList (*F)(const LineList&, format::TargetFn, int&)>
LineList Moving(const LineList& in, Targets& t, int& end, Carry&, KernelRun&) {
    return F(in, t.Fn(), end);
}
// The same with a width.
template <LineList (*F)(const LineList&, format::TargetFn, int)>
LineList Width(const LineList& in, Targets& t, int&, Carry&, KernelRun& run) {
    return F(in, t.Fn(), Get<core::Columns>(run).count);
}
template <LineList (*F)(const LineList&, format::TargetFn, int, int&)>
LineList MovingWidth(const LineList& in, Targets& t, int& end, Carry&, KernelRun& run) {
    return F(in, t.Fn(), Get<core::Columns>(run).count, end);
}
template <LineList (*F)(const LineList&, format::TargetFn, int, std::string_view)>
LineList AtColumn(const LineList& in, Targets& t, int&, Carry&, KernelRun& run) {
    const auto& a = Get<core::TextAt>(run);
    return F(in, t.Fn(), a.position, a.text);
}

// The first block creates the join state and later ones find it in the carry, so a line left open
// by one block can go on in the next. `run.last` tells the join that no block follows; a whole
// document is one block, and `last` is true by default.
LineList Join(const LineList& in, Targets& t, int&, Carry& carry, KernelRun& run) {
    if (!carry.join) carry.join = std::make_shared<format::JoinCarry>();
    return format::JoinLines(in, t.Fn(), *carry.join, run.last);
}

// Works on a copy of `blankRun`, so the carry is not changed here. What the next block starts with
// comes from SummarizeCollapse by way of Compose.
LineList Collapse(const LineList& in, Targets& t, int& end, Carry& carry, KernelRun&) {
    bool blankRun = carry.blankRun;
    return format::CollapseBlankLines(in, t.Fn(), end, blankRun);
}

// Only the last target line decides: blank gives true, anything else false. Lines after it that
// are not targets are passed over, and a block without target lines leaves `blankRun` unset, so
// the incoming value stands.
void SummarizeCollapse(const LineList& lines, const Targets& target, const KernelRun&, Summary& s) {
    for (std::size_t i = lines.size(); i-- > 0;)
        if (target(i)) {
            s.blankRun = format::IsBlankLine(lines[i]);
            return;
        }
}

LineList Serial(const LineList& in, Targets& t, int&, Carry& carry, KernelRun& run) {
    // Numbering goes on from the target lines before: the first number here is the one the
    // whole text gives its next target line.
    format::SerialFormat f = Get<format::SerialFormat>(run);
    // With initial 10, increment 5 and 3 target lines before this block, it asks for the 4th
    // value, 25, and numbers on from there. `f` is a copy, so the parameters keep their initial
    // value for other blocks.
    f.initial = format::SerialValue(f.initial, f.increment, carry.targets + 1);
    return format::EmbedSerialNumbers(in, t.Fn(), f);
}

// Counts empty target lines too. The sum has to match the lines that get a number, or the next
// block would start at the wrong one.
void SummarizeSerial(const LineList& lines, const Targets& target, const KernelRun&, Summary& s) {
    for (std::size_t i = 0, n = lines.size(); i < n; ++i) s.targets += target(i) ? 1 : 0;
}

LineList Columns(const LineList& in, Targets& t, int&, Carry&, KernelRun& run) {
    const auto& r = Get<core::ColumnRange>(run);
    return format::DeleteColumns(in, t.Fn(), r.first, r.last);
}

LineList Append(const LineList& in, Targets& t, int&, Carry&, KernelRun& run) {
    return format::AppendString(in, t.Fn(), Get<core::Text>(run).text);
}

// Both replace commands come here, so the count is added to the run in one place. `run.input`
// joins the storage to scan because a block's lines may lie in it and not in the list's own
// storage.
format::Replaced Replace(const LineList& in, Targets& t, std::string_view start,
                         std::string_view end, std::string_view replacement, KernelRun& run) {
    std::vector<std::string_view> storage = in.StorageInUse();
    if (!run.input.empty()) storage.push_back(run.input);
    format::Replaced r = format::ReplaceRange(in, t.Fn(), start, end, replacement, storage);
    run.count += r.count;
    return r;
}

// Passes no end string, so the search text alone is what gets replaced. Only the lines are
// returned; Replace has already put the count in `run`.
LineList ReplaceText(const LineList& in, Targets& t, int&, Carry&, KernelRun& run) {
    const auto& r = Get<core::ReplaceText>(run);
    return std::move(Replace(in, t, r.search, {}, r.replacement, run).lines);
}

LineList ReplaceBetween(const LineList& in, Targets& t, int&, Carry&, KernelRun& run) {
    const auto& r = Get<core::ReplaceBetween>(run);
    return std::move(Replace(in, t, r.start, r.end, r.replacement, run).lines);
}

}  // namespace

// Both wraps can make several lines out of one, so they take the adapter that hands on `end` and
// set `movesLines`. Cut and Indent use the same width but keep one line for each line.
const Kernel Wrap = Listing("Wrap", MovingWidth<format::WrapLines>, true);
const Kernel IndentWrap = Listing("IndentWrap", MovingWidth<format::IndentWrapLines>, true);
const Kernel Cut = Listing("Cut", Width<format::CutLines>);
const Kernel Indent = Listing("Indent", Width<format::IndentLines>);

// `sequential` is set because the open line is known only after the block before has run, so there
// is no summary function. `movesLines` stays false: RunKernel sets the range's end to its start
// instead of moving it by a count.
const Kernel JoinLines = [] {
    Kernel k = Listing("JoinLines", Join);
    k.carries = true;
    k.sequential = true;
    k.rangeToStart = true;
    return k;
}();

const Kernel EmbedString = Listing("EmbedString", AtColumn<format::EmbedString>);
const Kernel InsertString = Listing("InsertString", AtColumn<format::InsertString>);

// Carries the count of target lines, but SummarizeSerial finds it without embedding anything, so
// `sequential` stays false.
const Kernel EmbedSerialNumbers = [] {
    Kernel k = Listing("EmbedSerialNumbers", Serial);
    k.summarize = SummarizeSerial;
    k.carries = true;
    return k;
}();

const Kernel DeleteColumns = Listing("DeleteColumns", Columns);
const Kernel AppendString = Listing("AppendString", Append);
const Kernel DeleteTargetLines =
    Listing("DeleteTargetLines", Moving<format::DeleteTargetLines>, true);
const Kernel DeleteBlankLines = Listing("DeleteBlankLines", Moving<format::DeleteBlankLines>, true);

// Needs the summary as well as `movesLines`: a run of blank lines may cross the edge of a block,
// and the lines removed shift the range's end.
const Kernel CollapseBlankLines = [] {
    Kernel k = Listing("CollapseBlankLines", Collapse, true);
    k.summarize = SummarizeCollapse;
    k.carries = true;
    return k;
}();

// Works on the lines' content and leaves their number alone, so unlike DeleteBlankLines it does
// not get `end`.
const Kernel ClearBlankOnlyLines =
    Listing("ClearBlankOnlyLines", Plain<format::ClearBlankOnlyLines>);
const Kernel TrimLeadingBlanks = Listing("TrimLeadingBlanks", Plain<format::TrimLeadingBlanks>);
const Kernel TrimTrailingBlanks = Listing("TrimTrailingBlanks", Plain<format::TrimTrailingBlanks>);

// `counts` makes RunKernel report the number of replacements instead of what could not be
// converted.
const Kernel ReplaceString = [] {
    Kernel k = Listing("ReplaceString", ReplaceText);
    k.counts = true;
    return k;
}();

const Kernel ReplaceRange = [] {
    Kernel k = Listing("ReplaceRange", ReplaceBetween);
    k.counts = true;
    return k;
}();

}  // namespace quillory::kernels
