/*
 * Runs the batch tool over many inputs by turning each into its own single-input RunBatch call,
 * and answers the options that need no such run. RunInvocation picks the settings store and sends
 * the run either straight to RunBatch or to RunFiles. RunFiles gathers the inputs, refuses bad
 * combinations, gives every input an Item with its output path, then lets a pool of threads take
 * the small ones before the calling thread runs the rest one by one. RunItem fills the Item with
 * status, messages and sizes; the messages leave in input order and the Items end up in the JSON
 * summary. The threads share a locked settings cache, the set of folders already made and the
 * count of messages written.
 */
#include "cli/batch_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "cli/locale_text.h"
#include "cli/messages.h"
#include "cli/stream.h"
#include "commands/command_table.h"
#include "res/strings.h"
#include "settings/plain_settings.h"
#include "text/textfile.h"

namespace quillory::cli {

namespace {

// Also the mark by which Named tells that a message line already carries its file, so messages and
// that test have to use the same text.
constexpr const char kProgram[] = "quillory-batch";
// An input this large runs alone, on every thread, rather than beside others on one.
constexpr unsigned long long kAloneBytes = 16ull << 20;
constexpr unsigned kSideBySide = 6;  // inputs run at once unless --threads says

// Goes on after short writes and interrupted calls; on any other failure the rest of the text is
// dropped.
void WriteAll(int fd, std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere left to report to
        s.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Only the message text is converted to the locale; the path keeps the bytes it was given. An
// `err` of 0 leaves out the reason in parentheses. The line always ends in a newline, which
// RunFiles relies on when it inserts a reason just before it.
std::string FileMessage(const std::string& path, std::string_view utf8, int err) {
    std::string s = std::string(kProgram) + ": " + path + ": " + Utf8ToLocale(utf8);
    if (err) s += std::string(" (") + std::strerror(err) + ")";
    return s + "\n";
}

// The run's settings read from many threads at once: each entry is read from the store once,
// under a lock, and every later read gets the same answer.
class SharedSettings : public SettingsStore {
  public:
    // The base store is only referenced, so it has to outlive this object and the threads using
    // it.
    explicit SharedSettings(SettingsStore& base) : base_(base) {}
    std::uint32_t ReadUnsigned(const std::string& section, const std::string& key,
                               std::uint32_t def) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // The default is part of the key, because the answer for a missing entry depends on it:
        // asking for one key with defaults 0 and 1 makes two entries.
        auto k = std::make_tuple(section, key, std::to_string(def));
        auto it = ints_.find(k);
        // The base is read with the lock still held, so threads coming through this object never
        // enter the base store at the same time.
        if (it == ints_.end()) it = ints_.emplace(k, base_.ReadUnsigned(section, key, def)).first;
        return it->second;
    }
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto k = std::make_tuple(section, key, def);
        auto it = strings_.find(k);
        if (it == strings_.end())
            it = strings_.emplace(k, base_.ReadString(section, key, def)).first;
        return it->second;
    }
    // The batch tool never writes the user's settings (each run lays its own over them).
    bool WriteInt(const std::string&, const std::string&, std::int32_t) override { return false; }
    bool WriteString(const std::string&, const std::string&,
                     const std::optional<std::string>&) override {
        return false;
    }

  private:
    using Key = std::tuple<std::string, std::string, std::string>;
    SettingsStore& base_;
    std::mutex mutex_;
    std::map<Key, std::uint32_t> ints_;
    std::map<Key, std::string> strings_;
};

// One input of the run and what became of it.
struct Item {
    // Besides being opened, this is the name put before the messages and the "path" of the
    // summary.
    std::string input;                  // as given; "-" is standard input
    std::optional<std::string> output;  // nullopt: standard output
    std::string refused;                // why it cannot run (a whole message line), if so
    bool alone = false;                 // runs by itself, on every thread
    int status = kExitOk;
    std::string messages;  // what the run said on standard error, in the locale's encoding
    // Both sizes stay empty where nothing could be measured, and the summary then says null rather
    // than 0.
    std::optional<unsigned long long> bytesRead;
    std::optional<unsigned long long> bytesWritten;
    RunRecord record;
};

// Follows symbolic links. A missing file, a folder, a pipe or a device gives nullopt, so callers
// need no separate test for them.
std::optional<unsigned long long> RegularSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<unsigned long long>(st.st_size);
}

