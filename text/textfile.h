// Reading text files into line lists and writing them back safely.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "text/line_list.h"

struct stat;
struct iovec;

namespace quillory {

enum class FileStatus {
    Ok,
    NotFound,     // could not be opened for reading (missing, a directory, no permission)
    CannotWrite,  // could not be written; the old file is as it was
    ReadError,    // opened, but the read failed part-way: nothing of it was kept
    NotRegular,   // a FIFO, device, terminal or socket where only a regular file will do
    OutOfMemory,  // the text did not fit in memory: nothing of it was kept
    // The text holds more characters beyond code page 932 than a document has codes for:
    // nothing of it was kept.
    TooManyCodes,
};

// A regular file as it was when it was read or written, so a later save can tell whether
// another program changed it in between.
struct FileStamp {
    bool valid = false;
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of a file from its status (invalid for anything but a regular file).
FileStamp StampOf(const struct ::stat& st);

// What the load rules below leave out of a text, by byte offset in the file: the first NUL
// before the end of the text (it cuts the rest of its line), and a 0x1A that ends the text
// while bytes follow it. npos where there is none.
struct DroppedBytes {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t nul = kNone;
    std::size_t earlyEnd = kNone;
    bool any() const { return nul != kNone || earlyEnd != kNone; }
};
DroppedBytes FindDroppedBytes(std::string_view raw);

struct FileResult {
    FileStatus status = FileStatus::Ok;
    std::string reason;  // the system's reason, for front ends that show one
    FileStamp stamp;     // the regular file read or written (invalid for streams and devices)
    // A failed write in place that could not be undone: the file holding the old text.
    std::string keptCopy;
    DroppedBytes dropped;  // of the text read
    bool ok() const { return status == FileStatus::Ok; }
};

// How a front end meets files that are no regular files.
enum class FileAccess {
    // The window: reads regular files only, since a FIFO, a device or a terminal can block for
    // ever or never end, and writes a FIFO only while a reader holds it open.
    Interactive,
    // The batch tool: reads FIFOs, pipes and devices as streams and waits for a FIFO's other
    // end, as the shell's redirections do.
    Stream,
};

// Turns a file's raw bytes into lines by the text-mode rules: CR LF reads as LF, a lone CR is
// content, the first 0x1A ends the text, a NUL cuts the rest of its line, then LF / CR / LF are
// trimmed from the end of each line. Lines of any length stay whole.
LineList ParseTextMode(std::unique_ptr<char[]> data, std::size_t size);
LineList ParseTextMode(LineList::ReadBuffer&& data, std::size_t size);

// Reads a whole file (or, for "-", standard input) by the rules above. Any failure leaves
// `out` as it was: a read error part-way is ReadError, never a shorter text.
// `seen`, when given, is shown the file's bytes as they were read, before they become lines.
using RawBytesSeen = std::function<void(std::string_view)>;
FileResult ReadTextFile(const std::string& path, LineList& out,
                        FileAccess access = FileAccess::Stream, const RawBytesSeen& seen = {});
// `firstBreak`, when given, gets the bytes of the text's first line break ("\r\n" or "\n"),
// or nothing when an end-of-text byte or the end comes first.
FileResult ReadTextFd(int fd, LineList& out, std::string* firstBreak = nullptr,
                      const RawBytesSeen& seen = {});
// As above; with Stream access a regular file is mapped rather than copied (from the
// descriptor's offset, which is left at the end as a read would leave it).
FileResult ReadTextFd(int fd, FileAccess access, LineList& out, std::string* firstBreak = nullptr,
                      const RawBytesSeen& seen = {});
// How often another program cut a mapped input while it was in use: its pages past the new
// end then read as zeros, and a run that sees this count change must treat its input as
// unreadable (what it read after the cut is not the file).
std::uint64_t MappedInputFaults();
// The bytes of a whole regular file as they stand (settings, key definitions); anything else
// is NotRegular, and opening never waits.
FileResult ReadFileBytes(const std::string& path, std::string& out);

// Splits clipboard text at CR LF pairs; a trailing CR LF adds no empty last line.
LineList SplitAtCrLfPairs(std::string_view text);

// Writes every line followed by `terminator` to `path`. A symbolic link is followed to its
// final target (a dangling one creates that target; a loop fails with ELOOP), one name at a
// time and never one that another user made in a sticky directory anyone may write (the rule
// of the kernel's fs.protected_symlinks, kept even where it is off). A FIFO, device or terminal
// is written directly. A regular file is replaced safely: the new text goes into a temporary
// file beside it (unnamed where the file system allows), synced, given the old file's owner,
// group and permission bits, then renamed over it. A file with other hard links, one whose
// owner could not be kept, or one in a directory that takes no new file, is written through in
// place after its old content was copied aside (beside it, else to a private file in the
// runtime or temporary directory) and synced. A file the user may not open for writing is
// refused, as the shell refuses it. On any failure the old file stays as it was (see
// textfile_save.cpp for how a write in place is undone) and no temporary file is left.
FileResult SaveTextFile(const std::string& path, const LineList& lines, std::string_view terminator,
                        FileAccess access = FileAccess::Stream);
// The same safe write for writers that produce the text piece by piece (the batch tool's
// stream): the bytes go to fd() and only Commit makes them the file's. A regular file gets a
// temporary file beside it (unnamed where the file system allows) with the old file's owner,
// group, attributes and permission bits, renamed over it at Commit; a FIFO, device or terminal
// is written directly. Without Commit the old file stays as it was and nothing is left.
// CanReplaceWhole tells beforehand whether `path` can be written this way: a file with other
// hard links, extended attributes, an owner we cannot give a new file, or in a directory that
// takes no new file, must be written in place from a whole text (SaveTextFile).
class SafeSave {
  public:
    SafeSave();
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;
    ~SafeSave();
    static bool CanReplaceWhole(const std::string& path);
    FileResult Open(const std::string& path);
    int fd() const { return fd_; }  // where the bytes go once Open succeeded
    FileResult Commit();
    void Abort();

  private:
    struct Temp;
    std::unique_ptr<Temp> temp_;  // a regular file's new text until Commit
    unsigned mode_ = 0;
    int fd_ = -1;
};
// Writes the same bytes to an open descriptor (standard output).
FileResult WriteTextFd(int fd, const LineList& lines, std::string_view terminator);

// True when `path` no longer is the file `stamp` describes: another file, size or
// modification time. A missing file or an invalid stamp is no change.
bool ChangedSince(const std::string& path, const FileStamp& stamp);

// The system calls reading and saving go through; tests replace them to inject failures.
struct FileIo {
    virtual ~FileIo() = default;
    virtual long Read(int fd, void* buf, std::size_t n);
    virtual long Write(int fd, const void* buf, std::size_t n);
    // The batch tool's stream reads and writes through these too.
    virtual long Pread(int fd, void* buf, std::size_t n, off_t at);
    virtual long Writev(int fd, const struct ::iovec* iov, int count);
    // copy_file_range(2) from `*inAt` of `in` (advanced by what was copied) to `out`'s offset.
    virtual long CopyFileRange(int in, off_t* inAt, int out, std::size_t n);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    // An unnamed temporary file in the directory open as `dir` (O_TMPFILE); fails where the
    // file system has none.
    virtual int OpenUnnamed(int dir, mode_t mode);
};
void SetFileIoForTesting(FileIo* io);  // nullptr restores the real calls
FileIo& CurrentFileIo();

}  // namespace quillory
