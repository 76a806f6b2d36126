/*
 * Hands bytes to CurrentFileIo() until all are taken: a call broken by a signal is repeated, and
 * one that takes nothing counts as ENOSPC, so no loop can spin. WriteAll keeps no state. Writer's
 * methods share two errors that stay set, and return false at once when either is.
 */
#include "stream/writer.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "text/textfile.h"

namespace quillory::stream {

int WriteAll(int fd, std::string_view s) {
    while (!s.empty()) {
        const long n = CurrentFileIo().Write(fd, s.data(), s.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        s.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

bool Writer::Write(std::vector<iovec>& iov) {
    if (error_ || readError_) return false;
    std::size_t i = 0;
    while (i < iov.size()) {
        // writev refuses more than IOV_MAX slices in one call, so a longer list goes out in
        // several.
        const int count = static_cast<int>(std::min<std::size_t>(iov.size() - i, IOV_MAX));
        const long n = CurrentFileIo().Writev(fd_, iov.data() + i, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        if (n == 0) {
            error_ = ENOSPC;
            return false;
        }
        // With slices of 3 and 5 bytes and n = 4, the first is passed, left is 1, and the second
        // resumes one byte in with 4 to go.
        auto left = static_cast<std::size_t>(n);
        while (i < iov.size() && left >= iov[i].iov_len) left -= iov[i++].iov_len;
        if (left) {
            iov[i].iov_base = static_cast<char*>(iov[i].iov_base) + left;
            iov[i].iov_len -= left;
        }
    }
    return true;
}

bool Writer::WriteMapped(const char* p, std::size_t n) {
    if (error_ || readError_) return false;
    while (n) {
        const long k = CurrentFileIo().Write(fd_, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            // A mapping the file no longer backs reads as EFAULT here.
            if (k < 0 && errno == EFAULT)
                readError_ = EIO;
            else
                error_ = k < 0 ? errno : ENOSPC;
            return false;
        }
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

}  // namespace quillory::stream
