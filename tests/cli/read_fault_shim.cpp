// Preloaded into the batch tool: read() of one file fails with EIO once a number of bytes
// came from it, as a failing disk does. QUILLORY_FAIL_READ_PATH names the file (matched by
// device and inode, so standard input redirected from it counts), QUILLORY_FAIL_READ_AFTER
// the bytes it gives first.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);
long g_done = 0;

bool IsTheFile(int fd) {
    const char* path = std::getenv("QUILLORY_FAIL_READ_PATH");
    struct stat a {
    }, b{};
    return path && ::fstat(fd, &a) == 0 && ::stat(path, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buf, size_t n) {
    static ReadFn real = reinterpret_cast<ReadFn>(::dlsym(RTLD_NEXT, "read"));
    if (!IsTheFile(fd)) return real(fd, buf, n);
    const char* after = std::getenv("QUILLORY_FAIL_READ_AFTER");
    const long limit = after ? std::atol(after) : 0;
    if (g_done >= limit) {
        errno = EIO;
        return -1;
    }
    if (static_cast<long>(n) > limit - g_done) n = static_cast<size_t>(limit - g_done);
    ssize_t r = real(fd, buf, n);
    if (r > 0) g_done += r;
    return r;
}
