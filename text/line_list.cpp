#include "text/line_list.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace quillory {

namespace {
constexpr std::size_t kChunkSize = 8u << 20;
constexpr std::size_t kHugePage = 2u << 20;
// Lists are built on many threads at once (the streamed run's workers), and two lists must
// never share a stamp.
std::atomic<unsigned long long> g_nextStamp{0};
unsigned long long NextStamp() {
    return g_nextStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}
thread_local std::size_t t_chunkBytes = 0;  // 0: the large default

// Storage given back is kept for the next list that needs some: memory already faulted in
// costs nothing to write again, fresh memory costs a page fault and a zero fill per page.
// Streamed blocks and successive operations take and give back chunks all the time.
class ChunkCache {
  public:
    // A kept mapping of at least `bytes` (the smallest), or nullptr.
    std::pair<char*, std::size_t> Take(std::size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t best = kSlots;
        for (std::size_t i = 0; i < kSlots; ++i)
            if (slots_[i].first && slots_[i].second >= bytes &&
                (best == kSlots || slots_[i].second < slots_[best].second))
                best = i;
        if (best == kSlots) return {nullptr, 0};
        auto taken = std::exchange(slots_[best], {nullptr, 0});
        kept_ -= taken.second;
        return taken;
    }
    // Keeps the mapping, or unmaps it when the cache is full.
    void Give(char* base, std::size_t bytes) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (kept_ + bytes <= kLimit) {
                for (auto& slot : slots_)
                    if (!slot.first) {
                        slot = {base, bytes};
                        kept_ += bytes;
                        return;
                    }
            }
        }
        ::munmap(base, bytes);
    }

  private:
    static constexpr std::size_t kSlots = 16;
    static constexpr std::size_t kLimit = 48u << 20;
    std::mutex mutex_;
    std::pair<char*, std::size_t> slots_[kSlots] = {};
    std::size_t kept_ = 0;
};

ChunkCache& Cache() {
    static ChunkCache* cache = new ChunkCache;  // outlives every list, also static ones
    return *cache;
}

}  // namespace

void LineList::StorageChanged() {
    stamp_ = NextStamp();
    adopted_stamp_ = 0;
}

LineList::LineList(const LineList& other) : lines_(other.lines_), chunks_(other.chunks_) {
    StorageChanged();
}

LineList& LineList::operator=(const LineList& other) {
    // When memory runs out this list stays whole (the undo snapshot is taken this way, and an
    // operation that fails for memory is undone from it): the few chunks are copied aside
    // first, then the views into this list's own room (a vector of plain views either takes
    // its new room before it changes or needs none), and the chunks go in without a failure.
    if (this != &other) {
        std::vector<std::shared_ptr<Chunk>> chunks = other.chunks_;
        lines_ = other.lines_;
        chunks_.swap(chunks);
        StorageChanged();
    }
    return *this;
}

LineList::Chunk::~Chunk() {
    if (release)
        release(base, mapped);
    else if (mapped)
        Cache().Give(base, mapped);
}

// Fresh storage comes straight from the kernel, aligned for huge pages: converted text is
// written once into memory nobody touched before, and small-page faults cost more than the
// conversion itself.
std::shared_ptr<LineList::Chunk> LineList::NewChunk(std::size_t minBytes, bool filled) {
    auto chunk = std::make_shared<Chunk>();
    const bool small = t_chunkBytes != 0;
    const std::size_t unit = small ? std::size_t{64} << 10 : kHugePage;
    const std::size_t cap =
        (std::max(small ? t_chunkBytes : kChunkSize, minBytes) + unit - 1) / unit * unit;
    if (auto [base, bytes] = Cache().Take(cap); base) {
        chunk->base = base;
        chunk->capacity = bytes;
        chunk->mapped = bytes;
        return chunk;
    }
    if (small) {
        void* p = ::mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        chunk->base = static_cast<char*>(p);
        chunk->capacity = cap;
        chunk->mapped = cap;
        return chunk;
    }
    const std::size_t span = cap + kHugePage;
    void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    auto addr = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (addr + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > addr) ::munmap(p, aligned - addr);
    const std::uintptr_t end = addr + span;
    if (end > aligned + cap)
        ::munmap(reinterpret_cast<void*>(aligned + cap), end - (aligned + cap));
#ifdef MADV_HUGEPAGE
    // A huge page is zeroed whole at its first touch: a list that writes a few lines into
    // a fresh chunk pays for 4 KiB, not 2 MiB, and only one that goes on filling the chunk
    // gets the huge pages after the first.
    const std::size_t first = filled ? 0 : std::min(cap, kHugePage);
    if (cap > first)
        ::madvise(reinterpret_cast<void*>(aligned + first), cap - first, MADV_HUGEPAGE);
#endif
    chunk->base = reinterpret_cast<char*>(aligned);
    chunk->capacity = cap;
    chunk->mapped = cap;
    return chunk;
}

LineList LineList::Adopt(std::unique_ptr<char[]> buffer, std::size_t size,
                         std::vector<std::string_view> lines) {
    LineList list;
    auto chunk = std::make_shared<Chunk>();
    chunk->owned = std::move(buffer);
    chunk->base = chunk->owned.get();
    chunk->capacity = size;
    chunk->used = size;
    list.chunks_.push_back(std::move(chunk));
    list.lines_ = std::move(lines);
    return list;
}

LineList LineList::AdoptMapped(const char* base, std::size_t bytes, std::size_t size,
                               std::vector<std::string_view> lines, Release release) {
    LineList list;
    auto chunk = std::make_shared<Chunk>();
    chunk->base = const_cast<char*>(base);  // never written: `used` is the whole capacity
    chunk->capacity = size;
    chunk->used = size;
    chunk->mapped = bytes;
    chunk->release = release;
    list.chunks_.push_back(std::move(chunk));
    list.lines_ = std::move(lines);
    return list;
}

