/*
 * Runs a kernel over a whole document, or over one block of a longer text. RunKernel fixes the
 * settings, starts from an empty carry and takes the path the kernel's fields select: reading
 * only, writing each line within a bound, appending, or building a new list under EditLines.
 * RunBlock makes the simpler choice between a line loop and a list function, and does not advance
 * the carry's line and target counts. Those come from Summarize, whose result Compose applies to
 * the carry that stood before the block.
 */
#include "core/kernel.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "core/doc.h"
#include "core/outcome.h"
#include "core/settings_store.h"

namespace quillory::core {

KernelSettings ReadKernelSettings(SettingsStore& settings) {
    KernelSettings s;
    s.jis.kana = codes::KanaMethodFromSetting(settings.ReadInt("Jis", "Kana", 0));
    s.jis.designation = settings.ReadInt("Jis", "Jis", 1);
    s.jis.asciiAtLineEnd = settings.ReadInt("System", "JisAsciiEol", 0) != 0;
    // Only the value 1 selects UTF-8; 0, 2 or anything else gives Auto.
    s.mimeCharset = settings.ReadInt("Mime", "Charset", 0) == 1 ? codes::MimeCharset::Utf8
                                                                : codes::MimeCharset::Auto;
    return s;
}

Carry Compose(const Carry& in, const Summary& s) {
    // With index 100 and a summary of 50 lines the result has index 150. An unset `jis` or
    // `blankRun` keeps the incoming value, and the copied `join` pointer shares its object with
    // `in`.
    Carry out = in;
    out.index += s.lines;
    out.targets += s.targets;
    if (s.jis) out.jis = *s.jis;
    if (s.blankRun) out.blankRun = *s.blankRun;
    return out;
}

void RunBlock(const Kernel& k, LineList& lines, Targets& target, int& endLine, Carry& carry,
              KernelRun& run) {
    if (k.IsLineKernel()) {
        ListSink sink{lines};
        RunLineKernel(k, lines, sink, target, carry, run);
        return;
    }
    LineList out = k.list(lines, target, endLine, carry, run);
    lines = std::move(out);
}

Summary Summarize(const Kernel& k, const LineList& lines, const Targets& target,
                  const KernelRun& run) {
    Summary s;
    s.lines = lines.size();
    if (k.summarize) k.summarize(lines, target, run, s);
    return s;
}

namespace {

// The document's target test over a list it is given (the document's own, or what a kernel
// made of it).
class DocumentTargets final : public Targets {
  public:
    DocumentTargets(const TargetLines& t, const LineList& lines) : t_(t), lines_(&lines) {}
    void Over(const LineList& lines) override { lines_ = &lines; }
    bool operator()(std::size_t i) const override { return t_.IsTarget(i, (*lines_)[i]); }
    format::TargetFn Fn() const override { return format::TargetFn(*this); }

  private:
    const TargetLines& t_;
    const LineList* lines_;
};

}  // namespace

Outcome RunKernel(Document& doc, const Kernel& k, const Parameters& parameters) {
    const KernelSettings settings = ReadKernelSettings(doc.Profile());
    codes::UnconvertibleInText unconvertible;
    KernelRun run{parameters, settings};
    run.table = &doc.Codes();
    run.unconvertible = &unconvertible;
    Carry carry;
    if (k.readsOnly) {
        const LineList& lines = doc.Lines();
        DocumentTargets target(doc.Target(), lines);
        // A copy, so the document's own range stays as it is whatever the kernel does to this one.
        int end = doc.Target().end();
        k.list(lines, target, end, carry, run);
    } else if (k.line.write) {
        // Every call shares `carry`, so the shift state one call leaves is the state the next call
        // starts from.
        unconvertible = doc.ConvertTargetLinesReporting(
            [&](std::size_t size) { return k.line.bound(size, run); },
            [&](std::string_view line, char* p, codes::Unconvertible* r) {
                return k.line.write(line, p, carry, run, r);
            });
    } else if (k.line.append) {
        doc.ConvertTargetLines(
            [&](std::string_view line, std::string& out) { k.line.append(line, out, run); });
    } else {
        doc.EditLines([&](const LineList& in, format::TargetFn, int& end) {
            DocumentTargets target(doc.Target(), in);
            LineList out = k.list(in, target, end, carry, run);
            if (k.rangeToStart) end = doc.Target().start();
            return out;
        });
    }
    if (k.counts) {
        // A document of more than 2^31 characters or replacements reports the largest count.
        return Outcome::Counted(std::min<long long>(run.count, INT32_MAX));
    }
    return Outcome::NotConverted(unconvertible);
}

}  // namespace quillory::core