// Copies between a descriptor of the run and one of ours on a thread, counting the bytes: how
// much standard input gave or standard output took, for the summary.
class Relay {
  public:
    // `closeTo`: our end of `to` is closed when `from` ends.
    Relay(int from, int to, bool closeTo) : from_(from), to_(to), closeTo_(closeTo) {
        // The thread uses `this`, so a Relay must stay where it was built; RunItem therefore
        // emplaces it in an optional. thread_ is declared last, which means the other members are
        // initialized before the thread can look at them.
        thread_ = std::thread([this] {
            // A reader that stops early closes its end: the write then fails with EPIPE on
            // this thread instead of ending the program.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            char buf[64 << 10];
            for (;;) {
                const ssize_t n = ::read(from_, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                // Counted when taken from `from_`, before the write, so the total includes a block
                // whose write then fails.
                bytes_ += static_cast<unsigned long long>(n);
                std::string_view s(buf, static_cast<std::size_t>(n));
                bool failed = false;
                while (!s.empty()) {
                    const ssize_t w = ::write(to_, s.data(), s.size());
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) {
                        failed = true;
                        break;
                    }
                    s.remove_prefix(static_cast<std::size_t>(w));
                }
                if (failed) break;
            }
            // A zero timeout makes the next call a poll: it takes a pending SIGPIPE if there is
            // one and returns at once if there is none.
            const timespec none{};
            sigtimedwait(&pipe, nullptr, &none);  // a SIGPIPE of ours, pending
            // For standard input this close is what gives the run its end of file. The relay for
            // standard output leaves `to_` open, since that descriptor belongs to the caller.
            if (closeTo_) ::close(to_);
        });
    }
    // bytes_ is a plain integer written by the relay thread, so it may be read only after the
    // join. Call this once before the Relay is destroyed: destroying a thread that is still
    // joinable ends the program.
    unsigned long long Join() {
        thread_.join();
        return bytes_;
    }

  private:
    int from_;
    int to_;
    const bool closeTo_;
    unsigned long long bytes_ = 0;
    std::thread thread_;
};

// The folders made or found so far: each is asked for once, since a mkdir locks its parent
// even when the folder is there, and the inputs of a run mostly share a few.
class Folders {
  public:
    // 0, or why `dir` could not be made.
    int Make(const std::string& dir) {
        {
            // The lock covers only the lookup and the insert, not the mkdir between them, so one
            // slow folder does not hold up workers that need others.
            std::lock_guard<std::mutex> lock(mutex_);
            if (made_.count(dir)) return 0;
        }
        // Two workers may both miss the set and try the same folder; the later one gets EEXIST,
        // which counts as success. A failure is not remembered, so the next input needing the
        // folder tries again and reports its own error.
        if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return errno;
        std::lock_guard<std::mutex> lock(mutex_);
        made_.insert(dir);
        return 0;
    }

  private:
    std::mutex mutex_;
    std::set<std::string> made_;
};

