#include "cli/stream_block.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>

#include "convert/forms.h"
#include "convert/sjis.h"
#include "format/format.h"

namespace quillory::cli::stream {

namespace {

forms::Width FormsWidth(int mode) {
    switch (mode) {
        case 1:
            return forms::Width::Alphabet;
        case 2:
            return forms::Width::Digits;
        case 3:
            return forms::Width::Kana;
        default:
            return forms::Width::All;
    }
}

// The document's frames around the line converters, over a block.
template <class Target, class Bound, class Writer>
void ConvertInto(LineList& lines, const Target& target, Bound&& bound, Writer&& write) {
    for (std::size_t i = 0, n = lines.size(); i < n; ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || !target(i)) continue;
        lines.rewrite(i, bound(line.size()), [&](char* p) { return write(line, p); });
    }
}

template <class Target, class Converter>
void ConvertAppending(LineList& lines, const Target& target, Converter&& convert,
                      std::string& buffer) {
    for (std::size_t i = 0, n = lines.size(); i < n; ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || !target(i)) continue;
        buffer.clear();
        convert(line, buffer);
        if (buffer != line) lines.set(i, buffer);
    }
}

template <class Target>
void ChangeCase(LineList& lines, const Target& target, bool (*change)(char*, std::size_t),
                std::string& buffer) {
    for (std::size_t i = 0, n = lines.size(); i < n; ++i) {
        if (!target(i)) continue;
        buffer.assign(lines[i]);
        if (change(buffer.data(), buffer.size())) lines.set(i, buffer);
    }
}

bool HasShiftByte(std::string_view line) {
    for (char c : line)
        if (c == 0x1B || c == 0x0E || c == 0x0F) return true;
    return false;
}

bool SameState(codes::JisState a, codes::JisState b) {
    return a.kanji == b.kanji && a.kana == b.kana;
}

}  // namespace

Summary Summarize(const StreamOp& op, const LineList& lines, unsigned long long index,
                  Scratch& scratch) {
    Summary s;
    const std::size_t n = lines.size();
    s.lines = n;
    auto target = [&](std::size_t i) { return op.targets.Test(index + i, lines[i]); };
    switch (op.action) {
        case Action::JisToSjis:
        case Action::SjisToJis: {
            // Every line either sets the shift state whatever it was (it holds a shift, or a
            // character that leaves or enters one) or leaves it alone; converting it from two
            // different states tells which. The last line that sets it decides the block.
            const bool toSjis = op.action == Action::JisToSjis;
            for (std::size_t i = n; i-- > 0;) {
                const std::string_view line = lines[i];
                if (line.empty() || !target(i)) continue;
                if (toSjis && !HasShiftByte(line)) continue;
                scratch.text.resize(toSjis ? codes::JisToSjisBound(line.size())
                                           : codes::SjisToJisBound(line.size()));
                codes::JisState a{false, false};
                codes::JisState b{true, false};
                for (codes::JisState* st : {&a, &b}) {
                    if (toSjis)
                        codes::JisToSjisInto(line, scratch.text.data(), *st);
                    else
                        codes::SjisToJisInto(line, scratch.text.data(), *st, op.jis);
                }
                if (SameState(a, b)) {
                    s.jis = a;
                    break;
                }
            }
            break;
        }
        case Action::CollapseBlankLines:
            for (std::size_t i = n; i-- > 0;)
                if (target(i)) {
                    s.blankRun = format::IsBlankLine(lines[i]);
                    break;
                }
            break;
        case Action::EmbedSerialNumbers:
            for (std::size_t i = 0; i < n; ++i) s.targets += target(i) ? 1 : 0;
            break;
        default:
            break;
    }
    return s;
}

Carry Compose(const Carry& in, const Summary& s) {
    Carry out = in;
    out.index += s.lines;
    out.targets += s.targets;
    if (s.jis) out.jis = *s.jis;
    if (s.blankRun) out.blankRun = *s.blankRun;
    return out;
}

