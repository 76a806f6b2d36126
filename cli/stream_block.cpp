#include "cli/stream_block.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>

#include "convert/forms.h"
#include "convert/mime.h"
#include "convert/sjis.h"
#include "format/format.h"
#include "format/line_search.h"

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

// Where a frame puts its lines: back into the block's list (for the operations after it) or
// straight into the block's output (the last operation).
struct ListSink {
    LineList& lines;
    void Keep(std::size_t) {}
    template <class Writer>
    void Write(std::size_t i, std::size_t bound, Writer&& write) {
        lines.rewrite(i, bound, write);
    }
    void Set(std::size_t i, std::string_view bytes) { lines.set(i, bytes); }
};

struct OutputSink {
    const LineList& lines;
    OutputBuilder& out;
    void Keep(std::size_t i) { out.Line(lines[i]); }
    template <class Writer>
    void Write(std::size_t, std::size_t bound, Writer&& write) {
        out.Written(bound, write);
    }
    void Set(std::size_t, std::string_view bytes) {
        out.Written(bytes.size(), [&](char* p) {
            if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
            return p + bytes.size();
        });
    }
};

// The document's frames around the line converters, over a block.
template <class Sink, class Target, class Bound, class Writer>
void ConvertInto(const LineList& lines, Sink& sink, const Target& target, Bound&& bound,
                 Writer&& write) {
    for (std::size_t i = 0, n = lines.size(); i < n; ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || !target(i)) {
            sink.Keep(i);
            continue;
        }
        sink.Write(i, bound(line.size()), [&](char* p) { return write(line, p); });
    }
}

// The same for a converter that notes what it cannot convert, line `base + i` for line i.
template <class Sink, class Target, class Bound, class Writer>
void ConvertIntoReporting(const LineList& lines, Sink& sink, const Target& target, Bound&& bound,
                          unsigned long long base, codes::UnconvertibleInText* total,
                          Writer&& write) {
    for (std::size_t i = 0, n = lines.size(); i < n; ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || !target(i)) {
            sink.Keep(i);
            continue;
        }
        codes::Unconvertible report;
        sink.Write(i, bound(line.size()), [&](char* p) { return write(line, p, &report); });
        if (report.count && total) total->Add(report, static_cast<std::size_t>(base + i));
    }
}

template <class Sink, class Target, class Converter>
void ConvertAppending(const LineList& lines, Sink& sink, const Target& target, Converter&& convert,
                      std::string& buffer) {
    for (std::size_t i = 0, n = lines.size(); i < n; ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || !target(i)) {
            sink.Keep(i);
            continue;
        }
        buffer.clear();
        convert(line, buffer);
        if (buffer != line)
            sink.Set(i, buffer);
        else
            sink.Keep(i);
    }
}

template <class Sink, class Target>
void ChangeCase(const LineList& lines, Sink& sink, const Target& target,
                bool (*change)(char*, std::size_t), std::string& buffer) {
    for (std::size_t i = 0, n = lines.size(); i < n; ++i) {
        if (!target(i)) {
            sink.Keep(i);
            continue;
        }
        buffer.assign(lines[i]);
        if (change(buffer.data(), buffer.size()))
            sink.Set(i, buffer);
        else
            sink.Keep(i);
    }
}

