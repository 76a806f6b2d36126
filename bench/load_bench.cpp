// One load of a whole file in a fresh process, as the window opens it (the document's load)
// or as the batch tool reads it (mapped): wall time, peak memory and what of it is the file's
// own pages (a mapping) against memory of the program's own.
//   load_bench FILE [window|batch]   (run it once per figure: a second load reuses memory)
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/bench_util.h"
#include "core/doc.h"
#include "text/textfile.h"

using namespace quillory;

namespace {

// A field of /proc/self/status in KiB (VmHWM, RssAnon, RssFile, RssShmem), or -1.
long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: load_bench FILE [window|batch]\n");
        return 2;
    }
    const std::string path = argv[1];
    const bool batch = argc > 2 && std::string(argv[2]) == "batch";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    const double mib = static_cast<double>(st.st_size) / (1024.0 * 1024.0);
    MemorySettings profile;
    Document doc(profile);
    LineList lines;
    const auto t0 = std::chrono::steady_clock::now();
    const FileResult r = batch ? ReadTextFile(path, lines, FileAccess::Stream) : doc.Open(path);
    const double seconds = bench::Seconds(t0);
    if (!r.ok()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), r.reason.c_str());
        return 1;
    }
    const double peak = static_cast<double>(bench::PeakRssKiB()) / 1024.0;
    std::printf(
        "%s load of %.1f MiB (%zu lines): %.3f s, peak %.1f MiB (%.2f x the file); "
        "now anonymous %.1f MiB, file pages %.1f MiB, shared memory %.1f MiB\n",
        batch ? "batch (mapped)" : "window", mib, batch ? lines.size() : doc.GetLineCount(),
        seconds, peak, peak / mib, StatusKiB("RssAnon") / 1024.0, StatusKiB("RssFile") / 1024.0,
        StatusKiB("RssShmem") / 1024.0);
    return 0;
}