LineList RunOp(const StreamOp& op, LineList lines, const Carry& in, long long& count,
               Scratch& scratch) {
    const unsigned long long base = in.index;
    const LineList* current = &lines;
    auto target = [&op, &current, base](std::size_t i) {
        return op.targets.Test(base + i, (*current)[i]);
    };
    auto n = [&op](std::size_t i) { return op.numbers[i]; };
    auto t = [&op](std::size_t i) -> const std::string& { return op.texts[i]; };
    int endLine = 0;  // the range of a streamed run never moves (see PlanStream)
    std::string& buffer = scratch.text;
    switch (op.action) {
        case Action::JisToSjis: {
            codes::JisState state = in.jis;
            ConvertInto(lines, target, codes::JisToSjisBound, [&](std::string_view l, char* p) {
                return codes::JisToSjisInto(l, p, state);
            });
            return lines;
        }
        case Action::SjisToJis: {
            codes::JisState state = in.jis;
            ConvertInto(lines, target, codes::SjisToJisBound, [&](std::string_view l, char* p) {
                return codes::SjisToJisInto(l, p, state, op.jis);
            });
            return lines;
        }
        case Action::EucToSjis:
            ConvertInto(lines, target, codes::EucToSjisBound, codes::EucToSjisInto);
            return lines;
        case Action::SjisToEuc:
            ConvertInto(lines, target, codes::SjisToEucBound, codes::SjisToEucInto);
            return lines;
        case Action::UrlPercentToSjis: {
            ConvertInto(lines, target, codes::UrlPercentBound, codes::UrlPercentInto);
            // The split asks the target test again, of the decoded lines.
            return format::SplitLines(lines, target, codes::Separator::CrLf, endLine);
        }
        case Action::UrlEqualsToSjis:
            ConvertInto(lines, target, codes::UrlEqualsBound, codes::UrlEqualsInto);
            return lines;
        case Action::CrToLineBreak:
            return format::SplitLines(lines, target, codes::Separator::Cr, endLine);
        case Action::LfToLineBreak:
            return format::SplitLines(lines, target, codes::Separator::Lf, endLine);
        case Action::CharsToHex:
            ConvertInto(lines, target, codes::CharsToHexBound, codes::CharsToHexInto);
            return lines;
        case Action::CharsToJisHex:
            ConvertInto(lines, target, codes::CharsToJisHexBound, codes::CharsToJisHexInto);
            return lines;
        case Action::HexToChars:
            ConvertInto(lines, target, codes::HexToCharsBound, codes::HexToCharsInto);
            return lines;
        case Action::JisHexToChars:
            ConvertInto(lines, target, codes::JisHexToCharsBound, codes::JisHexToCharsInto);
            return lines;
        case Action::ToHalfWidth: {
            const forms::Width w = FormsWidth(n(0));
            ConvertAppending(
                lines, target,
                [w](std::string_view l, std::string& o) { forms::ToHalfWidth(l, o, w); }, buffer);
            return lines;
        }
        case Action::ToFullWidth: {
            const forms::Width w = FormsWidth(n(0));
            ConvertAppending(
                lines, target,
                [w](std::string_view l, std::string& o) { forms::ToFullWidth(l, o, w); }, buffer);
            return lines;
        }
        case Action::UpperAscii:
            ChangeCase(lines, target, forms::UpperAsciiInPlace, buffer);
            return lines;
        case Action::LowerAscii:
            ChangeCase(lines, target, forms::LowerAsciiInPlace, buffer);
            return lines;
        case Action::UpperWide:
            ConvertAppending(lines, target, forms::UpperWide, buffer);
            return lines;
        case Action::LowerWide:
            ConvertAppending(lines, target, forms::LowerWide, buffer);
            return lines;
        case Action::HiraganaToKatakana:
            ConvertAppending(lines, target, forms::HiraganaToKatakana, buffer);
            return lines;
        case Action::KatakanaToHiragana:
            ConvertAppending(lines, target, forms::KatakanaToHiragana, buffer);
            return lines;
        case Action::WrapLines:
            return format::WrapLines(lines, target, n(0), endLine);
        case Action::IndentWrapLines:
            return format::IndentWrapLines(lines, target, n(0), endLine);
        case Action::CutLines:
            return format::CutLines(lines, target, n(0));
        case Action::IndentLines:
            return format::IndentLines(lines, target, n(0));
        case Action::DeleteTargetLines:
            return format::DeleteTargetLines(lines, target, endLine);
        case Action::DeleteBlankLines:
            return format::DeleteBlankLines(lines, target, endLine);
        case Action::CollapseBlankLines: {
            bool run = in.blankRun;
            return format::CollapseBlankLines(lines, target, endLine, run);
        }
        case Action::ClearBlankOnlyLines:
            return format::ClearBlankOnlyLines(lines, target);
        case Action::TrimLeadingBlanks:
            return format::TrimLeadingBlanks(lines, target);
        case Action::TrimTrailingBlanks:
            return format::TrimTrailingBlanks(lines, target);
        case Action::AppendString:
            return format::AppendString(lines, target, t(0));
        case Action::EmbedString:
            return format::EmbedString(lines, target, n(0), t(0));
        case Action::InsertString:
            return format::InsertString(lines, target, n(0), t(0));
        case Action::DeleteColumns:
            return format::DeleteColumns(lines, target, n(0), n(1));
        case Action::EmbedSerialNumbers: {
            // Numbering goes on from the target lines before: the block's first number is the
            // one the whole text gives its next target line.
            format::SerialFormat f = op.serial;
            f.initial = format::SerialValue(f.initial, f.increment, in.targets + 1);
            return format::EmbedSerialNumbers(lines, target, f);
        }
        case Action::ReplaceString: {
            format::Replaced r = format::ReplaceString(lines, target, t(0), t(1));
            count += r.count;
            return std::move(r.lines);
        }
        case Action::ReplaceRange: {
            format::Replaced r = format::ReplaceRange(lines, target, t(0), t(1), t(2));
            count += r.count;
            return std::move(r.lines);
        }
        case Action::CountChars:
            for (std::size_t i = 0, k = lines.size(); i < k; ++i)
                if (!lines[i].empty() && target(i))
                    count += static_cast<long long>(sjis::CountCharsIn(lines[i]));
            return lines;
        default:
            return lines;  // target and setting steps are folded into the plan
    }
}