// The operations that convert line by line, through `sink`; false for the others.
template <class Sink, class Target>
bool ConvertLines(const StreamOp& op, const LineList& lines, Sink& sink, const Target& target,
                  const Carry& in, std::string& buffer, codes::UnconvertibleInText* report,
                  const codes::CodeTable* table) {
    switch (op.action) {
        case Op::JisToSjis: {
            codes::JisState state = in.jis;
            ConvertInto(
                lines, sink, target, codes::JisToSjisBound,
                [&](std::string_view l, char* p) { return codes::JisToSjisInto(l, p, state); });
            return true;
        }
        case Op::SjisToJis: {
            codes::JisState state = in.jis;
            ConvertIntoReporting(lines, sink, target, codes::SjisToJisBound, in.index, report,
                                 [&](std::string_view l, char* p, codes::Unconvertible* r) {
                                     return codes::SjisToJisInto(l, p, state, op.jis, r);
                                 });
            return true;
        }
        case Op::EucToSjis:
            ConvertInto(lines, sink, target, codes::EucToSjisBound, codes::EucToSjisInto);
            return true;
        case Op::SjisToEuc:
            ConvertIntoReporting(lines, sink, target, codes::SjisToEucBound, in.index, report,
                                 codes::SjisToEucReportingInto);
            return true;
        case Op::UrlEqualsToSjis:
            ConvertInto(lines, sink, target, codes::UrlEqualsBound, codes::UrlEqualsInto);
            return true;
        case Op::MimeEncode: {
            const auto charset =
                op.numbers[0] == 1 ? codes::MimeCharset::Utf8 : codes::MimeCharset::Auto;
            ConvertIntoReporting(
                lines, sink, target, codes::MimeEncodeBound, in.index, report,
                [charset, table](std::string_view l, char* p, codes::Unconvertible* r) {
                    return codes::MimeEncodeInto(l, p, charset, r, table);
                });
            return true;
        }
        case Op::CharsToHex:
            ConvertInto(lines, sink, target, codes::CharsToHexBound, codes::CharsToHexInto);
            return true;
        case Op::CharsToJisHex:
            ConvertInto(lines, sink, target, codes::CharsToJisHexBound, codes::CharsToJisHexInto);
            return true;
        case Op::HexToChars:
            ConvertInto(lines, sink, target, codes::HexToCharsBound, codes::HexToCharsInto);
            return true;
        case Op::JisHexToChars:
            ConvertInto(lines, sink, target, codes::JisHexToCharsBound, codes::JisHexToCharsInto);
            return true;
        case Op::ToHalfWidth: {
            const forms::Width w = FormsWidth(op.numbers[0]);
            ConvertAppending(
                lines, sink, target,
                [w](std::string_view l, std::string& o) { forms::ToHalfWidth(l, o, w); }, buffer);
            return true;
        }
        case Op::ToFullWidth: {
            const forms::Width w = FormsWidth(op.numbers[0]);
            ConvertAppending(
                lines, sink, target,
                [w](std::string_view l, std::string& o) { forms::ToFullWidth(l, o, w); }, buffer);
            return true;
        }
        case Op::UpperAscii:
            ChangeCase(lines, sink, target, forms::UpperAsciiInPlace, buffer);
            return true;
        case Op::LowerAscii:
            ChangeCase(lines, sink, target, forms::LowerAsciiInPlace, buffer);
            return true;
        case Op::UpperWide:
            ConvertAppending(lines, sink, target, forms::UpperWide, buffer);
            return true;
        case Op::LowerWide:
            ConvertAppending(lines, sink, target, forms::LowerWide, buffer);
            return true;
        case Op::HiraganaToKatakana:
            ConvertAppending(lines, sink, target, forms::HiraganaToKatakana, buffer);
            return true;
        case Op::KatakanaToHiragana:
            ConvertAppending(lines, sink, target, forms::KatakanaToHiragana, buffer);
            return true;
        default:
            return false;
    }
}

// Where a block's lines may lie: in the block's input or in storage of their list.
std::vector<std::string_view> StorageOf(const LineList& lines, const Scratch& scratch) {
    std::vector<std::string_view> storage = lines.StorageInUse();
    if (!scratch.input.empty()) storage.push_back(scratch.input);
    return storage;
}

// The target test over a block's lines with a search text answered for all of them in one
// scan first; lines numbered from `base`.
class BlockTargets {
  public:
    BlockTargets(const StreamOp& op, const LineList& lines, unsigned long long base,
                 Scratch& scratch)
        : targets_(op.targets), lines_(lines), base_(base), found_(scratch.found) {
        searched_ = !targets_.search.empty();
        if (searched_)
            format::LinesContaining(lines, targets_.search, StorageOf(lines, scratch), found_);
    }
    bool operator()(std::size_t i) const {
        return searched_ ? targets_.TestFound(base_ + i, found_[i] != 0)
                         : targets_.Test(base_ + i, lines_[i]);
    }