// One input through the plain run, with its messages caught in `errFd`.
void RunItem(Item& item, const Invocation& invocation, SettingsStore& settings,
             const Streams& streams, Folders& folders, int errFd, unsigned threads,
             bool countStreams) {
    // Refused inputs still pass through here, so that they get a status, a summary entry and a
    // message in their turn like the others.
    if (!item.refused.empty()) {
        item.status = kExitFileError;
        item.messages = item.refused;
        return;
    }
    // Measured before the run, because an in-place run replaces this very file. Standard input has
    // no size to ask for; its count comes from the relay.
    if (item.input != "-") item.bytesRead = RegularSize(item.input);
    if (invocation.batchFiles.outputDir && item.output) {
        // --output-dir and the result's folders below it, made as needed.
        const std::string& out = *item.output;
        // Parents come before children: "out/a/b.txt" makes "out", then "out/a", and the last part
        // is left for the run to write. Searching from index 1 skips the leading slash of an
        // absolute path, which would otherwise give an empty folder name.
        for (std::size_t at = out.find('/', 1); at != std::string::npos;
             at = out.find('/', at + 1)) {
            const std::string dir = out.substr(0, at);
            if (const int err = folders.Make(dir)) {
                item.status = kExitFileError;
                item.messages = FileMessage(dir, MessageText(kMsgCannotMakeFolder), err);
                return;
            }
        }
    }
    // The copy is cut down to one input and one output. In-place is switched off because
    // item.output already names the input itself, and the batch options are cleared because
    // RunFiles has dealt with them.
    Invocation one = invocation;
    one.files = {item.input};
    one.output = item.output;
    one.inPlace = false;
    one.batchFiles = BatchFiles();
    one.threads = threads;

    // Without a place to keep them, messages go straight out.
    const bool caught = errFd >= 0;
    // The descriptor is used again for each input of a worker. Without the rewind and the
    // truncation, a short message would be followed by the tail of a longer one from the input
    // before.
    if (caught) {
        ::lseek(errFd, 0, SEEK_SET);
        (void)!::ftruncate(errFd, 0);
    }
    // The last member points into the Item, so what the run records about unconvertible characters
    // lands directly where Summary reads it.
    Streams s{streams.in, streams.out, caught ? errFd : streams.err, &item.record};
    // Standard input and output pass through counting relays when the summary wants sizes.
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    std::optional<Relay> inRelay, outRelay;
    // If the pipe cannot be made, the run simply uses the real descriptor and the size stays null;
    // counting is never a reason to fail an input.
    if (countStreams && item.input == "-" && ::pipe2(inPipe, O_CLOEXEC) == 0) {
        inRelay.emplace(streams.in, inPipe[1], true);
        s.in = inPipe[0];
    }
    if (countStreams && !item.output && ::pipe2(outPipe, O_CLOEXEC) == 0) {
        outRelay.emplace(outPipe[0], streams.out, false);
        s.out = outPipe[1];
    }
    // RunItem also runs on pool threads, where an exception leaving the thread function would end
    // the whole program. Caught here, running out of memory costs only this input, and its message
    // goes where the run's other messages went.
    try {
        item.status = RunBatch(one, settings, s);
    } catch (const std::bad_alloc&) {
        item.status = kExitFileError;
        WriteAll(s.err, FileMessage(item.input, MessageText(res::kMsgOutOfMemory), ENOMEM));
    }
    if (inRelay) {
        ::close(inPipe[0]);  // the relay stops at once if the run left input unread
        item.bytesRead = inRelay->Join();
    }
    // The write end has to be closed before Join: the relay leaves its loop on end of file, and
    // that comes only when no write end is open. The read end is closed after the join, when the
    // relay no longer uses it.
    if (outRelay) {
        ::close(outPipe[1]);
        item.bytesWritten = outRelay->Join();
        ::close(outPipe[0]);
    }
    if (item.output) {
        // A failed run commits nothing.
        struct stat st {};
        // Three outcomes: a file error with a missing or regular target counts as 0 bytes, even if
        // an older file is still there with its old size; otherwise a regular file gives its size
        // now; a target such as a device gives no number.
        const bool there = ::stat(item.output->c_str(), &st) == 0;
        if (item.status == kExitFileError && (!there || S_ISREG(st.st_mode)))
            item.bytesWritten = 0;
        else if (there && S_ISREG(st.st_mode))
            item.bytesWritten = static_cast<unsigned long long>(st.st_size);
    }
    // Without a descriptor the messages have already gone to the caller's standard error, and
    // item.messages stays empty.
    if (!caught) return;
    // The end offset is the length of all that this run wrote, since the file was emptied before
    // it.
    const off_t size = ::lseek(errFd, 0, SEEK_END);
    item.messages.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (size > 0) (void)!::pread(errFd, item.messages.data(), item.messages.size(), 0);
}

// A descriptor for one worker's messages: memory, not a file anywhere.
int MessageFd() {
    // The fallback is a temporary file whose name is removed at once, so the data lives only as
    // long as the descriptor. If both ways fail the result is -1, and RunItem then lets messages
    // through uncaught.
    int fd = ::memfd_create("quillory-messages", MFD_CLOEXEC);
    if (fd < 0) {
        char name[] = "/tmp/quillory-messages-XXXXXX";
        fd = ::mkostemp(name, O_CLOEXEC);
        if (fd >= 0) ::unlink(name);
    }
    return fd;
}

