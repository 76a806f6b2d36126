/*
 * Keeps text lines as views into reference-counted chunks of bytes, so that lists can share text
 * without copying it. New text goes into free room of the last chunk and bytes already handed out
 * are not rewritten, so views held by other lists stay valid. Replaced or erased text stays behind
 * until compaction copies the live lines into one chunk. Stamps mark changes to a list's set of
 * chunks, which lets another list skip adopting storage it already holds.
 */
#include "core/line_list.h"

#include <algorithm>
#include <cstring>

namespace quillory {

namespace {
constexpr std::size_t kChunkSize = 4u << 20;
unsigned long long g_nextStamp = 0;
}  // namespace

// Stamps count from 1, so an adopted stamp of 0 means that no source's storage is known to be
// held.
void LineList::StorageChanged() {
    stamp_ = ++g_nextStamp;
    adopted_stamp_ = 0;
}

LineList::LineList(const LineList& other) : lines_(other.lines_), chunks_(other.chunks_) {
    StorageChanged();
}

LineList& LineList::operator=(const LineList& other) {
    if (this != &other) {
        lines_ = other.lines_;
        chunks_ = other.chunks_;
        StorageChanged();
    }
    return *this;
}

LineList LineList::Adopt(std::unique_ptr<char[]> buffer, std::size_t size,
                         std::vector<std::string_view> lines) {
    LineList list;
    auto chunk = std::make_shared<Chunk>();
    chunk->data = std::move(buffer);
    chunk->capacity = size;
    // Counting the buffer as full makes the next non-empty line open a new chunk instead of
    // writing here.
    chunk->used = size;
    list.chunks_.push_back(std::move(chunk));
    list.lines_ = std::move(lines);
    return list;
}

void LineList::clear() {
    lines_.clear();
    chunks_.clear();
    StorageChanged();
}

char* LineList::Allocate(std::size_t n) {
    // Only the last chunk is looked at; its remainder is given up when n does not fit.
    if (chunks_.empty() || chunks_.back()->capacity - chunks_.back()->used < n) {
        auto chunk = std::make_shared<Chunk>();
        // A line longer than 4 MiB (4u << 20 = 4194304 bytes) gets a chunk of exactly its size.
        chunk->capacity = std::max(kChunkSize, n);
        chunk->data.reset(new char[chunk->capacity]);
        chunks_.push_back(std::move(chunk));
        StorageChanged();
    }
    Chunk& c = *chunks_.back();
    char* p = c.data.get() + c.used;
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
    stamp_ = ++g_nextStamp;
    adopted_stamp_ = src.stamp_;
}

void LineList::push_back_shared(const LineList& src, std::size_t i) {
    // The chunks must be held before the view is copied, or the line would dangle once src lets
    // them go.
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
    // With 1 MiB of live text the limit is 2 * 1 + 2 * 4 = 10 MiB: 8 MiB of chunks stays, 12 MiB
    // is compacted.
    if (storage_bytes() <= 2 * live + 2 * kChunkSize) return;
    // Built aside, so a failed allocation leaves this list as it was.
    LineList fresh;
    fresh.lines_.reserve(lines_.size());
    auto chunk = std::make_shared<Chunk>();
    chunk->capacity = std::max<std::size_t>(live, 1);
    chunk->data.reset(new char[chunk->capacity]);
    fresh.chunks_.push_back(chunk);
    for (auto l : lines_) {
        char* p = chunk->data.get() + chunk->used;
        if (!l.empty()) std::memcpy(p, l.data(), l.size());
        chunk->used += l.size();
        fresh.lines_.emplace_back(l.empty() ? nullptr : p, l.size());
    }
    *this = std::move(fresh);
}

bool LineList::operator==(const LineList& other) const {
    // Compares line counts and bytes; lists with different chunks can be equal.
    return std::equal(lines_.begin(), lines_.end(), other.lines_.begin(), other.lines_.end());
}

std::vector<std::string> LineList::ToStrings() const {
    return std::vector<std::string>(lines_.begin(), lines_.end());
}

}  // namespace quillory
