// Small helpers shared by the benchmark programs: timing, MB/s and peak memory.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace quillory::bench {

inline double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs `f` `reps` times and returns the fastest run in seconds.
template <class F>
double Best(int reps, F&& f) {
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        double s = Seconds(t0);
        if (s < best) best = s;
    }
    return best;
}

inline long PeakRssKiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

inline void Report(const std::string& what, double bytes, double seconds) {
    std::printf("%-28s %9.3f s  %9.1f MB/s\n", what.c_str(), seconds,
                bytes / (1024.0 * 1024.0) / seconds);
    std::fflush(stdout);
}

}  // namespace quillory::bench
