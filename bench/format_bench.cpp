// Throughput of the line editing operations on a corpus file, each run as the document runs it
// (snapshot, new list, modified flag), all lines targeted.
//   format_bench CORPUS      (generate with bench/gen_corpus.py /dev/shm/corpus.sjis --mb 100)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "core/doc.h"
#include "tests/support/test_doc.h"

using namespace quillory;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: format_bench CORPUS\n");
        return 2;
    }
    struct stat st {};
    if (::stat(argv[1], &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    // The file size, line ends included, is the base of every rate below, whatever an operation
    // leaves of the text.
    const double bytes = static_cast<double>(st.st_size);
    MemorySettings profile;
    Document doc(profile);
    if (!doc.Open(argv[1]).ok()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::printf("lines: %zu, %.1f MB\n", doc.GetLineCount(), bytes / (1024.0 * 1024.0));

    // The operations below write `replaced` through a reference; only the two replace operations
    // set it.
    int replaced = 0;
    std::size_t linesAfter = 0;
    // The vector has the same name as the namespace, yet `ops::Wrap` still finds the function: a
    // name before `::` is looked up among namespaces and types, not variables.
    const std::vector<std::pair<std::string, std::function<void()>>> ops = {
        {"WrapLines (72)", [&] { ops::Wrap(doc, 72); }},
        {"TrimTrailingBlanks", [&] { ops::TrimTrailingBlanks(doc); }},
        {"DeleteBlankLines", [&] { ops::DeleteBlankLines(doc); }},
        {"ReplaceString (abc->xyz)", [&] { replaced = ops::ReplaceString(doc, "abc", "xyz"); }},
        {"JoinLines", [&] { ops::JoinLines(doc); }},
        {"TrimLeadingBlanks", [&] { ops::TrimLeadingBlanks(doc); }},
        {"CollapseBlankLines", [&] { ops::CollapseBlankLines(doc); }},
        {"IndentWrapLines (40)", [&] { ops::IndentWrap(doc, 40); }},
        {"CutLines (40)", [&] { ops::Cut(doc, 40); }},
        {"ReplaceRange (ID .. space)", [&] { replaced = ops::ReplaceRange(doc, "ID", " ", ""); }},
    };
    for (const auto& [name, op] : ops) {
        // Each run starts from the loaded text: undo (not timed) brings it back.
        double s = 1e30;
        // The loop is written out instead of calling Best, which would time the undo together with
        // the operation.
        for (int rep = 0; rep < 3; ++rep) {
            const auto t0 = std::chrono::steady_clock::now();
            op();
            s = std::min(s, bench::Seconds(t0));
            // Has to be read before the undo, which brings back the loaded lines and their count.
            linesAfter = doc.GetLineCount();
            doc.RestoreUndo();
        }
        bench::Report(name, bytes, s);
        std::printf("    lines after: %zu, replacements: %d\n", linesAfter, replaced);
        // Without this reset, an operation that replaces nothing would print the count of an
        // earlier one, such as JoinLines showing the replacements of ReplaceString.
        replaced = 0;
    }
    std::printf("peak RSS: %.1f MB\n", bench::PeakRssKiB() / 1024.0);
    return 0;
}
