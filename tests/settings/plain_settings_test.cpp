// The batch tool's store without Qt against the window's: the same values from the same file,
// the same bytes written, the same file path, and one lock both honour.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QLockFile>
#include <QString>

#include "settings/plain_settings.h"
#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// No expected numbers are written down: the two stores only have to agree. Each text gets its own
// key, K0, K1 and so on, in one file that both read.
TEST(PlainSettings, ReadsEveryIntegerAsTheWindowsStoreDoes) {
    // The list covers the edges of 32 and 64 bits (4294967295 against 4294967296), signs,
    // surrounding blanks, hexadecimal, octal and binary prefixes, and text that is no number or
    // only begins as one.
    const std::vector<std::string> values = {
        "1",
        " 2 ",
        "\t7\r",
        "-1",
        "+5",
        "4294967295",
        "4294967296",
        "-2147483648",
        "-2147483649",
        "0x1F",
        "0X1f",
        "-0x10",
        "010",
        "08",
        "0b101",
        "0",
        "00",
        "",
        "abc",
        "1 2",
        "0x",
        "1e3",
        "--1",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "99999999999999999999",
        "\x82\x4f",
        "12abc",
        "-",
        "0xFFFFFFFF",
    };
    TempDir dir;
    const std::string file = dir.File("Quillory.conf");
    std::string text = "[Jis]\n";
    // Values go in raw, without quotes or escapes, so "\t7\r" followed by the newline becomes a
    // line ending in CR LF.
    for (std::size_t i = 0; i < values.size(); ++i)
        text += "K" + std::to_string(i) + "=" + values[i] + "\n";
    WriteFile(file, text);
    IniSettings window(file);
    PlainSettings plain(file);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string key = "K" + std::to_string(i);
        // 12345 is none of the listed values, so a text that one store reads and the other refuses
        // shows up as a difference.
        EXPECT_EQ(plain.ReadUnsigned("Jis", key, 12345), window.ReadUnsigned("Jis", key, 12345))
            << "'" << values[i] << "'";
    }
}

TEST(PlainSettings, WritesTheBytesTheWindowsStoreWrites) {
    // The same changes to the same file, one of them malformed, give the same files and copies.
    const std::string start = "[System]\nCrLf=1\nbroken line\n[Recent File List]\nFile1=/a b\n";
    TempDir dir;
    const std::string a = dir.File("a/Quillory.conf"), b = dir.File("b/sub/Quillory.conf");
    // Takes the common base class, so both stores get identical calls: change an entry, add a
    // section, write text that needs quoting, remove an entry. The result joins what is read back,
    // to compare reading as well as bytes.
    auto run = [](SettingsStore& s) {
        s.WriteInt("System", "CrLf", 2);
        s.WriteInt("Jis", "Kana", -1);
        s.WriteString("Recent File List", "File2", std::string("ＭＳ \"x\" \\ y"));
        s.WriteString("Recent File List", "File1", std::nullopt);
        return s.ReadString("Recent File List", "File2", "?") +
               std::to_string(s.ReadInt("Jis", "Kana", 0));
    };
    std::filesystem::create_directories(dir.File("a"));
    WriteFile(a, start);
    IniSettings window(a);
    const std::string fromWindow = run(window);
    // The plain store also makes the folders the file lies in.
    PlainSettings plain(b);
    // Neither the file nor its folder exists yet, so the default comes back. The file is put there
    // afterwards, and the same store object must then work from its content.
    EXPECT_EQ(plain.ReadInt("System", "CrLf", 7), 7);
    std::filesystem::create_directories(dir.File("b/sub"));
    WriteFile(b, start);
    EXPECT_EQ(run(plain), fromWindow);
    EXPECT_EQ(ReadFile(b), ReadFile(a));
    // "broken line" makes the file malformed, so each store keeps a copy of the text as it was
    // before its first rewrite.
    EXPECT_EQ(ReadFile(plain.CopyFileName()), start);
    EXPECT_EQ(ReadFile(window.CopyFileName()), start);
    PlainSettings fresh(dir.File("new/deeper/Quillory.conf"));
    EXPECT_TRUE(fresh.WriteInt("System", "Verify", 0));
    // Read with default 1 while 0 was written, so a missing entry cannot pass for the stored one.
    EXPECT_EQ(IniSettings(fresh.FileName()).ReadInt("System", "Verify", 1), 0);
}

TEST(PlainSettings, FindsTheUsersFileWhereTheWindowDoes) {
    // Null means the variable is unset; an empty string means it is set but empty. The two are
    // separate cases.
    struct Env {
        const char* xdg;
        const char* home;
    };
    const Env cases[] = {
        {"/cfg/here", "/home/u"},
        {"relative/cfg", "/home/u"},
        {"", "/home/u/"},
        {nullptr, "/home/u"},
        {nullptr, ""},
        {nullptr, nullptr},
    };
    const char* oldHome = std::getenv("HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    const std::string savedHome = oldHome ? oldHome : "";
    for (const Env& e : cases) {
        auto set = [](const char* name, const char* value) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        };
        set("XDG_CONFIG_HOME", e.xdg);
        set("HOME", e.home);
        EXPECT_EQ(PlainSettings::DefaultFilePath(), IniSettings::DefaultFilePath())
            << (e.xdg ? e.xdg : "(unset)") << " " << (e.home ? e.home : "(unset)");
    }
    ::unsetenv("XDG_CONFIG_HOME");
    // The last case leaves HOME unset, so there is something to restore only if it was set at the
    // start.
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(PlainSettings, OneLockForBothStores) {
    TempDir dir;
    const std::string lockPath = dir.File("Quillory.conf.lock");
    const QString qtPath = QString::fromStdString(lockPath);
    {
        // Each block ends by destroying its locks, which frees the path for the next one.
        QLockFile qt(qtPath);
        ASSERT_TRUE(qt.tryLock(0));
        SettingsLock plain(lockPath, 50);
        EXPECT_FALSE(plain.held()) << "the window holds it";
    }
    {
        SettingsLock plain(lockPath, 0);
        ASSERT_TRUE(plain.held());
        QLockFile qt(qtPath);
        EXPECT_FALSE(qt.tryLock(50)) << "the batch tool holds it";
    }
    EXPECT_FALSE(std::filesystem::exists(lockPath)) << "released";
    // A lock left by a batch run that died is taken over by the window, and the other way.
    const pid_t child = ::fork();
    // The child reports through its exit code whether it got the lock, since a failed expectation
    // in the child would not reach this process.
    if (child == 0) {
        SettingsLock held(lockPath, 0);
        ::_exit(held.held() ? 0 : 1);  // no destructor: the file stays behind
    }
    // The wait must come before the takeover: until it is reaped, a dead child still has its
    // process id and could pass for a running owner.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(std::filesystem::exists(lockPath));
    {
        QLockFile qt(qtPath);
        EXPECT_TRUE(qt.tryLock(2000)) << ReadFile(lockPath);
        qt.unlock();
    }
    const pid_t qtChild = ::fork();
    if (qtChild == 0) {
        // Never deleted, so no destructor removes the lock file and it stays behind as after a
        // crash.
        auto* qt = new QLockFile(qtPath);
        ::_exit(qt->tryLock(0) ? 0 : 1);
    }
    ::waitpid(qtChild, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(std::filesystem::exists(lockPath));
    SettingsLock plain(lockPath, 2000);
    EXPECT_TRUE(plain.held());
}

}  // namespace
}  // namespace quillory
