// The line list: an ordered list of byte strings (no terminator, no NUL).
//
// Lines are views into shared, immutable storage chunks, so copying a list (the undo snapshot)
// copies only the views, and a loaded file is kept as one buffer without per-line allocations.
// Bytes once stored never change; replacing a line writes new bytes and moves its view.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class LineList {
  public:
    LineList() { StorageChanged(); }
    LineList(const LineList& other);
    LineList& operator=(const LineList& other);
    LineList(LineList&&) noexcept = default;
    LineList& operator=(LineList&&) noexcept = default;

    class ReadBuffer;
    // Takes ownership of `buffer` and lets `lines` point into it (load without copying).
    static LineList Adopt(std::unique_ptr<char[]> buffer, std::size_t size,
                          std::vector<std::string_view> lines);
    static LineList Adopt(ReadBuffer&& buffer, std::size_t size,
                          std::vector<std::string_view> lines);
    // Lets `lines` point into `size` bytes at `base` that nobody writes (a read-only mapping of
    // the file read); the last list sharing them calls `release(base, bytes)`.
    using Release = void (*)(const char* base, std::size_t bytes);
    static LineList AdoptMapped(const char* base, std::size_t bytes, std::size_t size,
                                std::vector<std::string_view> lines, Release release);
    // Lets `lines` point into bytes the caller keeps alive, unchanged, for as long as this list
    // and every list sharing its lines live (a block of streamed text).
    static LineList Borrow(std::vector<std::string_view> lines);
    // Storage this thread allocates from now on comes in chunks of about `bytes` in small
    // pages (a thread that works on small blocks keeps little memory alive); 0 restores the
    // large chunks in huge pages whole texts want.
    static void SetChunkBytesForThisThread(std::size_t bytes);

    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    std::string_view operator[](std::size_t i) const { return lines_[i]; }
    std::vector<std::string_view>::const_iterator begin() const { return lines_.begin(); }
    std::vector<std::string_view>::const_iterator end() const { return lines_.end(); }

    void clear();
    void reserve(std::size_t n) { lines_.reserve(n); }

    // Copies the bytes into this list's own storage.
    void push_back(std::string_view bytes);
    // Appends line `i` of `src` without copying its bytes (shares src's storage).
    void push_back_shared(const LineList& src, std::size_t i);
    // Replaces line `i` with a copy of `bytes`.
    void set(std::size_t i, std::string_view bytes);
    // Replaces line `i` with what `write(p)` writes at `p` and ends at the pointer it returns,
    // written straight into this list's storage: `write` may use up to `bound` bytes, what it
    // does not keep is given back. A result equal to the line leaves the line as it is.
    template <class Writer>
    void rewrite(std::size_t i, std::size_t bound, Writer&& write) {
        if (chunks_.empty() || chunks_.back()->capacity - chunks_.back()->used < bound) {
            Allocate(bound);  // a fresh chunk with room for the bound
            chunks_.back()->used -= bound;
        }
        Chunk& c = *chunks_.back();
        char* const p = c.base + c.used;
        const std::size_t n = static_cast<std::size_t>(write(p) - p);
        const std::string_view old = lines_[i];
        if (n == old.size() && (n == 0 || std::memcmp(p, old.data(), n) == 0)) return;
        c.used += n;
        lines_[i] = n ? std::string_view(p, n) : std::string_view();
    }
    void insert(std::size_t pos, std::string_view bytes);
    void erase(std::size_t pos);
    void pop_back() { lines_.pop_back(); }

    // The bytes of this list's storage in use, chunk by chunk: where lines may sit with the
    // bytes around them (a loaded file keeps its line ends between its lines).
    std::vector<std::string_view> StorageInUse() const;

    // Total bytes of all lines, and bytes held by the storage this list keeps alive.
    std::size_t content_bytes() const;
    std::size_t storage_bytes() const;
    // Rewrites the lines into fresh storage when most of what is kept alive is unused.
    void CompactIfWasteful();
    // Copies every line into fresh storage of this list's own (before the file its lines are
    // mapped from is written in place).
    void CopyIntoOwnStorage();

    bool operator==(const LineList& other) const;
    std::vector<std::string> ToStrings() const;

  private:
    struct Chunk {
        std::unique_ptr<char[]> owned;  // a buffer handed over by Adopt
        char* base = nullptr;
        std::size_t capacity = 0;
        std::size_t used = 0;
        std::size_t mapped = 0;     // bytes mapped for fresh storage, released on destruction
        Release release = nullptr;  // how foreign bytes (AdoptMapped) are given back
        Chunk() = default;
        Chunk(const Chunk&) = delete;
        Chunk& operator=(const Chunk&) = delete;
        ~Chunk();
    };
    // `filled`: the caller writes all of it at once (a whole text read or copied).
    static std::shared_ptr<Chunk> NewChunk(std::size_t minBytes, bool filled = false);
    char* Allocate(std::size_t n);
    void AdoptStorageOf(const LineList& src);
    void StorageChanged();

    friend class ReadBuffer;
    std::vector<std::string_view> lines_;
    std::vector<std::shared_ptr<Chunk>> chunks_;
    // Every change of a list's storage gets a new stamp, unique for the run, so the cache of
    // the last merged source can never mistake a new list for an old one at the same address.
    unsigned long long stamp_ = 0;
    unsigned long long adopted_stamp_ = 0;
};

// Room for a whole text read at once, in the same storage fresh lines get (whole file reads
// fault in huge pages instead of small ones); handed to LineList::Adopt when read.
class LineList::ReadBuffer {
  public:
    explicit ReadBuffer(std::size_t capacity);
    char* data() { return chunk_->base; }
    std::size_t capacity() const { return chunk_->capacity; }
    // Room for at least `capacity` bytes with the first `keep` kept; fresh storage grows in
    // place where the kernel can move its pages (a pipe read to its end copies nothing).
    void Grow(std::size_t capacity, std::size_t keep);

  private:
    friend class LineList;
    std::shared_ptr<Chunk> chunk_;
};

}  // namespace quillory
