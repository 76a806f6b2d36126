/*
 * Edits lines at fixed byte positions. Each positional operation turns its 1-based column into an
 * index once, then MapTargets runs a lambda that builds the new line in the scratch buffer and
 * returns a view of it. Operations that write at a column pad short lines with spaces first, so
 * that the column exists. Serial numbering also keeps a counter across lines, so it relies on
 * MapTargets visiting them in order.
 */
#include <cstdint>

#include "format/format.h"
#include "format/list_edit.h"

namespace quillory::format {

using detail::Changed;
using detail::Edit;
using detail::MapTargets;
using detail::Unchanged;

namespace {

// The 0-based byte index of a 1-based column; columns below 1 stand for the first.
std::size_t Index(int column) {
    // Testing before the cast keeps zero and negative columns from wrapping to a huge index: 5
    // gives 4, -3 gives 0.
    return column < 1 ? 0 : static_cast<std::size_t>(column) - 1;
}

// `line` into `out`, filled out with spaces to at least `length` bytes.
void CopyPadded(std::string& out, std::string_view line, std::size_t length) {
    out.assign(line);
    if (out.size() < length) out.append(length - out.size(), ' ');
}

}  // namespace

// n starts at 1. Sign extension makes a negative increment count down: initial 10, increment -3, n
// = 3 gives 4. Past the top it wraps: 2147483647 plus 1 gives -2147483648.
std::int32_t SerialValue(std::int32_t initial, std::int32_t increment, std::uint64_t n) {
    // Modulo 2^64 arithmetic keeps the low 32 bits exact whatever the overflow.
    const std::uint64_t v =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(initial)) +
        (n - 1) * static_cast<std::uint64_t>(static_cast<std::int64_t>(increment));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// With 4 digits, -5 becomes "  -5" or "-005"; with 3 digits, 12345 is cut to "123".
void AppendSerialText(std::string& out, std::int32_t value, std::size_t digits, bool spaceFill) {
    char number[16];
    std::size_t len = 0;
    // Widened before negating, because the lowest 32-bit value has no positive counterpart in 32
    // bits.
    std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    // Runs at least once so that zero yields "0"; digits are stored lowest first and read back in
    // reverse.
    do {
        number[len++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const bool negative = value < 0;
    const std::size_t natural = len + (negative ? 1 : 0);
    const std::size_t fill = digits > natural ? digits - natural : 0;
    // The formatted text is fill + sign + digits (space fill) or sign + fill + digits (zero
    // fill); only its first `digits` characters are written.
    std::string text;
    text.reserve(natural + fill);
    if (spaceFill) text.append(fill, ' ');
    if (negative) text.push_back('-');
    if (!spaceFill) text.append(fill, '0');
    while (len > 0) text.push_back(number[--len]);
    // text is never shorter than `digits`, so exactly that many characters are added.
    out.append(text, 0, digits);
}

LineList EmbedString(const LineList& in, TargetFn target, int position, std::string_view text) {
    const std::size_t p0 = Index(position);
    return MapTargets(in, target, [&](std::string_view line, std::string& buf) -> Edit {
        if (text.empty() && line.size() >= p0) return Unchanged();
        CopyPadded(buf, line, p0 + text.size());
        // Padding has made all the bytes overwritten here exist: "XY" at position 5 of "abc" gives
        // "abc XY".
        buf.replace(p0, text.size(), text);
        return Changed(buf);
    });
}

LineList EmbedSerialNumbers(const LineList& in, TargetFn target, const SerialFormat& format) {
    const std::size_t p0 = Index(format.position);
    const std::size_t digits = format.digits < 0 ? 0 : static_cast<std::size_t>(format.digits);
    std::uint64_t n = 0;
    std::string number;
    return MapTargets(in, target, [&](std::string_view line, std::string& buf) -> Edit {
        // Counts target lines only, so skipped lines leave no gap in the numbers.
        ++n;
        number.clear();
        AppendSerialText(number, SerialValue(format.initial, format.increment, n), digits,
                         format.spaceFill);
        CopyPadded(buf, line, p0 + digits);
        buf.replace(p0, digits, number);
        return Changed(buf);
    });
}

LineList InsertString(const LineList& in, TargetFn target, int position, std::string_view text) {
    const std::size_t p0 = Index(position);
    return MapTargets(in, target, [&](std::string_view line, std::string& buf) -> Edit {
        if (text.empty() && line.size() >= p0) return Unchanged();
        CopyPadded(buf, line, p0 + text.size());
        // insert needs p0 within the buffer, which the padding ensures. Nothing is overwritten:
        // "XY" at position 3 of "abcd" gives "abXYcd".
        buf.insert(p0, text);
        return Changed(buf);
    });
}

LineList DeleteColumns(const LineList& in, TargetFn target, int first, int last) {
    const long long a0 = static_cast<long long>(Index(first));
    // Signed, so a `last` of 0 or less falls below a0 and deletes nothing.
    const long long b0 = static_cast<long long>(last) - 1;
    return MapTargets(in, target, [&](std::string_view line, std::string& buf) -> Edit {
        const long long length = static_cast<long long>(line.size());
        if (length < a0) return Unchanged();
        const long long end = b0 < length - 1 ? b0 : length - 1;  // stop at the line's end
        // Also catches an empty line, where end is -1. In "abcdef", columns 3 to 4 leave "abef"
        // and 3 to 99 leave "ab".
        if (end < a0) return Unchanged();
        buf.assign(line.substr(0, static_cast<std::size_t>(a0)));
        buf.append(line.substr(static_cast<std::size_t>(end) + 1));
        return Changed(buf);
    });
}

LineList AppendString(const LineList& in, TargetFn target, std::string_view text) {
    return MapTargets(in, target, [&](std::string_view line, std::string& buf) -> Edit {
        // Nothing to add, so the line stays shared.
        if (text.empty()) return Unchanged();
        buf.assign(line);
        buf.append(text);
        return Changed(buf);
    });
}

}  // namespace quillory::format
