// The body decoders alone, a line at a time as the document feeds them, and streamed, on the
// mail corpora of bench/mail_compare.py (run it once to make them): how much of a whole
// --base64-decode / --qp-decode run is the decoding.
//   body_bench BASE64_FILE QP_FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "convert/body.h"
#include "convert/simd.h"

using namespace quillory;

namespace {

std::vector<std::string_view> LinesOf(const std::string& text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t lf = text.find('\n', from);
        if (lf == std::string::npos) lf = text.size();
        lines.emplace_back(text.data() + from, lf - from);
        from = lf + 1;
    }
    return lines;
}

std::string Read(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: body_bench BASE64_FILE QP_FILE\n");
        return 2;
    }
    const std::string b64 = Read(argv[1]), qp = Read(argv[2]);
    if (b64.empty() || qp.empty()) {
        std::fprintf(stderr, "cannot read the corpora\n");
        return 1;
    }
    const auto b64Lines = LinesOf(b64), qpLines = LinesOf(qp);
    std::string out;
    out.reserve(b64.size());
    std::size_t sink = 0;
    auto base64Lines = [&] {
        out.clear();
        codes::Base64State state;
        for (const auto l : b64Lines) codes::Base64DecodeAppend(l, out, state);
        codes::Base64Finish(out, state);
        sink += out.size();
    };
    auto qpLinesDecode = [&] {
        out.clear();
        for (const auto l : qpLines) codes::QpDecodeLineAppend(l, out);
        sink += out.size();
    };
    // The plain paths in the same run, for the gain of the SSE2 ones.
    for (const bool plain : {false, true}) {
        const std::string tag = plain ? " (plain)" : "";
        simd::PlainScope* scope = plain ? new simd::PlainScope : nullptr;
        bench::Report("base64 lines" + tag, static_cast<double>(b64.size()),
                      bench::Best(3, base64Lines));
        bench::Report("qp lines" + tag, static_cast<double>(qp.size()),
                      bench::Best(3, qpLinesDecode));
        delete scope;
    }
    bench::Report("base64 streamed", static_cast<double>(b64.size()), bench::Best(3, [&] {
                      codes::Base64Stream stream;
                      codes::DecodedLines lines;
                      for (const auto l : b64Lines) stream.Feed(l, true, lines);
                      stream.Finish(lines);
                      sink += lines.size();
                  }));
    bench::Report("qp streamed", static_cast<double>(qp.size()), bench::Best(3, [&] {
                      codes::QpStream stream;
                      codes::DecodedLines lines;
                      std::size_t k = 0;
                      for (const auto l : qpLines) {
                          stream.Feed(l, true, lines);
                          if (++k % 4096 == 0) {  // taken off as a block ends
                              sink += lines.size();
                              lines.clear();
                          }
                      }
                      stream.Finish(lines);
                      sink += lines.size();
                  }));
    std::printf("(%zu)\n", sink % 10);
    return 0;
}
