// A command's operation as a kernel: what it does to the lines, and what a run over a text cut
// into blocks needs to know of it. The document runs a kernel over its whole list as one block;
// the batch tool's stream runs the same kernel block by block, carrying its state between them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/codes.h"
#include "convert/mime.h"
#include "core/parameters.h"
#include "format/format.h"
#include "text/line_list.h"

namespace quillory {
class SettingsStore;
namespace codes {
class CodeTable;  // code_table.h
}
}  // namespace quillory

namespace quillory::core {

// What the kernels read from the settings, fixed when a run starts.
struct KernelSettings {
    codes::JisOptions jis;
    codes::MimeCharset mimeCharset = codes::MimeCharset::Auto;
};
KernelSettings ReadKernelSettings(SettingsStore& settings);

// The state of one kernel after all lines before a block.
struct Carry {
    unsigned long long index = 0;    // lines the kernel saw before
    unsigned long long targets = 0;  // target lines among them (the serial count)
    codes::JisState jis;
    bool blankRun = false;  // they ended in a run of blank target lines
    // Joining: whether the next target line starts a line, and the line still open. Only the
    // next block reads a carry, so it takes the open line over instead of copying it.
    std::shared_ptr<format::JoinCarry> join;
};

// What a block does to a kernel's carry, found without running the kernel: the JIS shift
// state and the blank run are set by the block's last line that sets them, or left.
struct Summary {
    unsigned long long lines = 0;
    unsigned long long targets = 0;
    std::optional<codes::JisState> jis;
    std::optional<bool> blankRun;
};

Carry Compose(const Carry& in, const Summary& summary);

// The target test over a block's lines, numbered from the block's first line. A kernel that
// makes new lines and then asks again (a decode that splits what it decoded) points it at them.
class Targets {
  public:
    virtual ~Targets() = default;
    virtual void Over(const LineList& lines) = 0;
    virtual bool operator()(std::size_t i) const = 0;
    // The test as format/'s operations take it, calling the concrete test directly.
    virtual format::TargetFn Fn() const = 0;
};

// Everything a kernel reads besides the lines and the carry, and what it reports.
struct KernelRun {
    KernelRun(const Parameters& p, const KernelSettings& s) : parameters(p), settings(s) {}
    const Parameters& parameters;
    const KernelSettings& settings;
    // The text's table of codes, for the kernels that give or read them; null: none.
    codes::CodeTable* table = nullptr;
    // What the conversions that count what they cannot convert could not (lines numbered from
    // the carry's index); null: not noted.
    codes::UnconvertibleInText* unconvertible = nullptr;
    long long count = 0;  // replacements made, characters counted
    // Where the block's lines may lie besides their list's storage (the block's input), for
    // the searches that scan it whole; empty: only the list.
    std::string_view input;
    // Whether this block ends the text (the join reads it).
    bool last = true;
    std::string scratch;  // reused from line to line
};

// A line kernel: each non-empty target line alone becomes its result. Either `write` puts at
// most `bound(size)` bytes at `out` and returns their end, or `append` (when `write` is null)
// appends the result to `out`.
struct LineKernel {
    std::size_t (*bound)(std::size_t size, const KernelRun& run) = nullptr;
    char* (*write)(std::string_view line, char* out, Carry& carry, const KernelRun& run,
                   codes::Unconvertible* report) = nullptr;
    void (*append)(std::string_view line, std::string& out, const KernelRun& run) = nullptr;
};

// A list operation over a run of lines (format/): the new list, the target test asked for
// every index of `in`; `endLine` is the range's end, moved by a kernel that moves lines.
using ListKernel = LineList (*)(const LineList& in, Targets& target, int& endLine, Carry& carry,
                                KernelRun& run);

// What a block does to the carry, for the carrying kernels whose state can be told without
// running them (see Summary).
using SummaryKernel = void (*)(const LineList& lines, const Targets& target, const KernelRun& run,
                               Summary& summary);

struct Kernel {
    const char* name;
    LineKernel line{};          // a line kernel when it has `write` or `append`
    ListKernel list = nullptr;  // otherwise
    SummaryKernel summarize = nullptr;
    // It adds or removes lines: a range's end then moves by a count over the whole text.
    bool movesLines = false;
    // State runs on from line to line (the JIS shift state, the serial count, a run of blank
    // lines, the line being joined): a text cut into pieces would come out otherwise.
    bool carries = false;
    // Its carry is known only by running the block before (`summarize` cannot tell it).
    bool sequential = false;
    // After it the range is the line it started on alone (the joined line).
    bool rangeToStart = false;
    // It reads a line's number only to say where what it could not convert is.
    bool reportsLines = false;
    // It counts (replacements, characters) and reports the count.
    bool counts = false;
    // It only reads the lines: no undo, the document stays unmodified.
    bool readsOnly = false;
    // It gives table codes (code_table.h) as it goes: what runs after it in the same pass
    // could meet codes the whole document gives only later.
    bool givesCodes = false;

    bool IsLineKernel() const { return line.write || line.append; }
    // Whether the text cut at line ends, run piece by piece and put back together, gives the
    // same bytes.
    bool PieceSafe() const { return !carries; }
};

// Runs a line kernel over `lines`: `keep(i)` for a line it leaves, `write(i, bound, w)` for a
// line written in place by `w(p)`, `set(i, bytes)` for one given whole.
// `target` is a Targets, or its concrete type for a direct call per line.
template <class Sink, class Target>
void RunLineKernel(const Kernel& k, const LineList& lines, Sink& sink, const Target& target,
                   Carry& carry, KernelRun& run) {
    const std::size_t n = lines.size();
    if (k.line.write) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view line = lines[i];
            if (line.empty() || !target(i)) {
                sink.Keep(i);
                continue;
            }
            codes::Unconvertible report;
            sink.Write(i, k.line.bound(line.size(), run),
                       [&](char* p) { return k.line.write(line, p, carry, run, &report); });
            if (report.count && run.unconvertible)
                run.unconvertible->Add(report, static_cast<std::size_t>(carry.index + i));
        }
        return;
    }
    std::string& buffer = run.scratch;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || !target(i)) {
            sink.Keep(i);
            continue;
        }
        buffer.clear();
        k.line.append(line, buffer, run);
        if (buffer != line)
            sink.Set(i, buffer);
        else
            sink.Keep(i);
    }
}

// The sink that puts a line kernel's results back into the list.
struct ListSink {
    LineList& lines;
    void Keep(std::size_t) {}
    template <class Writer>
    void Write(std::size_t i, std::size_t bound, Writer&& write) {
        lines.rewrite(i, bound, write);
    }
    void Set(std::size_t i, std::string_view bytes) { lines.set(i, bytes); }
};

// Runs `k` over a block's lines: a line kernel in place, a list kernel into a new list that
// then replaces them. `target` is over `lines`.
void RunBlock(const Kernel& k, LineList& lines, Targets& target, int& endLine, Carry& carry,
              KernelRun& run);

// What the block does to the carry of `k`, without running it.
Summary Summarize(const Kernel& k, const LineList& lines, const Targets& target,
                  const KernelRun& run);

}  // namespace quillory::core

namespace quillory {
class Document;
struct Outcome;
namespace core {
// Runs `k` over the whole document as one block with an empty carry, in the operation frame.
Outcome RunKernel(Document& doc, const Kernel& k, const Parameters& parameters);
}  // namespace core
}  // namespace quillory