void LineList::SetChunkBytesForThisThread(std::size_t bytes) {
    t_chunkBytes = bytes;
}

LineList LineList::Borrow(std::vector<std::string_view> lines) {
    LineList list;
    list.lines_ = std::move(lines);
    return list;
}

LineList::ReadBuffer::ReadBuffer(std::size_t capacity) {
    if (capacity >= kChunkSize / 2) {
        chunk_ = NewChunk(capacity, true);
        return;
    }
    // A small text takes no more than it needs.
    chunk_ = std::make_shared<Chunk>();
    chunk_->owned.reset(new char[capacity]);
    chunk_->base = chunk_->owned.get();
    chunk_->capacity = capacity;
}

void LineList::ReadBuffer::Grow(std::size_t capacity, std::size_t keep) {
    if (capacity <= chunk_->capacity) return;
    Chunk& c = *chunk_;
    if (c.mapped && !c.release) {
        // Whole huge pages, so the grown room stays advised as the first was.
        const std::size_t want = (capacity + kHugePage - 1) / kHugePage * kHugePage;
        void* p = ::mremap(c.base, c.mapped, want, MREMAP_MAYMOVE);
        if (p != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
            ::madvise(p, want, MADV_HUGEPAGE);
#endif
            c.base = static_cast<char*>(p);
            c.capacity = want;
            c.mapped = want;
            return;
        }
    }
    ReadBuffer bigger(capacity);
    std::memcpy(bigger.data(), c.base, keep);
    chunk_ = std::move(bigger.chunk_);
}

LineList LineList::Adopt(ReadBuffer&& buffer, std::size_t size,
                         std::vector<std::string_view> lines) {
    LineList list;
    buffer.chunk_->used = size;
    list.chunks_.push_back(std::move(buffer.chunk_));
    list.lines_ = std::move(lines);
    return list;
}

void LineList::clear() {
    lines_.clear();
    chunks_.clear();
    StorageChanged();
}

char* LineList::Allocate(std::size_t n) {
    if (chunks_.empty() || chunks_.back()->capacity - chunks_.back()->used < n) {
        chunks_.push_back(NewChunk(n));
        StorageChanged();
    }
    Chunk& c = *chunks_.back();
    char* p = c.base + c.used;
    c.used += n;
    return p;
}

void LineList::push_back(std::string_view bytes) {
    if (bytes.empty()) {
        lines_.emplace_back();
        return;
    }
    char* p = Allocate(bytes.size());
    std::memcpy(p, bytes.data(), bytes.size());
    lines_.emplace_back(p, bytes.size());
}

void LineList::AdoptStorageOf(const LineList& src) {
    if (adopted_stamp_ == src.stamp_) return;
    for (const auto& c : src.chunks_) {
        if (std::find(chunks_.begin(), chunks_.end(), c) == chunks_.end()) {
            // Keep our writable chunk last so appends go on filling it.
            chunks_.insert(chunks_.empty() ? chunks_.end() : chunks_.end() - 1, c);
        }
    }
    stamp_ = NextStamp();
    adopted_stamp_ = src.stamp_;
}

void LineList::push_back_shared(const LineList& src, std::size_t i) {
    AdoptStorageOf(src);
    lines_.push_back(src.lines_[i]);
}

void LineList::set(std::size_t i, std::string_view bytes) {
    if (bytes.empty()) {
        lines_[i] = {};
        return;
    }
    char* p = Allocate(bytes.size());
    std::memcpy(p, bytes.data(), bytes.size());
    lines_[i] = std::string_view(p, bytes.size());
}

void LineList::insert(std::size_t pos, std::string_view bytes) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(pos), std::string_view());
    set(pos, bytes);
}

void LineList::erase(std::size_t pos) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(pos));
}

std::vector<std::string_view> LineList::StorageInUse() const {
    std::vector<std::string_view> ranges;
    ranges.reserve(chunks_.size());
    for (const auto& c : chunks_)
        if (c->used) ranges.emplace_back(c->base, c->used);
    return ranges;
}

std::size_t LineList::content_bytes() const {
    std::size_t n = 0;
    for (auto l : lines_) n += l.size();
    return n;
}

std::size_t LineList::storage_bytes() const {
    std::size_t n = 0;
    for (const auto& c : chunks_) n += c->capacity;
    return n;
}

void LineList::CompactIfWasteful() {
    const std::size_t live = content_bytes();
    // Storage shared with the undo copy stays alive whatever this list does, so rewriting
    // pays only once the list alone holds far more than it uses: an operation that shrinks
    // most lines (half-width conversion) must not copy the whole text again.
    if (storage_bytes() <= 3 * live + 2 * kChunkSize) return;
    CopyIntoOwnStorage();
}

void LineList::CopyIntoOwnStorage() {
    const std::size_t live = content_bytes();
    LineList fresh;
    fresh.lines_.reserve(lines_.size());
    auto chunk = NewChunk(live, true);
    fresh.chunks_.push_back(chunk);
    for (auto l : lines_) {
        char* p = chunk->base + chunk->used;
        if (!l.empty()) std::memcpy(p, l.data(), l.size());
        chunk->used += l.size();
        fresh.lines_.emplace_back(l.empty() ? nullptr : p, l.size());
    }
    *this = std::move(fresh);
}

bool LineList::operator==(const LineList& other) const {
    return std::equal(lines_.begin(), lines_.end(), other.lines_.begin(), other.lines_.end());
}

std::vector<std::string> LineList::ToStrings() const {
    return std::vector<std::string>(lines_.begin(), lines_.end());
}

}  // namespace quillory
