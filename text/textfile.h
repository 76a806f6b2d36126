// Reading text files into line lists and writing them back safely.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "text/line_list.h"

namespace quillory {

enum class FileStatus { Ok, NotFound, CannotWrite };

struct FileResult {
    FileStatus status = FileStatus::Ok;
    std::string reason;  // the system's reason, for front ends that show one
    bool ok() const { return status == FileStatus::Ok; }
};

// Turns a file's raw bytes into lines by the text-mode rules: CR LF reads as LF, a lone CR is
// content, the first 0x1A ends the text, a NUL cuts the rest of its line, then LF / CR / LF are
// trimmed from the end of each line. Lines of any length stay whole.
LineList ParseTextMode(std::unique_ptr<char[]> data, std::size_t size);
LineList ParseTextMode(LineList::ReadBuffer&& data, std::size_t size);

// Reads a whole file (or, for "-", standard input) by the rules above.
FileResult ReadTextFile(const std::string& path, LineList& out);
FileResult ReadTextFd(int fd, LineList& out);

// Splits clipboard text at CR LF pairs; a trailing CR LF adds no empty last line.
LineList SplitAtCrLfPairs(std::string_view text);

// Writes every line followed by `terminator` into a temporary file beside `path`, flushed to
// disk, then renamed over it (keeping the old file's permission bits). On any failure the old
// file stays as it was and the temporary file is removed.
FileResult SaveTextFile(const std::string& path, const LineList& lines,
                        std::string_view terminator);
// The safe way of writing a file, for writers that produce it piece by piece: the bytes go
// into a temporary file beside the target, which only Commit (flushed to disk, the old file's
// permission bits kept) renames over it. Without Commit the temporary file is removed and the
// old file stays as it was.
class SafeSave {
  public:
    SafeSave() = default;
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;
    ~SafeSave() { Abort(); }
    FileResult Open(const std::string& path);
    int fd() const { return fd_; }  // where the bytes go once Open succeeded
    FileResult Commit();
    void Abort();

  private:
    std::string target_;
    std::string tmp_;
    unsigned mode_ = 0;
    int fd_ = -1;
};

// Writes the same bytes to an open descriptor (standard output).
FileResult WriteTextFd(int fd, const LineList& lines, std::string_view terminator);

// The system calls the save path goes through; tests replace them to inject failures.
struct FileIo {
    virtual ~FileIo() = default;
    virtual long Write(int fd, const void* buf, std::size_t n);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
};
void SetFileIoForTesting(FileIo* io);  // nullptr restores the real calls

}  // namespace quillory
