// Line editing operations over line lists: blank lines and blanks, columns and serial numbers,
// cutting, indenting and wrapping, replace and range replace.
//
// Every list operation takes the list as it stood before the operation and a target predicate
// over its indexes (asked once for every index, in order), and returns the new list. Lines the
// operation leaves alone are shared with the input, not copied. Operations that add or remove
// lines move the range's end line through `endLine`. Columns and widths count bytes; no line is
// ever truncated for length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "convert/codes.h"
#include "text/line_list.h"

namespace quillory::format {

// A non-owning reference to a predicate over line indexes. The callable must outlive the call
// it is passed to (a lambda written in the argument list does).
class TargetFn {
  public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TargetFn>)
        TargetFn(const F& f)  // NOLINT(google-explicit-constructor): passed as a plain lambda
        : obj_(&f), call_([](const void* o, std::size_t i) {
              return static_cast<bool>((*static_cast<const F*>(o))(i));
          }) {}
    bool operator()(std::size_t i) const { return call_(obj_, i); }

  private:
    const void* obj_;
    bool (*call_)(const void*, std::size_t);
};

// ---- the character helpers ----

// 1 when the byte at `index` is the first byte of a two-byte character (walking from the first
// byte), 0 when it is not, -1 when the string ends before `index`.
int LeadByteAt(std::string_view bytes, std::size_t index);
// The leading run of blanks (0x20 and the full-width space 0x81 0x40) as a new string.
std::string LeadingBlanks(std::string_view line);
std::size_t LeadingBlankLength(std::string_view line);
// Empty, or blanks only.
bool IsBlankLine(std::string_view line);
// The length of the line without its trailing blanks. An 0x40 only ends a full-width space when
// the 0x81 before it begins a character.
std::size_t TrimmedLength(std::string_view line);
// The length of the next piece when wrapping `rest` (which starts on a character) into `room`
// bytes: never ends on a first byte and always takes at least one whole character, so a room
// of 1 before a two-byte character yields that character.
std::size_t PieceLength(std::string_view rest, std::size_t room);
// The first match of `needle` at or after `from` that begins on a character, stepping over
// whole characters from `from`; npos when there is none. `needle` must not be empty.
std::size_t FindCharAligned(std::string_view line, std::size_t from, std::string_view needle);

// ---- blank lines and blanks ----

LineList DeleteBlankLines(const LineList& in, TargetFn target, int& endLine);
// Non-target lines do not end a run of blank target lines.
LineList CollapseBlankLines(const LineList& in, TargetFn target, int& endLine);
// The same over a text given in parts: `inBlankRun` says whether the part before ended in a
// run of blank target lines, and is left saying it for this part.
LineList CollapseBlankLines(const LineList& in, TargetFn target, int& endLine, bool& inBlankRun);
LineList ClearBlankOnlyLines(const LineList& in, TargetFn target);
LineList TrimLeadingBlanks(const LineList& in, TargetFn target);
LineList TrimTrailingBlanks(const LineList& in, TargetFn target);
LineList DeleteTargetLines(const LineList& in, TargetFn target, int& endLine);
// One line per run of target lines between empty target lines; a target line is appended to
// whatever line is last in the new list, a non-target line included. The caller sets the end
// line to the start line.
LineList JoinLines(const LineList& in, TargetFn target);
// The same over a text given in parts. `carry` says how the parts before ended: whether the
// next target line starts a line of its own, and the last line so far, which lines after may
// still join and which is not in any part's result; it is left saying it for this part. The
// `last` part closes that line.
struct JoinCarry {
    bool newLine = true;
    bool open = false;  // `text` is the open line
    std::string text;
};
LineList JoinLines(const LineList& in, TargetFn target, JoinCarry& carry, bool last);

// ---- columns (1-based byte positions; short lines are filled out with spaces) ----

struct SerialFormat {
    int position = 1;
    int digits = 1;
    int initial = 1;
    int increment = 1;
    bool spaceFill = true;
};

// The n-th number (n = 1, 2, ...): initial + (n - 1) * increment, wrapped to 32 bits.
std::int32_t SerialValue(std::int32_t initial, std::int32_t increment, std::uint64_t n);
// Appends the first `digits` characters of printf("%0*d" or "%*d", digits, value).
void AppendSerialText(std::string& out, std::int32_t value, std::size_t digits, bool spaceFill);

LineList EmbedString(const LineList& in, TargetFn target, int position, std::string_view text);
LineList EmbedSerialNumbers(const LineList& in, TargetFn target, const SerialFormat& format);
LineList InsertString(const LineList& in, TargetFn target, int position, std::string_view text);
// Deletes columns first..last, stopping at each line's end; first > last deletes nothing.
LineList DeleteColumns(const LineList& in, TargetFn target, int first, int last);
LineList AppendString(const LineList& in, TargetFn target, std::string_view text);

// ---- width ----

// A count below 1 leaves every line as it is.
LineList CutLines(const LineList& in, TargetFn target, int columns);
LineList IndentLines(const LineList& in, TargetFn target, int columns);
// A count below 1 leaves every line as it is.
LineList WrapLines(const LineList& in, TargetFn target, int columns, int& endLine);
// A line whose indentation leaves no room for text within the width is left as it is.
LineList IndentWrapLines(const LineList& in, TargetFn target, int columns, int& endLine);

// ---- line breaks inside lines ----

// Splits the target lines at every `separator` (walking by characters), each into the pieces
// between; the end line moves by the lines added.
LineList SplitLines(const LineList& in, TargetFn target, codes::Separator separator, int& endLine);

// ---- replace ----

struct Replaced {
    LineList lines;
    int count = 0;
};

// Matches begin on characters only and the replacement is never searched again. An empty
// search string replaces nothing.
Replaced ReplaceString(const LineList& in, TargetFn target, std::string_view search,
                       std::string_view replacement);
// Each start string, through the first end string after it on the same line, becomes the
// replacement; a start string without an end string after it is replaced alone.
Replaced ReplaceRange(const LineList& in, TargetFn target, std::string_view startString,
                      std::string_view endString, std::string_view replacement);
// The same for lines that lie in `storage` (a borrowed list's buffer, see LinesContaining):
// the lines that may hold the start string are found with one scan of each stretch of it.
Replaced ReplaceRange(const LineList& in, TargetFn target, std::string_view startString,
                      std::string_view endString, std::string_view replacement,
                      const std::vector<std::string_view>& storage);
// That walk with each line rebuilt one at a time (the lines that may hold the start string
// found with LinesContaining): the measure of the block replace below.
Replaced ReplaceRangeByLines(const LineList& in, TargetFn target, std::string_view startString,
                             std::string_view endString, std::string_view replacement,
                             const std::vector<std::string_view>& storage);
// The same over a block whose lines lie one after another in bytes that may be read whole
// from the first line's start to the last line's end (a loaded file, a streamed block): one
// scan of the block finds the start string's bytes, each hit is mapped to its line, and only
// a target line with a hit is walked by characters. Every line is asked whether it is a
// target, once, in order. Lines that stay are shared with `in`; with no match the list comes
// back as it was.
Replaced ReplaceInBlock(const LineList& in, TargetFn target, std::string_view startString,
                        std::string_view endString, std::string_view replacement);

}  // namespace quillory::format
