// A FileIo test double for the stream engine: one descriptor reads from memory and one writes
// into memory, each with the faults a test scripts; every other descriptor is the real one.
#pragma once

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <string>

#include "text/textfile.h"

namespace quillory::testing {

class ScriptedIo : public FileIo {
  public:
    static constexpr int kIn = 1000;  // never opened by the test process
    static constexpr int kOut = 1001;
    static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

    ScriptedIo() { SetFileIoForTesting(this); }
    ~ScriptedIo() override { SetFileIoForTesting(nullptr); }
    ScriptedIo(const ScriptedIo&) = delete;
    ScriptedIo& operator=(const ScriptedIo&) = delete;

    // Reads of kIn.
    std::string input;
    std::size_t readPos = 0;
    std::size_t failReadAt = kNever;  // reads fail with readErrno once this many bytes were given
    int readErrno = EIO;
    bool interruptReads = false;  // every other read is interrupted by a signal first
    int reads = 0;

    // Writes to kOut: each call takes the next scripted result, if any: > 0 takes at most that
    // many bytes, 0 returns 0, < 0 fails with that errno (-EINTR: interrupted). Unscripted
    // calls take everything.
    std::deque<long> writeScript;
    std::string written;
    int writeCalls = 0;

    // copy_file_range to kOut: the next scripted result as for writes; the bytes are read from
    // `in` with pread.
    std::deque<long> copyScript;

    long CopyFileRange(int in, off_t* inAt, int out, std::size_t n) override {
        if (out != kOut) return FileIo::CopyFileRange(in, inAt, out, n);
        if (!copyScript.empty()) {
            const long next = copyScript.front();
            copyScript.pop_front();
            if (next < 0) return Fail(static_cast<int>(-next));
            n = std::min<std::size_t>(n, static_cast<std::size_t>(next));
        }
        std::string bytes(n, '\0');
        const long got = FileIo::Pread(in, bytes.data(), n, *inAt);
        if (got > 0) {
            written.append(bytes.data(), static_cast<std::size_t>(got));
            *inAt += got;
        }
        return got;
    }

    long Read(int fd, void* buf, std::size_t n) override {
        if (fd != kIn) return FileIo::Read(fd, buf, n);
        if (interruptReads && (reads++ % 2 == 0)) return Fail(EINTR);
        if (readPos >= failReadAt) return Fail(readErrno);
        n = std::min({n, input.size() - readPos, failReadAt - readPos});
        std::memcpy(buf, input.data() + readPos, n);
        readPos += n;
        return static_cast<long>(n);
    }
    long Write(int fd, const void* buf, std::size_t n) override {
        if (fd != kOut) return FileIo::Write(fd, buf, n);
        iovec one{const_cast<void*>(buf), n};
        return Take(&one, 1);
    }
    long Writev(int fd, const iovec* iov, int count) override {
        if (fd != kOut) return FileIo::Writev(fd, iov, count);
        return Take(iov, count);
    }

  private:
    static long Fail(int err) {
        errno = err;
        return -1;
    }
    long Take(const iovec* iov, int count) {
        ++writeCalls;
        if (count > IOV_MAX) return Fail(EINVAL);  // as the system refuses it
        std::size_t room = kNever;
        if (!writeScript.empty()) {
            const long next = writeScript.front();
            writeScript.pop_front();
            if (next < 0) return Fail(static_cast<int>(-next));
            room = static_cast<std::size_t>(next);
        }
        std::size_t took = 0;
        for (int i = 0; i < count && took < room; ++i) {
            const std::size_t k = std::min(iov[i].iov_len, room - took);
            written.append(static_cast<const char*>(iov[i].iov_base), k);
            took += k;
        }
        return static_cast<long>(took);
    }
};

}  // namespace quillory::testing
