// Throughput of the code conversions through the document operations.
//   convert_bench CORPUS [REPS]
// CORPUS is the Shift-JIS corpus (bench/gen_corpus.py). The EUC, JIS, URL, hex and CR/LF
// forms are made in-process by the opposite conversion (or a small encoder for the URL forms)
// before timing. Each figure is the fastest of REPS runs (default 3); MB/s counts the bytes of
// the operation's input and, in the last column, of the Shift-JIS corpus it stands for.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench/bench_util.h"
#include "convert/codec.h"
#include "convert/codes.h"
#include "core/doc.h"
#include "core/operations.h"
#include "tests/support/test_doc.h"

using namespace quillory;

namespace {

LineList Copy(const Document& doc) {
    return doc.Lines();
}

LineList Encode(const LineList& lines,
                const std::function<void(std::string_view, std::string&)>& f) {
    LineList out;
    out.reserve(lines.size());
    std::string buf;
    for (auto l : lines) {
        buf.clear();
        f(l, buf);
        out.push_back(buf);
    }
    return out;
}

void PercentEncode(std::string_view in, std::string& out) {
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned char c : in) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
}

void EqualsEncode(std::string_view in, std::string& out) {
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned char c : in) {
        if (c >= 0x20 && c < 0x7F && c != '=') {
            out += static_cast<char>(c);
        } else {
            out += '=';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
}

// Joins every `group` lines with `sep`, as a file with other line ends reads.
LineList Join(const LineList& lines, std::string_view sep, std::size_t group) {
    LineList out;
    std::string buf;
    for (std::size_t i = 0; i < lines.size(); i += group) {
        buf.clear();
        for (std::size_t k = i; k < lines.size() && k < i + group; ++k) {
            if (k != i) buf += sep;
            buf += lines[k];
        }
        out.push_back(buf);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: convert_bench CORPUS [REPS]\n");
        return 2;
    }
    const int reps = argc > 2 ? std::atoi(argv[2]) : 3;
    MemorySettings profile;
    Document doc(profile);
    if (!doc.Open(argv[1]).ok()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const LineList sjis = Copy(doc);
    const double sjisBytes = static_cast<double>(sjis.content_bytes());
    std::printf("corpus: %zu lines, %.1f MB\n", sjis.size(), sjisBytes / 1048576.0);

    // The operations that report what they could not convert return it: taken and dropped.
    using Op = std::function<void(Document&)>;
    auto formOf = [&](const Op& op) {
        doc.SetLines(sjis);
        op(doc);
        return Copy(doc);
    };
    const LineList euc = formOf(&ops::SjisToEuc);
    const LineList jis = formOf(&ops::SjisToJis);
    const LineList utf8 = formOf(&ops::SjisToUtf8);
    const LineList hex = formOf(&ops::CharsToHex);
    const LineList jisHex = formOf(&ops::CharsToJisHex);
    const LineList percent = Encode(sjis, PercentEncode);
    const LineList equals = Encode(sjis, EqualsEncode);
    const LineList crJoined = Join(sjis, "\r", 20);
    const LineList lfJoined = Join(sjis, "\n", 20);

    std::printf("%-18s %9s %9s %12s %12s %14s\n", "operation", "input MB", "seconds", "input MB/s",
                "corpus MB/s", "converter MB/s");
    using LineFn = std::function<void(std::string_view, std::string&)>;
    auto measure = [&](const char* name, const LineList& input, const Op& op, const LineFn& line) {
        doc.SetLines(input);
        const double bytes = static_cast<double>(input.content_bytes());
        const double s = bench::Best(reps, [&] {
            op(doc);
            doc.RestoreUndo();
        });
        // RestoreUndo and the frame are part of the timed loop; time them alone and take them
        // off.
        const double restore = bench::Best(reps, [&] {
            doc.RunOperation([] {});
            doc.RestoreUndo();
        });
        const double opSeconds = s - restore > 0 ? s - restore : s;
        // The line converter alone over the same lines, into one reused buffer.
        double alone = 0;
        if (line) {
            std::string buf;
            alone = bench::Best(reps, [&] {
                for (auto l : input) {
                    buf.clear();
                    line(l, buf);
                }
            });
        }
        std::printf("%-18s %9.1f %9.3f %12.1f %12.1f", name, bytes / 1048576.0, opSeconds,
                    bytes / 1048576.0 / opSeconds, sjisBytes / 1048576.0 / opSeconds);
        if (alone > 0)
            std::printf(" %14.1f\n", bytes / 1048576.0 / alone);
        else
            std::printf(" %14s\n", "-");
        std::fflush(stdout);
    };
    codes::JisState state;
    measure("SjisToEuc", sjis, &ops::SjisToEuc, codes::SjisToEucLine);
    measure("EucToSjis", euc, &ops::EucToSjis, codes::EucToSjisLine);
    measure("SjisToJis", sjis, &ops::SjisToJis, [&](std::string_view in, std::string& out) {
        codes::SjisToJisLine(in, out, state, {});
    });
    state = {};
    measure("JisToSjis", jis, &ops::JisToSjis,
            [&](std::string_view in, std::string& out) { codes::JisToSjisLine(in, out, state); });
    // The same two with a report of what has no JIS code, line converters alone: the counting
    // must cost next to nothing over the rows above.
    auto reporting = [&](const char* name,
                         const std::function<void(std::string_view, std::string&)>& line) {
        std::string buf;
        const double s = bench::Best(reps, [&] {
            for (auto l : sjis) {
                buf.clear();
                line(l, buf);
            }
        });
        std::printf("%-18s %9.1f %9s %12s %12s %14.1f\n", name, sjisBytes / 1048576.0, "-", "-",
                    "-", sjisBytes / 1048576.0 / s);
        std::fflush(stdout);
    };
    codes::Unconvertible noted;
    reporting("SjisToEuc+report", [&](std::string_view in, std::string& out) {
        codes::SjisToEucReportingLine(in, out, &noted);
    });
    state = {};
    reporting("SjisToJis+report", [&](std::string_view in, std::string& out) {
        codes::SjisToJisLine(in, out, state, {}, &noted);
    });
    state = {};
    codes::Unconvertible ignored;
    measure("SjisToUtf8", sjis, &ops::SjisToUtf8, [&](std::string_view in, std::string& out) {
        codes::SjisToUtf8Line(in, out, &ignored);
    });
    measure("Utf8ToSjis", utf8, &ops::Utf8ToSjis, [&](std::string_view in, std::string& out) {
        codes::Utf8ToSjisLine(in, out, &ignored);
    });
    measure("AutoToSjis(UTF-8)", utf8, &ops::AutoToSjis, nullptr);
    measure("UrlPercentToSjis", percent, &ops::UrlPercentToSjis, codes::UrlPercentLine);
    measure("UrlEqualsToSjis", equals, &ops::UrlEqualsToSjis, codes::UrlEqualsLine);
    measure("CrToLineBreak", crJoined, &ops::CrToLineBreak, nullptr);
    measure("LfToLineBreak", lfJoined, &ops::LfToLineBreak, nullptr);
    measure("CharsToHex", sjis, &ops::CharsToHex, codes::CharsToHexLine);
    measure("CharsToJisHex", sjis, &ops::CharsToJisHex, codes::CharsToJisHexLine);
    measure("HexToChars", hex, &ops::HexToChars, codes::HexToCharsLine);
    measure("JisHexToChars", jisHex, &ops::JisHexToChars, codes::JisHexToCharsLine);
    {
        doc.SetLines(sjis);
        std::int32_t count = 0;
        const double s = bench::Best(reps, [&] { count = ops::CountChars(doc); });
        std::printf("%-18s %9.1f %9.3f %12.1f %12.1f   (%d characters)\n", "CountChars",
                    sjisBytes / 1048576.0, s, sjisBytes / 1048576.0 / s, sjisBytes / 1048576.0 / s,
                    count);
    }
    std::printf("peak RSS: %.1f MB\n", bench::PeakRssKiB() / 1024.0);
    return 0;
}