// Lines of one input's messages that do not name their file get its name in front, as the
// in-place run over several files writes them.
std::string Named(const std::string& input, const std::string& messages) {
    // For input "a.txt", the line "bad line" becomes "a.txt: bad line", while a line starting
    // "quillory-batch: " is kept as it is. A last line without a newline is handled too, and none
    // is added to it.
    std::string out;
    const std::string own = std::string(kProgram) + ": ";
    std::size_t at = 0;
    while (at < messages.size()) {
        std::size_t end = messages.find('\n', at);
        end = end == std::string::npos ? messages.size() : end + 1;
        const std::string_view line(messages.data() + at, end - at);
        if (line.substr(0, own.size()) != own) out += input + ": ";
        out += line;
        at = end;
    }
    return out;
}

// Appends to `out`, which keeps what came before a failure. On false, errno is still that of the
// failed read, so callers must take it before making another call.
bool ReadAllFd(int fd, std::string& out) {
    char buf[64 << 10];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

std::string Summary(int status, const std::string& message, const std::vector<Item>& items) {
    auto number = [](const std::optional<unsigned long long>& n) {
        return n ? std::to_string(*n) : std::string("null");
    };
    // Newlines at the end are cut and an empty message becomes null. Text that cannot be converted
    // from the locale is passed on as raw bytes, and JsonString escapes those that are not UTF-8.
    auto text = [](const std::string& localeText) {
        std::string t = localeText;
        while (!t.empty() && t.back() == '\n') t.pop_back();
        if (t.empty()) return std::string("null");
        const std::optional<std::string> utf8 = LocaleToUtf8(t);
        return JsonString(utf8 ? *utf8 : t);
    };
    std::string j = "{\"status\": " + std::to_string(status) + ", \"message\": " + text(message) +
                    ", \"files\": [";
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& i = items[k];
        j += k ? ",\n  " : "\n  ";
        // Paths skip the locale conversion, so a reader can get back the exact bytes of the file
        // name.
        j += "{\"path\": " + JsonString(i.input);
        j += ", \"output\": " + (i.output ? JsonString(*i.output) : std::string("null"));
        j += ", \"status\": " + std::to_string(i.status);
        j += ", \"message\": " + text(i.messages);
        j += ", \"bytesRead\": " + number(i.bytesRead);
        j += ", \"bytesWritten\": " + number(i.bytesWritten);
        j += ", \"unconvertible\": " + std::to_string(i.record.unconvertible);
        j += ", \"firstUnconvertible\": ";
        if (i.record.unconvertible)
            j += "{\"line\": " + std::to_string(i.record.line) +
                 ", \"column\": " + std::to_string(i.record.column) + "}";
        else
            j += "null";
        j += "}";
    }
    // With no inputs the array closes on the same line, as "[]"; this happens when the list could
    // not be read and no file was named beside it.
    j += items.empty() ? "]}\n" : "\n]}\n";
    return j;
}

// A usage error outranks a file error, and both outrank the other codes whatever their numbers
// are; only among the others does the larger number win.
int Worse(int status, int one) {
    if (one == kExitUsage || status == kExitUsage) return kExitUsage;
    if (one == kExitFileError || status == kExitFileError) return kExitFileError;
    return std::max(status, one);
}

}  // namespace

