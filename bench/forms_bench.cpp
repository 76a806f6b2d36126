// Throughput of the twelve form operations on a corpus file, as whole document operations
// (every line a target; undo snapshot and line replacement included) and as bare line
// converters. Each figure is the best of REPS runs.
//   forms_bench CORPUS [REPS]
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "convert/forms.h"
#include "core/doc.h"
#include "tests/support/test_doc.h"

using namespace quillory;

namespace {

struct Operation {
    const char* name;
    std::function<void(Document&)> run;
    // The line converter behind it; the ASCII operations change a copy in place.
    std::function<void(std::string_view, std::string&)> convert;
};

std::function<void(std::string_view, std::string&)> InPlace(bool (*change)(char*, std::size_t)) {
    return [change](std::string_view in, std::string& out) {
        out.assign(in);
        change(out.data(), out.size());
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: forms_bench CORPUS [REPS]\n");
        return 2;
    }
    const std::string corpus = argv[1];
    const int reps = argc > 2 ? std::atoi(argv[2]) : 3;
    struct stat st {};
    if (::stat(corpus.c_str(), &st) != 0) {
        std::perror(corpus.c_str());
        return 1;
    }
    const double bytes = static_cast<double>(st.st_size);
    MemorySettings profile;
    Document doc(profile);
    if (!doc.Open(corpus).ok()) {
        std::fprintf(stderr, "%s: cannot load\n", corpus.c_str());
        return 1;
    }
    std::printf("corpus: %.1f MB, %zu lines\n", bytes / (1024.0 * 1024.0), doc.GetLineCount());

    using forms::Width;
    auto half = [](Width m) {
        return [m](std::string_view in, std::string& out) { forms::ToHalfWidth(in, out, m); };
    };
    auto full = [](Width m) {
        return [m](std::string_view in, std::string& out) { forms::ToFullWidth(in, out, m); };
    };
    const std::vector<Operation> ops = {
        {"ToHalfWidth(All)", [](Document& d) { ops::ToHalfWidth(d, WidthMode::All); },
         half(Width::All)},
        {"ToHalfWidth(Alphabet)", [](Document& d) { ops::ToHalfWidth(d, WidthMode::Alphabet); },
         half(Width::Alphabet)},
        {"ToHalfWidth(Digits)", [](Document& d) { ops::ToHalfWidth(d, WidthMode::Digits); },
         half(Width::Digits)},
        {"ToHalfWidth(Kana)", [](Document& d) { ops::ToHalfWidth(d, WidthMode::Kana); },
         half(Width::Kana)},
        {"ToFullWidth(All)", [](Document& d) { ops::ToFullWidth(d, WidthMode::All); },
         full(Width::All)},
        {"ToFullWidth(Alphabet)", [](Document& d) { ops::ToFullWidth(d, WidthMode::Alphabet); },
         full(Width::Alphabet)},
        {"ToFullWidth(Digits)", [](Document& d) { ops::ToFullWidth(d, WidthMode::Digits); },
         full(Width::Digits)},
        {"ToFullWidth(Kana)", [](Document& d) { ops::ToFullWidth(d, WidthMode::Kana); },
         full(Width::Kana)},
        {"UpperAscii", [](Document& d) { ops::UpperAscii(d); }, InPlace(forms::UpperAsciiInPlace)},
        {"LowerAscii", [](Document& d) { ops::LowerAscii(d); }, InPlace(forms::LowerAsciiInPlace)},
        {"UpperWide", [](Document& d) { ops::UpperWide(d); }, forms::UpperWide},
        {"LowerWide", [](Document& d) { ops::LowerWide(d); }, forms::LowerWide},
        {"HiraganaToKatakana", [](Document& d) { ops::HiraganaToKatakana(d); },
         forms::HiraganaToKatakana},
        {"KatakanaToHiragana", [](Document& d) { ops::KatakanaToHiragana(d); },
         forms::KatakanaToHiragana},
    };

    // The first operation after loading also pays for the first touch of its new line storage
    // (page faults); it is shown on its own, and later figures are steady state.
    {
        const auto t0 = std::chrono::steady_clock::now();
        ops[0].run(doc);
        bench::Report(std::string(ops[0].name) + " first", bytes, bench::Seconds(t0));
        doc.RestoreUndo();
    }

    std::printf("\n-- document operation (all lines targets) --\n");
    for (const auto& op : ops) {
        double best = 1e30;
        for (int r = 0; r < reps; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            op.run(doc);
            best = std::min(best, bench::Seconds(t0));
            doc.RestoreUndo();  // back to the corpus, untimed
        }
        bench::Report(op.name, bytes, best);
    }

    std::printf("\n-- line converter alone --\n");
    std::size_t sink = 0;
    for (const auto& op : ops) {
        std::string buffer;
        const double s = bench::Best(reps, [&] {
            for (std::string_view line : doc.Lines()) {
                buffer.clear();
                op.convert(line, buffer);
                sink += buffer.size();
            }
        });
        bench::Report(op.name, bytes, s);
    }
    std::printf("\n(checksum %zu) peak RSS %.1f MB\n", sink, bench::PeakRssKiB() / 1024.0);
    return 0;
}
