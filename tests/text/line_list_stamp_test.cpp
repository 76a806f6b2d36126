// Lists built on many threads at once (the streamed run's workers) must each get a stamp of
// their own: a list that merges lines from two sources with one stamp skips keeping the second
// source's storage alive, and its views dangle once that source is gone.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "text/line_list.h"

namespace quillory {
namespace {

// Whether every line of `list` lies in storage the list itself keeps alive.
bool ViewsInOwnStorage(const LineList& list) {
    const std::vector<std::string_view> storage = list.StorageInUse();
    for (std::string_view line : list) {
        if (line.empty()) continue;
        const bool inside = std::any_of(storage.begin(), storage.end(), [&](std::string_view s) {
            return line.data() >= s.data() && line.data() + line.size() <= s.data() + s.size();
        });
        if (!inside) return false;
    }
    return true;
}

LineList OneLineOfItsOwn(unsigned id) {
    std::unique_ptr<char[]> bytes(new char[sizeof id]);
    std::memcpy(bytes.get(), &id, sizeof id);
    std::vector<std::string_view> lines{std::string_view(bytes.get(), sizeof id)};
    return LineList::Adopt(std::move(bytes), sizeof id, std::move(lines));
}

TEST(LineListStamps, ListsBuiltOnManyThreadsEachKeepTheirSourcesAlive) {
    // Each list takes a ticket right after it is built, so lists built at the same moment on
    // two threads (where a shared stamp would come from) sit next to each other; each list is
    // then merged after its neighbours into a fresh list, which must keep both sources' bytes.
    const unsigned threads = std::max(8u, std::thread::hardware_concurrency());
    constexpr unsigned kPerThread = 5000;
    constexpr unsigned kRounds = 4;
    constexpr unsigned kNeighbours = 3;
    for (unsigned round = 0; round < kRounds; ++round) {
        std::vector<LineList> built(threads * kPerThread);
        std::atomic<unsigned> ticket{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                for (unsigned i = 0; i < kPerThread; ++i) {
                    LineList list = OneLineOfItsOwn(t * kPerThread + i);
                    built[ticket.fetch_add(1)] = std::move(list);
                }
            });
        go = true;
        for (auto& th : pool) th.join();

        for (std::size_t k = 0; k < built.size(); ++k) {
            for (std::size_t d = 1; d <= kNeighbours && k + d < built.size(); ++d) {
                LineList merged;
                merged.push_back_shared(built[k], 0);
                merged.push_back_shared(built[k + d], 0);
                ASSERT_TRUE(ViewsInOwnStorage(merged)) << "lists " << k << " and " << k + d
                                                       << " of round " << round << " share a stamp";
            }
        }
    }
}

}  // namespace
}  // namespace quillory