// Works on the text of the paths alone and touches no file. With dir "out/" and cwd "/work", both
// "src/./a.txt" and "/work/src/a.txt" give "out/src/a.txt". Nullopt means there is no place below
// `dir`: any ".." part, even in "a/../b", an absolute input outside cwd, or an input such as "."
// that names nothing.
std::optional<std::string> PathUnderDir(const std::string& dir, const std::string& input,
                                        const std::string& cwd) {
    // Drops empty and "." parts, so "a//./b" gives "a" and "b". The views point into the string
    // passed in, which has to live as long as they are used.
    auto parts = [](std::string_view path) {
        std::vector<std::string_view> v;
        std::size_t at = 0;
        while (at <= path.size()) {
            std::size_t end = path.find('/', at);
            if (end == std::string_view::npos) end = path.size();
            const std::string_view p = path.substr(at, end - at);
            if (!p.empty() && p != ".") v.push_back(p);
            at = end + 1;
        }
        return v;
    };
    std::vector<std::string_view> rel = parts(input);
    for (std::string_view p : rel)
        if (p == "..") return std::nullopt;
    if (!input.empty() && input[0] == '/') {
        // cwd is empty when RunFiles could not find it out; absolute inputs are then refused while
        // relative ones still work.
        if (cwd.empty() || cwd[0] != '/') return std::nullopt;  // no place to be below
        const std::vector<std::string_view> base = parts(cwd);
        for (std::string_view p : base)
            if (p == "..") return std::nullopt;
        // The length test comes first because std::equal reads base.size() parts from `rel`. It
        // asks for more parts, not as many, since an input equal to cwd would leave no name.
        // Comparing whole parts keeps "/work2/a" from passing as below "/work".
        if (rel.size() <= base.size() || !std::equal(base.begin(), base.end(), rel.begin()))
            return std::nullopt;
        rel.erase(rel.begin(), rel.begin() + static_cast<std::ptrdiff_t>(base.size()));
    }
    if (rel.empty()) return std::nullopt;
    // Trailing slashes are cut, but a lone "/" stays, and the loop below then adds no second slash
    // after it.
    std::string out = dir;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    for (std::string_view p : rel) {
        if (out != "/") out += '/';
        out += p;
    }
    return out;
}

// Takes any bytes and returns a quoted JSON string that is itself always valid UTF-8.
std::string JsonString(std::string_view s) {
    std::string j = "\"";
    std::size_t i = 0;
    auto escaped = [&j](unsigned v) {
        static const char kHex[] = "0123456789abcdef";
        j += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) j += kHex[(v >> shift) & 0xF];
    };
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            j += '\\';
            j += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            switch (c) {
                case '\n':
                    j += "\\n";
                    break;
                case '\t':
                    j += "\\t";
                    break;
                case '\r':
                    j += "\\r";
                    break;
                default:
                    escaped(c);
            }
            ++i;
            continue;
        }
        if (c < 0x80) {
            j += static_cast<char>(c);
            ++i;
            continue;
        }
        // A whole, shortest-form UTF-8 sequence of a scalar value stays; any other byte is
        // escaped by itself.
        std::size_t n = 0;
        char32_t cp = 0;
        // n is the number of bytes that follow the lead byte, and cp starts with the lead's
        // payload bits. Bytes that can never start a sequence (0x80 to 0xC1, 0xF5 and up) leave n
        // at 0 and get escaped. E3 81 82 starts with cp 3, goes to 0xC1 and ends at 0x3042.
        if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F;
        if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F;
        if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07;
        // Makes sure all n following bytes exist before the loop reads them; a sequence cut off by
        // the end of the string is not whole.
        bool whole = n != 0 && i + n < s.size();
        for (std::size_t k = 1; whole && k <= n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) whole = false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Two-byte forms need no test for length here, because the lead range starting at 0xC2
        // already rules out the overlong ones.
        if (whole && ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                      (cp >= 0xD800 && cp <= 0xDFFF)))
            whole = false;
        if (whole) {
            j.append(s.data() + i, n + 1);
            i += n + 1;
        } else {
            escaped(0xDC00 + c);
            ++i;
        }
    }
    return j + "\"";
}

// Built by asking PieceSafe about a bare step of each kind, so the help text follows the command
// table instead of a second list kept by hand.
PieceLists PieceSafeOptions() {
    PieceLists lists;
    auto add = [&lists](const Step& s) {
        std::vector<std::string>& to = PieceSafe(s) ? lists.safe : lists.unsafe;
        // An option name that several commands share is listed once in each list, in the order
        // first met.
        if (std::find(to.begin(), to.end(), s.option) == to.end()) to.push_back(s.option);
    };
    for (Action a : {Action::Lines, Action::Search, Action::Interval})
        add(Step{a,
                 a == Action::Lines    ? "--lines"
                 : a == Action::Search ? "--search"
                                       : "--interval",
                 {},
                 {},
                 nullptr});
    for (const commands::Command& c : commands::Commands()) {
        // A command without a batch name cannot be given as an option, so it has no place in the
        // lists.
        if (!c.batch.name) continue;
        add(Step{Action::Command, c.batch.name, {}, {}, &c});
    }
    return lists;
}

