// Load, save and undo-snapshot throughput of the document on a corpus file.
//   core_bench CORPUS [SAVE_DIR]   (SAVE_DIR on a tmpfs such as /dev/shm)
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_util.h"
#include "core/doc.h"

using namespace quillory;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: core_bench CORPUS [SAVE_DIR]\n");
        return 2;
    }
    const std::string corpus = argv[1];
    const std::string saveDir = argc > 2 ? argv[2] : "/dev/shm";
    struct stat st {};
    if (::stat(corpus.c_str(), &st) != 0) {
        std::perror(corpus.c_str());
        return 1;
    }
    const double bytes = static_cast<double>(st.st_size);
    MemorySettings profile;

    double load = bench::Best(3, [&] {
        Document doc(profile);
        if (!doc.Open(corpus).ok()) std::exit(1);
    });
    bench::Report("load", bytes, load);

    Document doc(profile);
    doc.Open(corpus);
    std::printf("lines: %zu\n", doc.GetLineCount());
    const std::string out = saveDir + "/quillory-bench-save.txt";
    double save = bench::Best(3, [&] {
        if (!doc.Save(out).ok()) std::exit(1);
    });
    bench::Report("save (tmpfs)", bytes, save);
    std::remove(out.c_str());

    // An operation that changes nothing: the undo snapshot and the frame around it.
    double undo = bench::Best(5, [&] { doc.RunOperation([] {}); });
    bench::Report("SaveUndo", bytes, undo);
    std::printf("peak RSS with document and undo copy: %.1f MB (%.2f x file)\n",
                bench::PeakRssKiB() / 1024.0, bench::PeakRssKiB() * 1024.0 / bytes);
    return 0;
}
