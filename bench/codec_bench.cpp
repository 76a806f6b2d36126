// Throughput of the Unicode codec and the encoding guess.
//   codec_bench CORPUS [REPS]
//       CORPUS is the Shift-JIS corpus (bench/gen_corpus.py); its UTF-8 and UTF-16 forms are
//       made in-process before timing. Each figure is the fastest of REPS runs (default 3).
//   codec_bench --process utf8-to-sjis|sjis-to-utf8 < IN > OUT
//       One whole run as the batch tool makes it: read standard input by the document's
//       rules, convert every line through the document's conversion frame, write standard
//       output. For timing side by side with iconv (bench/codec_compare.py).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/bench_util.h"
#include "convert/codec.h"
#include "convert/guess.h"
#include "core/doc.h"

using namespace quillory;

namespace {

// Appends the raw bytes to `out`, line ends included, in pieces of 64 KiB; what `out` held before
// stays in front.
bool ReadFile(const char* path, std::string& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return true;
}

// Gives one output line for each input line, in the same order. The buffer is cleared before each
// call so that a result holds that line alone; the null pointer means no report of unconvertible
// characters is asked for.
LineList ConvertLines(const LineList& lines,
                      void (*f)(std::string_view, std::string&, codes::Unconvertible*)) {
    LineList out;
    out.reserve(lines.size());
    std::string buf;
    for (auto l : lines) {
        buf.clear();
        f(l, buf, nullptr);
        out.push_back(buf);
    }
    return out;
}

// Returns the exit code: 0 when all went well, 1 for a failed read or write, 2 for an unknown
// operation, and 3 when the output was written but some characters could not be converted.
int Process(const std::string& op) {
    MemorySettings profile;
    Document doc(profile);
    {
        LineList read;
        if (!ReadTextFd(0, read).ok()) {
            std::fprintf(stderr, "cannot read standard input\n");
            return 1;
        }
        doc.SetLines(std::move(read));
    }
    codes::UnconvertibleInText total;
    // Moves forward only and is shared by all calls of the converter below, so the frame has to
    // hand over the lines in list order. For "a", "", "b" it stays 0 for the first call and steps
    // over 1 to reach 2 for the second.
    std::size_t index = 0;
    // The search below compares address and length, not text, so equal lines at different places
    // are told apart. This needs the views from the frame to point into this same list.
    const LineList& lines = doc.Lines();
    auto run = [&](auto bound, auto into) {
        doc.ConvertTargetLines(bound, [&](std::string_view line, char* p) {
            // The frame skips empty lines; find the index of this one for the report.
            while (lines[index].data() != line.data() || lines[index].size() != line.size())
                ++index;
            // A fresh record for each line; Add then joins it to the total under the line's index.
            codes::Unconvertible r;
            char* end = into(line, p, &r);
            total.Add(r, index);
            return end;
        });
    };
    if (op == "utf8-to-sjis")
        run(codes::Utf8ToSjisBound, codes::Utf8ToSjisInto);
    else if (op == "sjis-to-utf8")
        run(codes::SjisToUtf8Bound, codes::SjisToUtf8Into);
    else {
        // Reached only after standard input has been read, but before anything is written to
        // standard output.
        std::fprintf(stderr, "unknown operation %s\n", op.c_str());
        return 2;
    }
    if (!WriteTextFd(1, doc.Lines(), doc.Terminator()).ok()) {
        std::fprintf(stderr, "cannot write standard output\n");
        return 1;
    }
    // Tested after the write, so exit code 3 still comes with the whole output. Line and column
    // are counted from 0 and printed from 1.
    if (total.count) {
        std::fprintf(stderr, "%zu unconvertible (first at line %zu, column %zu)\n", total.count,
                     total.firstLine + 1, total.firstColumn + 1);
        return 3;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--process") == 0) return Process(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: codec_bench CORPUS [REPS]\n"
                     "       codec_bench --process utf8-to-sjis|sjis-to-utf8 < IN > OUT\n");
        return 2;
    }
    // REPS has to be at least 1: with no run made, Best returns its start value of 1e30 seconds.
    const int reps = argc > 2 ? std::atoi(argv[2]) : 3;
    MemorySettings profile;
    Document doc(profile);
    if (!doc.Open(argv[1]).ok()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // Kept apart from the document, because `framed` later puts other lines into `doc`.
    const LineList sjis = doc.Lines();
    const LineList utf8 = ConvertLines(sjis, codes::SjisToUtf8Line);
    std::string sjisText;
    // The file is read a second time as plain bytes, since the whole-text conversions take one
    // string with its line ends and not a list of lines.
    if (!ReadFile(argv[1], sjisText)) return 1;
    const std::string utf8Text =
        codes::FromSjis(sjisText, codes::OutputForm(codes::Encoding::Utf8), nullptr);
    const std::string utf16Text =
        codes::FromSjis(sjisText, codes::OutputForm(codes::Encoding::Utf16Le), nullptr);
    const double mb = 1048576.0;
    std::printf("corpus: %zu lines, Shift-JIS %.1f MB, UTF-8 %.1f MB, UTF-16 %.1f MB\n",
                sjis.size(), static_cast<double>(sjisText.size()) / mb,
                static_cast<double>(utf8Text.size()) / mb,
                static_cast<double>(utf16Text.size()) / mb);
    std::printf("%-30s %9s %9s %12s\n", "what", "input MB", "seconds", "input MB/s");
    // The rate is based on the input size, not the output: 100 MB in 0.25 s prints 400.0. An ASCII
    // character is one byte in UTF-8 and two in UTF-16, so rows for different input forms do not
    // compare directly.
    auto row = [&](const char* what, double bytes, double s) {
        std::printf("%-30s %9.1f %9.3f %12.1f\n", what, bytes / mb, s, bytes / mb / s);
        std::fflush(stdout);
    };

    // The line converters alone, into one reused buffer.
    auto lines = [&](const char* what, const LineList& input,
                     void (*f)(std::string_view, std::string&, codes::Unconvertible*)) {
        std::string buf;
        // Never printed; it is passed so that the timed calls are asked for the report, as they
        // are in the document frame.
        codes::Unconvertible r;
        const double s = bench::Best(reps, [&] {
            for (auto l : input) {
                buf.clear();
                f(l, buf, &r);
            }
        });
        row(what, static_cast<double>(input.content_bytes()), s);
    };
    lines("Utf8ToSjisLine", utf8, codes::Utf8ToSjisLine);
    lines("SjisToUtf8Line", sjis, codes::SjisToUtf8Line);

    // Through the document's conversion frame (undo snapshot included), as the operations
    // will run them.
    auto framed = [&](const char* what, const LineList& input, auto bound, auto into) {
        // The input is set once, untimed. Each run converts it and then undoes the change, so the
        // next run starts from the same lines; the undo is inside the timed function and counts in
        // the figure.
        doc.SetLines(input);
        const double s = bench::Best(reps, [&] {
            codes::UnconvertibleInText total;
            // Numbers the lines the frame hands over, which leaves out empty ones; that is enough
            // here because the total is not printed.
            std::size_t k = 0;
            doc.ConvertTargetLines(bound, [&](std::string_view line, char* p) {
                codes::Unconvertible r;
                char* end = into(line, p, &r);
                total.Add(r, k++);
                return end;
            });
            doc.RestoreUndo();
        });
        row(what, static_cast<double>(input.content_bytes()), s);
    };
    framed("Utf8ToSjis (document frame)", utf8, codes::Utf8ToSjisBound, codes::Utf8ToSjisInto);
    framed("SjisToUtf8 (document frame)", sjis, codes::SjisToUtf8Bound, codes::SjisToUtf8Into);

    // Whole texts, as the batch tool's --input-encoding / --output-encoding.
    auto whole = [&](const char* what, const std::string& text, auto f) {
        std::string out;
        // Storing the result also releases the one from the run before, so that cost is part of
        // the time.
        const double s = bench::Best(reps, [&] { out = f(text); });
        row(what, static_cast<double>(text.size()), s);
    };
    whole("ToSjis UTF-8", utf8Text,
          [](const std::string& t) { return codes::ToSjis(t, codes::Encoding::Utf8, nullptr); });
    whole("ToSjis UTF-16LE", utf16Text,
          [](const std::string& t) { return codes::ToSjis(t, codes::Encoding::Utf16Le, nullptr); });
    whole("FromSjis UTF-8", sjisText, [](const std::string& t) {
        return codes::FromSjis(t, codes::OutputForm(codes::Encoding::Utf8), nullptr);
    });
    whole("FromSjis UTF-16LE", sjisText, [](const std::string& t) {
        return codes::FromSjis(t, codes::OutputForm(codes::Encoding::Utf16Le), nullptr);
    });

    // The guess over whole texts.
    auto guess = [&](const char* what, const std::string& text, codes::Encoding expected) {
        // Holds the answer of the last run. A wrong guess is marked in the row but neither stops
        // the program nor changes its exit code.
        codes::Encoding got{};
        const double s = bench::Best(reps, [&] { got = codes::GuessEncoding(text).encoding; });
        std::printf(
            "%-30s %9.1f %9.3f %12.1f   -> %s%s\n", what, static_cast<double>(text.size()) / mb, s,
            static_cast<double>(text.size()) / mb / s,
            std::string(codes::EncodingName(got)).c_str(), got == expected ? "" : "  (WRONG)");
        std::fflush(stdout);
    };
    guess("GuessEncoding Shift-JIS", sjisText, codes::Encoding::ShiftJis);
    guess("GuessEncoding UTF-8", utf8Text, codes::Encoding::Utf8);
    guess("GuessEncoding UTF-16LE", utf16Text, codes::Encoding::Utf16Le);
    {
        const std::string euc =
            codes::FromSjis(sjisText, codes::OutputForm(codes::Encoding::EucJp), nullptr);
        guess("GuessEncoding EUC-JP", euc, codes::Encoding::EucJp);
        // Valid UTF-8 up to the last byte, which is not: the guess must read to the end.
        std::string spoiled = utf8Text;
        // Replaces the last byte instead of adding one, so the size equals that of the plain UTF-8
        // row. The text must not be empty.
        spoiled.back() = '\xFF';
        const double s = bench::Best(reps, [&] { (void)codes::GuessEncoding(spoiled); });
        // The timed runs drop their result, so the guess is made once more, untimed. Here the test
        // is turned round: UTF-8 is the one answer marked wrong.
        const codes::Encoding got = codes::GuessEncoding(spoiled).encoding;
        std::printf("%-30s %9.1f %9.3f %12.1f   -> %s%s\n", "GuessEncoding UTF-8, bad end",
                    static_cast<double>(spoiled.size()) / mb, s,
                    static_cast<double>(spoiled.size()) / mb / s,
                    std::string(codes::EncodingName(got)).c_str(),
                    got == codes::Encoding::Utf8 ? "  (WRONG: not UTF-8)" : "");
    }
    // This is the highest use over the whole run, with all the text forms above included, not the
    // use at this point.
    std::printf("peak RSS: %.1f MB\n", static_cast<double>(bench::PeakRssKiB()) / 1024.0);
    return 0;
}