// Names the first obstacle found, encodings before steps, or nullopt when the whole run can be
// cut.
std::optional<std::string> FirstPieceUnsafe(const Invocation& inv) {
    if (inv.autoInput) return "--input-encoding auto";
    using codes::Encoding;
    // A piece is cut at LF bytes, and each is decoded or encoded from the start state.
    if (inv.inputEncoding && *inv.inputEncoding != Encoding::Utf8 &&
        *inv.inputEncoding != Encoding::EucJp)
        return "--input-encoding";
    // A byte order mark would be written by every piece and so turn up in the middle of the joined
    // result.
    if (inv.outputEncoding &&
        (inv.outputEncoding->bom || (inv.outputEncoding->encoding != Encoding::Utf8 &&
                                     inv.outputEncoding->encoding != Encoding::EucJp)))
        return "--output-encoding";
    for (const Step& s : inv.steps)
        if (!PieceSafe(s)) return s.option;
    return std::nullopt;
}

std::string PieceSafeHelpText() {
    const PieceLists lists = PieceSafeOptions();
    std::string h;
    std::string line;
    // Fills lines up to 79 columns: after 70 columns a word of 8 still fits, one of 9 starts a new
    // line. A word longer than that gets a line to itself. The last line stays in `line`, so each
    // paragraph has to be flushed by hand before the next.
    auto words = [&h, &line](const std::string& text) {
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            const std::string w = text.substr(at, end - at);
            if (!line.empty() && line.size() + 1 + w.size() > 79) {
                h += line + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + w;
            at = end + 1;
        }
    };
    auto list = [](const std::vector<std::string>& v) {
        std::string s;
        for (std::size_t k = 0; k < v.size(); ++k) s += v[k] + (k + 1 < v.size() ? ", " : "");
        return s;
    };
    words(
        "Pieces: a text cut at line ends, each piece run with the same options and the "
        "results put together in order, gives the same bytes as the whole text with these: " +
        list(lists.safe) + ".");
    h += line + "\n";
    line.clear();
    words(
        "Not with these, which carry something from line to line, count lines from the "
        "first or take the whole text: " +
        list(lists.unsafe) +
        "; nor with --input-encoding auto, utf-16le, utf-16be or iso-2022-jp, nor "
        "--output-encoding utf-8-bom, utf-16le, utf-16be or iso-2022-jp.");
    h += line + "\n";
    line.clear();
    words(
        "Each piece takes its own first line break for its line end: pass --eol when "
        "cutting a file. Counts and replace reports are per piece. --piece-safe answers for "
        "the options given (exit 0: piece-safe).");
    return h + line + "\n";
}