void Bytes::Append(const char* p, std::size_t n) {
    if (n == 0) return;
    std::memcpy(Extend(n), p, n);
    size_ += n;
}

char* Bytes::Extend(std::size_t n) {
    if (capacity_ - size_ < n) {
        const std::size_t cap = std::max({capacity_ * 2, size_ + n, std::size_t{64} << 10});
        std::unique_ptr<char[]> bigger(new char[cap]);
        if (size_) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = cap;
    }
    return data_.get() + size_;
}

void Assemble(const LineList& lines, const char* input, std::size_t inputSize,
              std::string_view terminator, Output& out) {
    // Short slices are copied: a separate piece costs more to write than its bytes to copy.
    constexpr std::size_t kMinSlice = 4096;
    out.bytes.clear();
    out.pieces.clear();
    out.total = 0;
    const auto lo = reinterpret_cast<std::uintptr_t>(input);
    const auto hi = lo + inputSize;
    const std::size_t tn = terminator.size();
    std::size_t copied = 0;  // the start of the bytes not yet in a piece
    const char* run = nullptr;
    const char* runEnd = nullptr;
    auto flushCopied = [&] {
        if (out.bytes.size() > copied)
            out.pieces.push_back({false, copied, out.bytes.size() - copied});
        copied = out.bytes.size();
    };
    auto flushRun = [&] {
        if (!run) return;
        const std::size_t len = static_cast<std::size_t>(runEnd - run);
        if (len >= kMinSlice) {
            flushCopied();
            out.pieces.push_back({true, static_cast<std::size_t>(run - input), len});
        } else {
            out.bytes.Append(run, len);
        }
        run = nullptr;
    };
    for (const std::string_view line : lines) {
        const auto at = reinterpret_cast<std::uintptr_t>(line.data());
        const std::size_t n = line.size();
        out.total += n + tn;
        if (line.data() && at >= lo && at + n + tn <= hi &&
            std::memcmp(line.data() + n, terminator.data(), tn) == 0) {
            if (run && line.data() == runEnd) {
                runEnd += n + tn;
                continue;
            }
            flushRun();
            run = line.data();
            runEnd = run + n + tn;
            continue;
        }
        flushRun();
        char* p = out.bytes.Extend(n + tn);
        if (n) std::memcpy(p, line.data(), n);
        std::memcpy(p + n, terminator.data(), tn);
        out.bytes.Commit(n + tn);
    }
    flushRun();
    flushCopied();
}

}  // namespace quillory::cli::stream
