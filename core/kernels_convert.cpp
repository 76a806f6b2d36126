// The code conversions as kernels: each a line converter of convert/, or one followed by the
// split of what it decoded at its line breaks.
#include <cstring>
#include <string>
#include <string_view>

#include "convert/code_table.h"
#include "convert/codes.h"
#include "convert/mime.h"
#include "convert/sjis.h"
#include "core/kernels.h"

namespace quillory::kernels {

namespace {

using core::Carry;
using core::KernelRun;
using core::Summary;
using core::Targets;

// The function is a template argument because LineKernel holds plain function pointers, which have
// no room for a captured one.
template <std::size_t (*B)(std::size_t)>
std::size_t Bound(std::size_t size, const KernelRun&) {
    return B(size);
}

// Drops the carry and the report, so it suits only conversions that need nothing from the lines
// before and have nothing to report.
template <char* (*W)(std::string_view, char*)>
char* Plain(std::string_view line, char* out, Carry&, const KernelRun&, codes::Unconvertible*) {
    return W(line, out);
}

template <char* (*W)(std::string_view, char*, codes::Unconvertible*)>
char* Reporting(std::string_view line, char* out, Carry&, const KernelRun&,
                codes::Unconvertible* report) {
    return W(line, out, report);
}

// `carries` stays false in the result, so PieceSafe() holds: a conversion that depends on earlier
// lines must not be built with this.
template <std::size_t (*B)(std::size_t), char* (*W)(std::string_view, char*)>
constexpr Kernel Converting(const char* name) {
    Kernel k{name};
    k.line.bound = Bound<B>;
    k.line.write = Plain<W>;
    return k;
}

// Looks for ESC, SO and SI, the bytes that switch character sets in JIS text.
bool HasShiftByte(std::string_view line) {
    for (char c : line)
        if (c == 0x1B || c == 0x0E || c == 0x0F) return true;
    return false;
}

// Every line either sets the shift state whatever it was (it holds a shift, or a character that
// leaves or enters one) or leaves it alone; converting it from two different states tells
// which. The last line that sets it decides the block.
template <bool ToSjis>
void SummarizeJis(const LineList& lines, const Targets& target, const KernelRun& run, Summary& s) {
    std::string buffer;
    // Goes backwards so that the first line found to set the state is the block's last one. Empty
    // and non-target lines are passed over just as RunLineKernel leaves them unconverted. If no
    // line sets the state, `s.jis` stays unset and Compose keeps the incoming one.
    for (std::size_t i = lines.size(); i-- > 0;) {
        const std::string_view line = lines[i];
        if (line.empty() || !target(i)) continue;
        // Saves two trial conversions: JIS text without a shift byte leaves the state alone.
        if (ToSjis && !HasShiftByte(line)) continue;
        buffer.resize(ToSjis ? codes::JisToSjisBound(line.size())
                             : codes::SjisToJisBound(line.size()));
        // The trials start from states that differ in one field. A line that ends in kanji mode
        // either way makes them equal, and that is the block's state; a line that leaves the state
        // alone keeps them different, and the search goes on.
        codes::JisState a{false, false};
        codes::JisState b{true, false};
        for (codes::JisState* st : {&a, &b}) {
            if (ToSjis)
                codes::JisToSjisInto(line, buffer.data(), *st);
            else
                codes::SjisToJisInto(line, buffer.data(), *st, run.settings.jis);
        }
        if (a.kanji == b.kanji && a.kana == b.kana) {
            s.jis = a;
            return;
        }
    }
}

// `carry.jis` is both read and updated, so the lines must be converted in text order, each once.
char* JisWrite(std::string_view line, char* out, Carry& carry, const KernelRun&,
               codes::Unconvertible*) {
    return codes::JisToSjisInto(line, out, carry.jis);
}

// In a text that holds table codes, a code without a form in JIS or EUC-JP stays as it is, so
// the conversion back finds it (the forms stay within the plain conversions' bounds).
template <class Convert>
char* KeepingCodes(char* out, Convert&& convert) {
    // Keeps its capacity from line to line. Each thread has its own, and so has each lambda type,
    // since this is a template; `convert` must not re-enter the same instance, which would clear
    // the buffer under it.
    thread_local std::string buffer;
    buffer.clear();
    convert(buffer);
    if (!buffer.empty()) std::memcpy(out, buffer.data(), buffer.size());
    return out + buffer.size();
}

// Both branches advance `carry.jis`, so the shift state runs on whether or not the text holds
// table codes. A null table is treated like an empty one.
char* SjisJisWrite(std::string_view line, char* out, Carry& carry, const KernelRun& run,
                   codes::Unconvertible* report) {
    if (run.table && !run.table->empty())
        return KeepingCodes(out, [&](std::string& b) {
            codes::SjisToJisKeepingCodesLine(line, b, carry.jis, run.settings.jis, *run.table,
                                             report);
        });
    return codes::SjisToJisInto(line, out, carry.jis, run.settings.jis, report);
}

// The carry is unused: EUC-JP marks its characters by their byte values, with no shift state
// running from line to line.
char* SjisEucWrite(std::string_view line, char* out, Carry&, const KernelRun& run,
                   codes::Unconvertible* report) {
    if (run.table && !run.table->empty())
        return KeepingCodes(out, [&](std::string& b) {
            codes::SjisToEucKeepingCodesLine(line, b, *run.table, report);
        });
    return codes::SjisToEucReportingInto(line, out, report);
}

char* MimeWrite(std::string_view line, char* out, Carry&, const KernelRun& run,
                codes::Unconvertible* report) {
    return codes::MimeEncodeInto(line, out, run.settings.mimeCharset, report, run.table);
}

// Tests the pointer and not whether the table is empty, unlike the JIS and EUC writers: this
// decode can give new codes, so even an empty table needs the table bound.
std::size_t Utf8PercentBound(std::size_t size, const KernelRun& run) {
    return run.table ? codes::UrlPercentUtf8TableBound(size) : codes::UrlPercentUtf8Bound(size);
}

char* Utf8PercentWrite(std::string_view line, char* out, Carry&, const KernelRun& run,
                       codes::Unconvertible* report) {
    return codes::UrlPercentUtf8Into(line, out, report, run.table);
}

// The decoded %-forms may hold CR LF pairs: they become line breaks in the same operation, the
// target test asked again of the decoded lines.
template <const Kernel& Decode>
LineList DecodeAndSplit(const LineList& in, Targets& target, int& endLine, Carry& carry,
                        KernelRun& run) {
    // Decoding reads `in` and writes to this copy, so lines the sink keeps are already in place.
    LineList lines = in;
    core::ListSink sink{lines};
    core::RunLineKernel(Decode, in, sink, target, carry, run);
    // The split asks the test by the decoded lines, so this must come between the two steps. A
    // line "a%0D%0Ab" first decodes to one line holding CR LF and then splits into "a" and "b".
    // Decoding keeps the number of lines, which is why only the split gets `endLine`.
    target.Over(lines);
    return format::SplitLines(lines, target.Fn(), codes::Separator::CrLf, endLine);
}

template <codes::Separator S>
LineList Split(const LineList& in, Targets& target, int& endLine, Carry&, KernelRun&) {
    return format::SplitLines(in, target.Fn(), S, endLine);
}

// Adds to `run.count` instead of setting it, so blocks that share a run add up. The list is
// returned unchanged because a ListKernel has to return one; RunKernel ignores it.
LineList Count(const LineList& in, Targets& target, int&, Carry&, KernelRun& run) {
    for (std::size_t i = 0, n = in.size(); i < n; ++i)
        if (!in[i].empty() && target(i))
            run.count += static_cast<long long>(sjis::CountCharsIn(in[i]));
    return in;
}

// The decoding step of UrlPercentToSjis. It is a named object because DecodeAndSplit takes a
// reference to it as a template argument, which needs static storage.
constexpr Kernel kUrlPercentLine =
    Converting<codes::UrlPercentBound, codes::UrlPercentInto>("UrlPercent");
constexpr Kernel kUrlPercentUtf8Line = [] {
    Kernel k{"UrlPercentUtf8"};
    k.line.bound = Utf8PercentBound;
    k.line.write = Utf8PercentWrite;
    return k;
}();

}  // namespace

// `carries` is set because a line starts in the shift state the last converted line ended in.
// `sequential` stays false, since SummarizeJis can tell that state without the block being run.
const Kernel JisToSjis = [] {
    Kernel k{"JisToSjis"};
    k.line.bound = Bound<codes::JisToSjisBound>;
    k.line.write = JisWrite;
    k.summarize = SummarizeJis<true>;
    k.carries = true;
    return k;
}();

const Kernel SjisToJis = [] {
    Kernel k{"SjisToJis"};
    k.line.bound = Bound<codes::SjisToJisBound>;
    k.line.write = SjisJisWrite;
    k.summarize = SummarizeJis<false>;
    k.carries = true;
    k.reportsLines = true;
    return k;
}();

// Needs neither carry nor report, so the plain adapter is enough.
const Kernel EucToSjis = Converting<codes::EucToSjisBound, codes::EucToSjisInto>("EucToSjis");

const Kernel SjisToEuc = [] {
    Kernel k{"SjisToEuc"};
    k.line.bound = Bound<codes::SjisToEucBound>;
    k.line.write = SjisEucWrite;
    k.reportsLines = true;
    return k;
}();

// Set up as a list kernel because a decoded line can become several; the line kernel inside it is
// run by DecodeAndSplit, not by RunKernel.
const Kernel UrlPercentToSjis = [] {
    Kernel k{"UrlPercentToSjis"};
    k.list = DecodeAndSplit<kUrlPercentLine>;
    k.movesLines = true;
    return k;
}();

// Unlike the percent forms this has no split step, so the number of lines and the range's end stay
// the same.
const Kernel UrlEqualsToSjis =
    Converting<codes::UrlEqualsBound, codes::UrlEqualsInto>("UrlEqualsToSjis");

// `givesCodes` warns that the decode can add to the table, so a later kernel in the same pass
// could meet codes not given yet.
const Kernel UrlPercentUtf8ToSjis = [] {
    Kernel k{"UrlPercentUtf8ToSjis"};
    k.list = DecodeAndSplit<kUrlPercentUtf8Line>;
    k.movesLines = true;
    k.reportsLines = true;
    k.givesCodes = true;
    return k;
}();

const Kernel MimeEncode = [] {
    Kernel k{"MimeEncode"};
    k.line.bound = Bound<codes::MimeEncodeBound>;
    k.line.write = MimeWrite;
    k.reportsLines = true;
    return k;
}();

// Each line is split by itself, so nothing is carried although the number of lines can grow.
const Kernel CrToLineBreak = [] {
    Kernel k{"CrToLineBreak"};
    k.list = Split<codes::Separator::Cr>;
    k.movesLines = true;
    return k;
}();

const Kernel LfToLineBreak = [] {
    Kernel k{"LfToLineBreak"};
    k.list = Split<codes::Separator::Lf>;
    k.movesLines = true;
    return k;
}();

const Kernel CharsToHex = Converting<codes::CharsToHexBound, codes::CharsToHexInto>("CharsToHex");
const Kernel CharsToJisHex =
    Converting<codes::CharsToJisHexBound, codes::CharsToJisHexInto>("CharsToJisHex");
const Kernel HexToChars = Converting<codes::HexToCharsBound, codes::HexToCharsInto>("HexToChars");
const Kernel JisHexToChars =
    Converting<codes::JisHexToCharsBound, codes::JisHexToCharsInto>("JisHexToChars");

// `readsOnly` keeps RunKernel away from EditLines, and `counts` makes it return `run.count` as the
// outcome.
const Kernel CountChars = [] {
    Kernel k{"CountChars"};
    k.list = Count;
    k.counts = true;
    k.readsOnly = true;
    return k;
}();

}  // namespace quillory::kernels