int RunFiles(const Invocation& inv, SettingsStore& settings, const Streams& streams) {
    const BatchFiles& bf = inv.batchFiles;
    std::vector<std::string> inputs = inv.files;
    int status = kExitOk;
    std::string listMessage;
    auto usage = [&streams](const std::string& why) {
        WriteAll(streams.err, Utf8ToLocale(std::string(kProgram) + ": " + why + " (see '" +
                                           kProgram + " --help')") +
                                  "\n");
        return kExitUsage;
    };
    if (bf.filesFrom) {
        std::string list;
        bool read = false;
        int err = 0;
        if (*bf.filesFrom == "-") {
            // errno is saved right after the read, before the close or the message can change it.
            read = ReadAllFd(streams.in, list);
            err = errno;
        } else {
            const int fd = ::open(bf.filesFrom->c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            // Opening a folder for reading succeeds, so it is recognised here and gets its own
            // reason.
            if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                err = EISDIR;
            } else if (fd >= 0) {
                read = ReadAllFd(fd, list);
                err = errno;
            } else {
                err = errno;
            }
            if (fd >= 0) ::close(fd);
        }
        // An unreadable list does not stop the run: files named on the command line are still
        // processed, none are taken from the list, and the file error set here survives into the
        // final status through Worse.
        if (!read) {
            listMessage = FileMessage(*bf.filesFrom == "-" ? "(standard input)" : *bf.filesFrom,
                                      MessageText(kMsgCannotReadList), err);
            WriteAll(streams.err, listMessage);
            status = kExitFileError;
        }
        const char sep = bf.nullSeparated ? '\0' : '\n';
        std::size_t at = 0;
        while (read && at < list.size()) {
            std::size_t end = list.find(sep, at);
            if (end == std::string::npos) end = list.size();
            // Empty entries are skipped, so blank lines do not become paths: "a\n\nb\n" gives "a"
            // and "b".
            if (end > at) inputs.push_back(list.substr(at, end - at));
            at = end + 1;
        }
    } else if (inputs.empty()) {
        inputs.push_back("-");
    }
    if (inv.guess) {
        // The answers name their files when there are several, as on the command line.
        Invocation all = inv;
        all.files = inputs;
        all.batchFiles = BatchFiles();
        return Worse(status, RunBatch(all, settings, streams));
    }

    // Everything that makes the run a usage error is known before any file is touched.
    const bool stdinList = bf.filesFrom && *bf.filesFrom == "-";
    const bool summaryOut = bf.summaryJson && !bf.summaryFile;
    for (const std::string& f : inputs) {
        if (f != "-") continue;
        if (stdinList) return usage("standard input holds the list of files; '-' cannot be read");
        if (inv.inPlace) return usage("--in-place cannot rewrite standard input");
        if (summaryOut && !inv.output)
            return usage(
                "standard input's result goes to standard output: the summary needs "
                "--summary-file");
    }
    if (inputs.size() > 1 && !inv.inPlace && !bf.outputDir)
        return usage("more than one FILE needs --in-place or --output-dir");

    std::string cwd;
    if (bf.outputDir) {
        char buf[PATH_MAX];
        if (::getcwd(buf, sizeof buf)) cwd = buf;
    }
    // Sized once and never changed after this, because the threads hold references to the
    // elements.
    std::vector<Item> items(inputs.size());
    std::set<std::string> outputs;
    // Past a few at once, the saves wait on the lock of the folder they share (measured by
    // bench/many_files.py: six beat fifteen even for heavier operations).
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    // Without --threads, 16 hardware threads give 6 and 4 give 4; an explicit number is taken as
    // it is, even above 6.
    const unsigned threads = inv.threads ? inv.threads : std::min(hardware, kSideBySide);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        Item& item = items[k];
        item.input = inputs[k];
        if (inv.inPlace) {
            item.output = item.input;
            // Twice in the list would be two runs on the same file at once.
            if (!outputs.insert(item.input).second)
                item.refused = FileMessage(item.input, MessageText(kMsgOutputTaken), 0);
        } else if (inv.output) {
            item.output = *inv.output;
        } else if (bf.outputDir && item.input != "-") {
            item.output = PathUnderDir(*bf.outputDir, item.input, cwd);
            if (!item.output) {
                item.refused = FileMessage(item.input, MessageText(kMsgLeavesOutputDir), 0);
            } else if (!outputs.insert(*item.output).second) {
                // The first input to claim a result path keeps it. "a.txt" and "./a.txt" both lead
                // to "out/a.txt", so the second is refused rather than overwriting the first or
                // racing with it.
                item.refused = FileMessage(item.input, MessageText(kMsgOutputTaken), 0);
                item.output.reset();
            }
            if (!item.refused.empty()) item.output.reset();
        }
        const std::optional<unsigned long long> size =
            item.input == "-" ? std::nullopt : RegularSize(item.input);
        // Standard input, a single input, any input when only one thread is allowed, and files of
        // 16 MiB (16777216 bytes) or more stay out of the pool.
        item.alone = item.input == "-" || inputs.size() == 1 || threads == 1 ||
                     (size && *size >= kAloneBytes);
    }

    // Inputs run side by side, each on one thread; messages leave in input order as soon as
    // everything before them is done.
    SharedSettings shared(settings);
    Folders folders;
    std::mutex mutex;
    std::vector<char> done(items.size(), 0);
    // Index of the first input whose messages have not been written yet.
    std::size_t flushed = 0;
    const bool named = items.size() > 1;
    // If inputs 0, 1 and 2 finish in the order 2, 0, 1, the calls write nothing, then 0, then 1
    // and 2 together. The lock is held while writing to keep that order, and it also makes the
    // Items filled by other threads visible here.
    auto finish = [&](std::size_t k) {
        std::lock_guard<std::mutex> lock(mutex);
        done[k] = 1;
        while (flushed < items.size() && done[flushed]) {
            const Item& i = items[flushed];
            WriteAll(streams.err, named ? Named(i.input, i.messages) : i.messages);
            ++flushed;
        }
    };
    const bool countStreams = bf.summaryJson;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        const int errFd = MessageFd();
        for (;;) {
            // fetch_add hands every index to exactly one worker, so an Item is never touched by
            // two threads.
            const std::size_t k = next.fetch_add(1);
            if (k >= items.size()) break;
            // Left for the loop after the pool. Until such an input has run there, the messages of
            // all inputs behind it are held back.
            if (items[k].alone) continue;
            RunItem(items[k], inv, shared, streams, folders, errFd, 1, countStreams);
            finish(k);
        }
        if (errFd >= 0) ::close(errFd);
    };
    const std::size_t pooled = static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [](const Item& i) { return !i.alone; }));
    std::vector<std::thread> pool;
    // No more threads than there are pooled inputs, and none at all when every input runs alone.
    for (unsigned t = 0; t < std::min<std::size_t>(threads, pooled); ++t) pool.emplace_back(work);
    // The pool has to be finished first, so that the inputs below really have the machine to
    // themselves.
    for (std::thread& t : pool) t.join();
    {
        const int errFd = MessageFd();
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (!items[k].alone) continue;
            // Passes on the --threads value itself, where the pool gives each run a single thread.
            RunItem(items[k], inv, shared, streams, folders, errFd, inv.threads, countStreams);
            finish(k);
        }
        if (errFd >= 0) ::close(errFd);
    }
    for (const Item& i : items) status = Worse(status, i.status);

    if (bf.summaryJson) {
        // Made only now, when the status covers every input. A summary that then cannot be saved
        // still turns the exit status into a file error.
        const std::string json = Summary(status, listMessage, items);
        if (bf.summaryFile && *bf.summaryFile != "-") {
            // The whole JSON text goes in as one line with an empty line end, so that it already
            // carries its own final newline.
            LineList whole;
            whole.push_back(json);
            const FileResult r = SaveTextFile(*bf.summaryFile, whole, "", FileAccess::Stream);
            if (!r.ok()) {
                std::string m =
                    FileMessage(*bf.summaryFile, MessageText(kMsgCannotWriteSummary), 0);
                // Inserted before the newline that ends the message, so the reason stays on the
                // same line.
                if (!r.reason.empty()) m.insert(m.size() - 1, " (" + r.reason + ")");
                WriteAll(streams.err, m);
                status = kExitFileError;
            }
        } else {
            WriteAll(streams.out, json);
        }
    }
    return status;
}