  private:
    const StreamTargets& targets_;
    const LineList& lines_;
    unsigned long long base_;
    std::vector<char>& found_;  // the scratch vector: one BlockTargets in use at a time
    bool searched_ = false;
};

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
    const BlockTargets target(op, lines, index, scratch);
    switch (op.action) {
        case Op::JisToSjis:
        case Op::SjisToJis: {
            // Every line either sets the shift state whatever it was (it holds a shift, or a
            // character that leaves or enters one) or leaves it alone; converting it from two
            // different states tells which. The last line that sets it decides the block.
            const bool toSjis = op.action == Op::JisToSjis;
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
        case Op::CollapseBlankLines:
            for (std::size_t i = n; i-- > 0;)
                if (target(i)) {
                    s.blankRun = format::IsBlankLine(lines[i]);
                    break;
                }
            break;
        case Op::EmbedSerialNumbers:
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
    const BlockTargets target(op, lines, base, scratch);
    auto n = [&op](std::size_t i) { return op.numbers[i]; };
    auto t = [&op](std::size_t i) -> const std::string& { return op.texts[i]; };
    int endLine = 0;  // the range of a streamed run never moves (see PlanStream)
    std::string& buffer = scratch.text;
    {
        ListSink sink{lines};
        if (ConvertLines(op, lines, sink, target, in, buffer, scratch.unconvertible, scratch.table))
            return lines;
    }
    switch (op.action) {
        case Op::UrlPercentToSjis: {
            ListSink sink{lines};
            ConvertInto(lines, sink, target, codes::UrlPercentBound, codes::UrlPercentInto);
            // The split asks the target test again, of the decoded lines.
            const BlockTargets decoded(op, lines, base, scratch);
            return format::SplitLines(lines, decoded, codes::Separator::CrLf, endLine);
        }
        case Op::UrlPercentUtf8ToSjis: {
            ListSink sink{lines};
            // With the run's table, as the document's conversion (the engine then encodes).
            codes::CodeTable* const table = scratch.table;
            ConvertIntoReporting(
                lines, sink, target,
                table ? codes::UrlPercentUtf8TableBound : codes::UrlPercentUtf8Bound, base,
                scratch.unconvertible,
                [table](std::string_view l, char* p, codes::Unconvertible* r) {
                    return codes::UrlPercentUtf8Into(l, p, r, table);
                });
            // As for the %-form: the split asks the target test again, of the decoded lines.
            const BlockTargets decoded(op, lines, base, scratch);
            return format::SplitLines(lines, decoded, codes::Separator::CrLf, endLine);
        }
        case Op::CrToLineBreak:
            return format::SplitLines(lines, target, codes::Separator::Cr, endLine);
        case Op::LfToLineBreak:
            return format::SplitLines(lines, target, codes::Separator::Lf, endLine);
        case Op::WrapLines:
            return format::WrapLines(lines, target, n(0), endLine);
        case Op::IndentWrapLines:
            return format::IndentWrapLines(lines, target, n(0), endLine);
        case Op::CutLines:
            return format::CutLines(lines, target, n(0));
        case Op::IndentLines:
            return format::IndentLines(lines, target, n(0));
        case Op::DeleteTargetLines:
            return format::DeleteTargetLines(lines, target, endLine);
        case Op::DeleteBlankLines:
            return format::DeleteBlankLines(lines, target, endLine);
        case Op::CollapseBlankLines: {
            bool run = in.blankRun;
            return format::CollapseBlankLines(lines, target, endLine, run);
        }
        case Op::ClearBlankOnlyLines:
            return format::ClearBlankOnlyLines(lines, target);
        case Op::TrimLeadingBlanks:
            return format::TrimLeadingBlanks(lines, target);
        case Op::TrimTrailingBlanks:
            return format::TrimTrailingBlanks(lines, target);
        case Op::AppendString:
            return format::AppendString(lines, target, t(0));
        case Op::EmbedString:
            return format::EmbedString(lines, target, n(0), t(0));
        case Op::InsertString:
            return format::InsertString(lines, target, n(0), t(0));
        case Op::DeleteColumns:
            return format::DeleteColumns(lines, target, n(0), n(1));
        case Op::EmbedSerialNumbers: {
            // Numbering goes on from the target lines before: the block's first number is the
            // one the whole text gives its next target line.
            format::SerialFormat f = op.serial;
            f.initial = format::SerialValue(f.initial, f.increment, in.targets + 1);
            return format::EmbedSerialNumbers(lines, target, f);
        }
        case Op::ReplaceString: {
            format::Replaced r =
                format::ReplaceRange(lines, target, t(0), {}, t(1), StorageOf(lines, scratch));
            count += r.count;
            return std::move(r.lines);
        }
        case Op::ReplaceRange: {
            format::Replaced r =
                format::ReplaceRange(lines, target, t(0), t(1), t(2), StorageOf(lines, scratch));
            count += r.count;
            return std::move(r.lines);
        }
        case Op::CountChars:
            for (std::size_t i = 0, k = lines.size(); i < k; ++i)
                if (!lines[i].empty() && target(i))
                    count += static_cast<long long>(sjis::CountCharsIn(lines[i]));
            return lines;
        default:
            return lines;  // target and setting steps are folded into the plan
    }
}

LineList JoinBlock(const StreamOp& op, const LineList& lines, const Carry& in, bool last,
                   Carry& out, Scratch& scratch) {
    const BlockTargets target(op, lines, in.index, scratch);
    out = in;
    out.index += lines.size();
    if (!out.join) out.join = std::make_shared<format::JoinCarry>();
    return format::JoinLines(lines, target, *out.join, last);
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

OutputBuilder::OutputBuilder(Output& out, const char* input, std::size_t inputSize,
                             std::string_view terminator)
    : out_(out), input_(input), inputSize_(inputSize), terminator_(terminator) {
    out_.bytes.clear();
    out_.pieces.clear();
    out_.total = 0;
}

void OutputBuilder::Line(std::string_view line) {
    const auto lo = reinterpret_cast<std::uintptr_t>(input_);
    const auto at = reinterpret_cast<std::uintptr_t>(line.data());
    const std::size_t n = line.size();
    const std::size_t tn = terminator_.size();
    out_.total += n + tn;
    auto terminated = [&] {
        const char* e = line.data() + n;
        for (std::size_t k = 0; k < tn; ++k)
            if (e[k] != terminator_[k]) return false;
        return true;
    };
    if (line.data() && at >= lo && at + n + tn <= lo + inputSize_ && terminated()) {
        if (run_ && line.data() == runEnd_) {
            runEnd_ += n + tn;
            return;
        }
        EndRun();
        run_ = line.data();
        runEnd_ = run_ + n + tn;
        return;
    }
    EndRun();
    char* p = out_.bytes.Extend(n + tn);
    if (n) std::memcpy(p, line.data(), n);
    std::memcpy(p + n, terminator_.data(), tn);
    out_.bytes.Commit(n + tn);
}

void OutputBuilder::EndCopied() {
    if (out_.bytes.size() > copied_)
        out_.pieces.push_back({false, copied_, out_.bytes.size() - copied_});
    copied_ = out_.bytes.size();
}

void OutputBuilder::EndRun() {
    // Short slices are copied: a separate piece costs more to write than its bytes to copy.
    constexpr std::size_t kMinSlice = 4096;
    if (!run_) return;
    const auto len = static_cast<std::size_t>(runEnd_ - run_);
    if (len >= kMinSlice) {
        EndCopied();
        out_.pieces.push_back({true, static_cast<std::size_t>(run_ - input_), len});
    } else {
        out_.bytes.Append(run_, len);
    }
    run_ = nullptr;
}

void OutputBuilder::Finish() {
    EndRun();
    EndCopied();
}

void Assemble(const LineList& lines, OutputBuilder& out) {
    for (const std::string_view line : lines) out.Line(line);
    out.Finish();
}

bool RunOpInto(const StreamOp& op, LineList& lines, const Carry& in, Scratch& scratch,
               OutputBuilder& out) {
    const BlockTargets target(op, lines, in.index, scratch);
    OutputSink sink{lines, out};
    if (!ConvertLines(op, lines, sink, target, in, scratch.text, scratch.unconvertible,
                      scratch.table))
        return false;
    out.Finish();
    return true;
}

}  // namespace quillory::cli::stream
