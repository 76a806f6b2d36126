#include "settings/plain_settings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace quillory {

namespace {

// mkdir -p of the directory `path` lies in.
void MakeParentDirectories(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    const std::string dir = path.substr(0, slash);
    for (std::size_t at = 1; at <= dir.size(); ++at) {
        if (at != dir.size() && dir[at] != '/') continue;
        ::mkdir(dir.substr(0, at).c_str(), 0777);  // the umask decides, as for any new folder
    }
}

std::string ThisProgramName() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "quillory-batch";
    const std::string exe(buf, static_cast<std::size_t>(n));
    return exe.substr(exe.rfind('/') + 1);
}

std::string HostName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::optional<long long> PlainSettings::ParseInt(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    std::string s = text.substr(b, e - b);
    std::size_t at = 0;
    bool negative = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
    int base = 10;
    if (s.size() - at >= 2 && s[at] == '0' && (s[at + 1] == 'x' || s[at + 1] == 'X')) {
        base = 16;
        at += 2;
    } else if (s.size() - at >= 2 && s[at] == '0' && (s[at + 1] == 'b' || s[at + 1] == 'B')) {
        base = 2;
        at += 2;
    } else if (s.size() - at >= 2 && s[at] == '0') {
        base = 8;
        at += 1;
    }
    if (at >= s.size()) return std::nullopt;
    unsigned long long value = 0;
    for (; at < s.size(); ++at) {
        const char c = s[at];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 10
                    : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                           : 99;
        if (digit >= base) return std::nullopt;
        if (value > (ULLONG_MAX - static_cast<unsigned>(digit)) / static_cast<unsigned>(base))
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    const unsigned long long limit = negative ? 1ULL << 63 : (1ULL << 63) - 1;
    if (value > limit) return std::nullopt;
    return negative ? static_cast<long long>(0 - value) : static_cast<long long>(value);
}

std::string PlainSettings::DefaultFilePath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        // No home to look in: no file, rather than one made from an empty variable.
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        base = home;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        base += "/.config";
    }
    return base + "/Tallowmere/Quillory.conf";
}

PlainSettings::PlainSettings() : PlainSettings(DefaultFilePath()) {}

PlainSettings::PlainSettings(const std::string& filePath) : path_(filePath) {}

PlainSettings::~PlainSettings() = default;

void PlainSettings::Refresh() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 && errno == ENOENT) {
        ini_ = IniFile();
        bytes_.clear();
        stamp_ = {};
        readable_ = true;
        return;
    }
    if (stamp_.valid && !ChangedSince(path_, stamp_)) return;
    std::string bytes;
    FileResult r = ReadFileBytes(path_, bytes);
    readable_ = r.ok();
    stamp_ = r.stamp;
    bytes_ = readable_ ? std::move(bytes) : std::string();
    ini_ = IniFile(bytes_);
}

template <class Change>
bool PlainSettings::Update(Change&& change) {
    MakeParentDirectories(path_);
    // After waiting this long it writes without the lock, as the store always has.
    SettingsLock lock(path_ + ".lock", 2000);
    stamp_ = {};  // read afresh under the lock
    Refresh();
    if (!readable_) return false;
    const bool malformed = ini_.Malformed();
    change(ini_);
    std::string text = ini_.Text();
    if (text == bytes_) return true;
    if (malformed && ::access(CopyFileName().c_str(), F_OK) != 0) {
        LineList copy;
        copy.push_back(bytes_);
        if (!SaveTextFile(CopyFileName(), copy, "", FileAccess::Interactive).ok()) return false;
    }
    LineList whole;
    whole.push_back(text);
    FileResult r = SaveTextFile(path_, whole, "", FileAccess::Interactive);
    if (!r.ok()) {
        stamp_ = {};
        return false;
    }
    bytes_ = std::move(text);
    stamp_ = r.stamp;
    return true;
}

std::uint32_t PlainSettings::ReadUnsigned(const std::string& section, const std::string& key,
                                          std::uint32_t def) {
    Refresh();
    std::optional<std::string> v = ini_.Get(section, key);
    if (!v) return def;
    // Stored values may be written signed (-1) or unsigned; both keep their 32 bits.
    const std::optional<long long> n = ParseInt(*v);
    if (!n || *n < INT32_MIN || *n > UINT32_MAX) return def;
    return static_cast<std::uint32_t>(*n);
}

std::string PlainSettings::ReadString(const std::string& section, const std::string& key,
                                      const std::string& def) {
    Refresh();
    return ini_.Get(section, key).value_or(def);
}

bool PlainSettings::WriteInt(const std::string& section, const std::string& key,
                             std::int32_t value) {
    return Update([&](IniFile& ini) { ini.Set(section, key, std::to_string(value)); });
}

bool PlainSettings::WriteString(const std::string& section, const std::string& key,
                                const std::optional<std::string>& text) {
    return Update([&](IniFile& ini) {
        if (text)
            ini.Set(section, key, *text);
        else
            ini.Remove(section, key);
    });
}

SettingsLock::SettingsLock(const std::string& lockPath, int waitMilliseconds) : path_(lockPath) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    auto pause = std::chrono::milliseconds(5);
    while (!TryOnce() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

SettingsLock::~SettingsLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

bool SettingsLock::TryOnce() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        const std::string info =
            std::to_string(::getpid()) + "\n" + ThisProgramName() + "\n" + HostName() + "\n";
        if (::write(fd_, info.data(), info.size()) != static_cast<ssize_t>(info.size())) {
            ::close(fd_);
            ::unlink(path_.c_str());
            fd_ = -1;
            return false;
        }
        ::flock(fd_, LOCK_EX | LOCK_NB);
        return true;
    }
    if (errno != EEXIST) return false;
    // Someone's lock: taken over when its process is gone from this host or it is old.
    const int other = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (other < 0) return false;
    char buf[512];
    const ssize_t n = ::read(other, buf, sizeof buf - 1);
    std::string info(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    bool stale = false;
    const std::size_t a = info.find('\n');
    const std::size_t b = a == std::string::npos ? a : info.find('\n', a + 1);
    const std::size_t c = b == std::string::npos ? b : info.find('\n', b + 1);
    if (c != std::string::npos) {
        const long pid = std::strtol(info.c_str(), nullptr, 10);
        const std::string host = info.substr(b + 1, c - b - 1);
        if (pid > 0 && (host.empty() || host == HostName()) && ::kill(pid, 0) != 0 &&
            errno == ESRCH)
            stale = true;
    }
    struct stat st {};
    if (!stale && ::fstat(other, &st) == 0 && std::abs(std::time(nullptr) - st.st_mtime) > 30)
        stale = true;
    // A lock its holder still has open is never taken over.
    if (stale && ::flock(other, LOCK_EX | LOCK_NB) == 0) ::unlink(path_.c_str());
    ::close(other);
    return false;
}

}  // namespace quillory