int RunInvocation(const Invocation& inv, SettingsStore& settings, const Streams& streams) {
    const BatchFiles& bf = inv.batchFiles;
    // Answered from the options alone, before any settings or input file is opened. The exit code
    // for a file error here just means "no".
    if (bf.pieceSafe) {
        const std::optional<std::string> first = FirstPieceUnsafe(inv);
        WriteAll(streams.out, first ? "not piece-safe: " + *first + "\n" : "piece-safe\n");
        return first ? kExitFileError : kExitOk;
    }
    // These stores are declared at function level because `store` may point to one of them until
    // the run returns.
    MemorySettings none;
    std::optional<PlainSettings> named;
    SettingsStore* store = &settings;
    if (bf.noSettings) {
        store = &none;
    } else if (bf.settingsFile) {
        // Named on the command line: it must be there and readable, unlike the user's own.
        const int fd = ::open(bf.settingsFile->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // The file is opened only to test it and closed again; the store itself is then built from
        // the path.
        int err = fd < 0 ? errno : 0;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) err = EISDIR;
        if (fd >= 0) ::close(fd);
        if (err) {
            WriteAll(streams.err,
                     FileMessage(*bf.settingsFile, MessageText(kMsgCannotReadSettings), err));
            return kExitFileError;
        }
        named.emplace(*bf.settingsFile);
        store = &*named;
    }
    // Several files rewritten in place run side by side too.
    if (bf.Many() || (inv.inPlace && inv.files.size() > 1)) return RunFiles(inv, *store, streams);
    // A single input goes directly to RunBatch, with the caller's streams and without caught
    // messages or relays.
    return RunBatch(inv, *store, streams);
}

}  // namespace quillory::cli
