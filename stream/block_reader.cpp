/*
 * Cuts the bytes of a descriptor into blocks of whole lines, in buffers the caller owns. Each Fill
 * copies the unfinished line out of the block before, so that block must be a different one and
 * still hold its bytes. Unless cuts are allowed, what a read returns goes through FindCut before
 * it counts as filled, and the position of a 0x1A is kept between calls, so Drain can still judge
 * bytes read after the last Fill. FindCutInRegularFile applies the same rules ahead of time, with
 * state of its own.
 */
#include "stream/block_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillory::stream {

// The new buffer is allocated before the old one is dropped, so a throw leaves the block as it
// was. Without `keep` the old bytes are gone but `filled` stays, so the caller resets it.
void LineBlock::Grow(std::size_t cap, bool keep) {
    if (cap <= capacity) return;
    std::unique_ptr<char[]> bigger(new char[cap]);
    if (keep && filled) std::memcpy(bigger.get(), buf.get(), filled);
    buf = std::move(bigger);
    capacity = cap;
}

BlockReader::BlockReader(int fd, const ReaderOptions& options) : fd_(fd), options_(options) {
    // With either size at 0, `room` in Fill would come out 0, which is taken for the end of the
    // input.
    options_.blockBytes = std::max<std::size_t>(options_.blockBytes, 1);
    options_.readBytes = std::max<std::size_t>(options_.readBytes, 1);
}

bool BlockReader::Fill(LineBlock& b, const LineBlock* before) {
    const std::size_t block = options_.blockBytes;
    b.first = before == nullptr;
    b.last = false;
    b.size = 0;
    const std::size_t tail = before ? before->filled - before->size : 0;
    b.filled = 0;
    b.Grow(std::max(2 * block, tail + block), false);
    if (tail) std::memcpy(b.buf.get(), before->buf.get() + before->size, tail);
    b.filled = tail;
    std::size_t searched = tail;  // the unfinished line holds no LF
    // The carried tail counts towards the block, but at least one new byte is asked for: with
    // blocks of 4 and a tail of 6, `want` is 7.
    std::size_t want = std::max(block, tail + 1);
    FileIo& io = CurrentFileIo();
    for (;;) {
        while (b.filled < want && !eof_) {
            // A full buffer must grow first, or `room` would be 0 and end the text early.
            if (b.filled == b.capacity) b.Grow(2 * b.capacity, true);
            std::size_t room = std::min(b.capacity - b.filled, options_.readBytes);
            if (options_.limit) room = std::min<std::size_t>(room, *options_.limit);
            // Asked before the read moves the offset; a pipe gives -1, and streamRead_ stands in.
            const off_t here = options_.allowCut ? -1 : ::lseek(fd_, 0, SEEK_CUR);
            const long n = room ? io.Read(fd_, b.buf.get() + b.filled, room) : 0;
            if (n < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return false;
            }
            if (n == 0) {
                eof_ = true;
                break;
            }
            if (!options_.allowCut &&
                FindCut(b.buf.get() + b.filled, static_cast<std::size_t>(n),
                        here >= 0 ? static_cast<std::size_t>(here) : streamRead_)) {
                error_ = EILSEQ;
                return false;
            }
            streamRead_ += static_cast<std::size_t>(n);
            b.filled += static_cast<std::size_t>(n);
            if (options_.limit) *options_.limit -= static_cast<std::size_t>(n);
        }
        if (eof_) {
            b.size = b.filled;
            b.last = true;
            return true;
        }
        // For "ab\ncd" the LF is at 2, so `size` is 3 and "cd" is left for the next block.
        if (const void* lf = ::memrchr(b.buf.get() + searched, '\n', b.filled - searched)) {
            b.size = static_cast<std::size_t>(static_cast<const char*>(lf) - b.buf.get()) + 1;
            return true;
        }
        // A line longer than a block: read on to its end.
        searched = b.filled;
        want = b.filled + block;
    }
}

void BlockReader::Drain() {
    constexpr std::size_t kSink = 64 << 10;
    std::unique_ptr<char[]> sink(new char[kSink]);
    FileIo& io = CurrentFileIo();
    while (!eof_) {
        const long n = io.Read(fd_, sink.get(), kSink);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return;
        }
        if (n == 0) eof_ = true;
        // After a 0x1A a single further byte is a cut; with no 0x1A seen, the bytes are just
        // discarded.
        if (n > 0 && !options_.allowCut && eofAt_ != DroppedBytes::kNone) {
            cut_.earlyEnd = eofAt_;
            error_ = EILSEQ;
            return;
        }
    }
}

// The load rules' cuts in bytes just read at offset `base`: a NUL before the first 0x1A, or
// anything after it. True (and cut_ set) when there is one.
bool BlockReader::FindCut(const char* data, std::size_t n, std::size_t base) {
    // The 0x1A was the last byte of an earlier read, so these bytes come after it; `n` must not be
    // 0.
    if (eofAt_ != DroppedBytes::kNone) {
        cut_.earlyEnd = eofAt_;
        return true;
    }
    const char* eof = static_cast<const char*>(std::memchr(data, 0x1A, n));
    const std::size_t limit = eof ? static_cast<std::size_t>(eof - data) : n;
    if (const void* nul = limit ? std::memchr(data, 0, limit) : nullptr) {
        cut_.nul = base + static_cast<std::size_t>(static_cast<const char*>(nul) - data);
        return true;
    }
    // A 0x1A that ends the data is no cut yet. With 'a', 0x1A, NUL at base 100, the NUL lies past
    // `limit`, and earlyEnd becomes 101.
    if (eof) {
        eofAt_ = base + limit;
        if (limit + 1 < n) {
            cut_.earlyEnd = eofAt_;
            return true;
        }
    }
    return false;
}

DroppedBytes FindCutInRegularFile(int fd) {
    DroppedBytes cut;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return cut;
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) return cut;
    constexpr std::size_t kChunk = 1 << 20;
    std::unique_ptr<char[]> buf(new char[kChunk]);
    std::size_t eofAt = DroppedBytes::kNone;
    FileIo& io = CurrentFileIo();
    for (;;) {
        const long n = io.Pread(fd, buf.get(), kChunk, at);
        if (n < 0 && errno == EINTR) continue;
        // A 0x1A as the file's very last byte ends here too, with no cut reported.
        if (n <= 0) return cut;
        if (eofAt != DroppedBytes::kNone) {
            cut.earlyEnd = eofAt;
            return cut;
        }
        const auto size = static_cast<std::size_t>(n);
        const char* eof = static_cast<const char*>(std::memchr(buf.get(), 0x1A, size));
        const std::size_t limit = eof ? static_cast<std::size_t>(eof - buf.get()) : size;
        if (const void* nul = limit ? std::memchr(buf.get(), 0, limit) : nullptr) {
            // Counted from the start of the file, not from where the descriptor stood.
            cut.nul = static_cast<std::size_t>(at) +
                      static_cast<std::size_t>(static_cast<const char*>(nul) - buf.get());
            return cut;
        }
        if (eof) {
            eofAt = static_cast<std::size_t>(at) + limit;
            if (limit + 1 < size) {
                cut.earlyEnd = eofAt;
                return cut;
            }
        }
        at += n;
    }
}

}  // namespace quillory::stream
