// The replace of a block of lines in one scan against the walk one line at a time, on a
// corpus read into one buffer and cut into blocks as a streamed run cuts it.
//   block_replace_bench CORPUS [BLOCK_KIB]   (bench/gen_corpus.py /dev/shm/corpus.sjis --mb 100)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "format/format.h"

using namespace quillory;

namespace {

// The lines of `text` at LF (a CR before it left out), in blocks of about `block` bytes.
std::vector<LineList> Blocks(const std::string& text, std::size_t block) {
    // The views point into `text`, so it has to stay alive and unchanged while they are in use. A
    // block ends at the first line end at or past `block` bytes, CR and LF counted: with a block
    // of 4, "ab\r\ncd" gives {ab} once `from` reaches 4, and {cd} is left for the push after the
    // loop.
    std::vector<LineList> out;
    std::vector<std::string_view> views;
    std::size_t from = 0, blockStart = 0;
    while (from < text.size()) {
        std::size_t lf = text.find('\n', from);
        if (lf == std::string::npos) lf = text.size();
        std::size_t end = lf;
        if (end > from && text[end - 1] == '\r') --end;
        views.emplace_back(text.data() + from, end - from);
        // For a last line without LF, `lf` is the text size and `from` lands one past it, which
        // ends the loop without adding an empty line.
        from = lf + 1;
        if (from - blockStart >= block) {
            out.push_back(LineList::Borrow(std::move(views)));
            // A moved-from vector has no promised content, so it is emptied before it takes the
            // next block's lines.
            views.clear();
            blockStart = from;
        }
    }
    if (!views.empty()) out.push_back(LineList::Borrow(std::move(views)));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: block_replace_bench CORPUS [BLOCK_KIB]\n");
        return 2;
    }
    std::ifstream f(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty, so one test covers both cases.
    if (text.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // strtoul gives 0 for an argument that is not a number; `Blocks` then puts each line in a
    // block of its own.
    const std::size_t block = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1024) * 1024;
    const std::vector<LineList> blocks = Blocks(text, block);
    const std::vector<std::string_view> storage = {text};
    std::printf("%.1f MB in %zu blocks of %zu KiB\n", text.size() / 1048576.0, blocks.size(),
                block / 1024);
    auto every = [](std::size_t) { return true; };
    auto odd = [](std::size_t i) { return i % 2 == 1; };
    struct Job {
        const char* name;
        std::string start, end, replacement;
        bool everyLine;
    };
    const std::vector<Job> jobs = {
        {"replace 東京→大阪", "\x93\x8c\x8b\x9e", "", "\x91\xe5\x8d\xe3", true},
        {"replace ID→identifier", "ID", "", "identifier", true},
        {"replace 東京→大阪 odd lines", "\x93\x8c\x8b\x9e", "", "\x91\xe5\x8d\xe3", false},
        {"range ID .. space", "ID", " ", "", true},
        {"replace (no match)", "zzzq", "", "y", true},
    };
    for (const Job& job : jobs) {
        long long byLines = 0, inBlock = 0;
        // The same target goes to both calls, so the two methods are asked to change the same
        // lines.
        format::TargetFn target = job.everyLine ? format::TargetFn(every) : format::TargetFn(odd);
        const double a = bench::Best(3, [&] {
            // Best calls this three times, so the count restarts in each run; otherwise 10
            // replacements would show as 30.
            byLines = 0;
            for (const LineList& b : blocks)
                byLines += format::ReplaceRangeByLines(b, target, job.start, job.end,
                                                       job.replacement, storage)
                               .count;
        });
        const double b = bench::Best(3, [&] {
            inBlock = 0;
            for (const LineList& l : blocks)
                inBlock +=
                    format::ReplaceInBlock(l, target, job.start, job.end, job.replacement).count;
        });
        // Only the counts are compared, not the resulting text. A difference ends the program
        // before the times of unequal work are set side by side.
        if (byLines != inBlock) {
            std::fprintf(stderr, "%s: %lld replaced by lines, %lld in blocks\n", job.name, byLines,
                         inBlock);
            return 1;
        }
        // The last figure is above 1 when the block scan is faster: 0.6 s by lines against 0.2 s
        // in block prints 3.00x.
        std::printf("%-30s %8lld  by lines %7.3f s  in block %7.3f s  %5.2fx\n", job.name, inBlock,
                    a, b, a / b);
    }
    return 0;
}
