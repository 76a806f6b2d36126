// Writing the stream's output: whole byte strings and a block's slices in one call, through the
// text layer's file calls, resumed after a short write or a signal.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace quillory::stream {

// Writes all of `s` to `fd`; 0, or the error that stopped it (ENOSPC when nothing more was
// taken). Callers writing messages may ignore it: there is nowhere left to report to.
int WriteAll(int fd, std::string_view s);

// Writes slices in order, as few calls as the system allows. The first error stops it and
// stays: nothing more is written.
class Writer {
  public:
    explicit Writer(int fd) : fd_(fd) {}
    int fd() const { return fd_; }
    int error() const { return error_; }
    // The slices are consumed: a short write moves their start.
    bool Write(std::vector<iovec>& slices);
    // Bytes of a mapped input: EFAULT (the file was cut under the mapping) is the input's
    // fault, reported as readError() and not as a write error.
    bool WriteMapped(const char* p, std::size_t n);
    int readError() const { return readError_; }
    // A write the caller made itself (copy_file_range) failed.
    void Fail(int err) { error_ = err; }

  private:
    int fd_;
    int error_ = 0;
    int readError_ = 0;
};

}  // namespace quillory::stream
