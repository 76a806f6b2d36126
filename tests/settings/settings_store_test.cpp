/*
 * Checks an INI settings store through its file: what it reads from ordinary, hand-written or
 * damaged text, which bytes a write leaves, and how it treats lock files and paths that are no
 * regular file. Each test works in a temporary folder, builds one or more stores on a path there
 * and compares values, file content or file existence. A second store on the same path stands for
 * a restart or for another running copy, so the file is all they share. QSettings and QLockFile
 * serve as the reference for format and locking.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QLockFile>
#include <QSettings>
#include <QString>

#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The block destroys the store before the file is looked for, so a write made in the destructor
// would be noticed as well.
TEST(SettingsStore, DefaultsAreNotWrittenBack) {
    TempDir dir;
    const std::string file = dir.File("Quillory.conf");
    {
        IniSettings store(file);
        EXPECT_EQ(store.ReadInt("System", "Verify", 1), 1);
        EXPECT_EQ(store.ReadString("System", "Editor", "ed"), "ed");
        EXPECT_EQ(store.ReadString("Recent File List", "File1", ""), "");
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SettingsStore, ValuesPersistAcrossInstances) {
    TempDir dir;
    const std::string file = dir.File("Quillory.conf");
    {
        IniSettings store(file);
        store.WriteInt("System", "CrLf", 2);
        store.WriteInt("Jis", "Kana", -1);
        // Blanks and commas are chosen on purpose: in QSettings' INI format an unquoted comma
        // separates list items, so such text must be written in a form that reads back as one
        // string.
        store.WriteString("Recent File List", "File1", std::string("/tmp/a b,c.txt"));
        store.WriteString("PFont", "FaceName", std::string("ＭＳ ゴシック"));
        store.WriteString("System", "Editor", std::string(""));
        store.WriteString("Settings", "WindowPos", std::string("0,1,-1,-1,-1,-1,10,20,30,40"));
    }
    IniSettings again(file);
    EXPECT_EQ(again.ReadInt("System", "CrLf", 0), 2);
    EXPECT_EQ(again.ReadInt("Jis", "Kana", 0), -1);
    // The same entry read as unsigned wraps around: -1 becomes 0xFFFFFFFF.
    EXPECT_EQ(again.ReadUnsigned("Jis", "Kana", 0), 0xFFFFFFFFu);
    EXPECT_EQ(again.ReadString("Recent File List", "File1", ""), "/tmp/a b,c.txt");
    EXPECT_EQ(again.ReadString("PFont", "FaceName", ""), "ＭＳ ゴシック");
    // An empty string is a stored value and not a missing one, so the default "x" must not appear.
    EXPECT_EQ(again.ReadString("System", "Editor", "x"), "");
    EXPECT_EQ(again.ReadString("Settings", "WindowPos", ""), "0,1,-1,-1,-1,-1,10,20,30,40");
    // Removing a string entry.
    again.WriteString("System", "Editor", std::nullopt);
    // A new store shows that the removal reached the file; the default comes back only because the
    // entry is gone.
    IniSettings third(file);
    EXPECT_EQ(third.ReadString("System", "Editor", "dflt"), "dflt");
}

TEST(SettingsStore, MalformedOrUnreadableFileGivesDefaults) {
    TempDir dir;
    const std::string file = dir.File("Quillory.conf");
    // A header without its bracket, a value that is no number, and bytes that are no valid text;
    // the reads below must give their defaults and not fail.
    WriteFile(file, "[System\nCrLf=banana\n\x01\x02\xff\xfe=\n[Jis]\nKana=zz\n");
    IniSettings store(file);
    EXPECT_EQ(store.ReadInt("System", "CrLf", 0), 0);
    EXPECT_EQ(store.ReadInt("Jis", "Kana", 0), 0);
    EXPECT_EQ(store.ReadInt("Jis", "Jis", 1), 1);
    // A directory where the file should be.
    std::filesystem::create_directory(dir.File("dir.conf"));
    IniSettings dirStore(dir.File("dir.conf"));
    // A directory cannot be read as a file, so this read falls back to its default like one from a
    // missing file.
    EXPECT_EQ(dirStore.ReadInt("System", "Verify", 1), 1);
    dirStore.WriteInt("System", "Verify", 0);  // fails quietly
}

// ---- a file written by hand or damaged: every well-formed entry is read, nothing is lost ----

struct MalformedCase {
    // Printed with a failing check, to tell which text it came from.
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, int>> reads;  // "Section/Key" and what ReadInt gives
};

// Reads use -7 as the default, a number that stands in none of the texts, so an expected -7 means
// "no readable entry" and any other number must come from the file.
TEST(SettingsStore, MalformedLinesCostOnlyTheirOwnEntries) {
    // Damage ends with its own line. An open quote or a trailing backslash in Editor does not
    // swallow the CrLf line after it. A header without its bracket still ends the section above
    // and hides its entries, so Broken/Foo gives -7, while [Jis] below it reads normally.
    const std::vector<MalformedCase> cases = {
        {"broken_header",  // QSettings reports a format error: every read gave its default
         "[System]\nCrLf=2\n[Broken\nFoo=1\n[Jis]\nKana=1\n",
         {{"System/CrLf", 2}, {"Broken/Foo", -7}, {"Jis/Kana", 1}}},
        {"unterminated_quote",  // QSettings read nothing after it
         "[System]\nEditor=\"vi\nCrLf=2\n[Jis]\nKana=1\n",
         {{"System/CrLf", 2}, {"Jis/Kana", 1}}},
        {"line_without_equals", "[System]\nnonsense\nCrLf=1\n", {{"System/CrLf", 1}}},
        {"bytes_no_text",
         "[System]\nEditor=\xff\xfe\nCrLf=2\n\x01\x02\xff=\n",
         {{"System/CrLf", 2}}},
        {"empty_header", "[\nCrLf=1\n[System]\nCrLf=2\n", {{"System/CrLf", 2}}},
        {"continuation", "[System]\nEditor=a\\\nCrLf=2\n", {{"System/CrLf", 2}}},
        {"crlf_lines",
         "[System]\r\nCrLf=2\r\n[Jis]\r\nKana=1\r\n",
         {{"System/CrLf", 2}, {"Jis/Kana", 1}}},
        {"not_numbers",
         "[System]\nCrLf=banana\n[Jis]\nKana=zz\n",
         {{"System/CrLf", -7}, {"Jis/Kana", -7}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string file = dir.File("Quillory.conf");
        WriteFile(file, c.text);
        IniSettings store(file);
        for (const auto& [entry, value] : c.reads) {
            // Splits at the slash: "System/CrLf" gives section "System" and key "CrLf".
            const auto slash = entry.find('/');
            EXPECT_EQ(store.ReadInt(entry.substr(0, slash), entry.substr(slash + 1), -7), value)
                << c.name << " " << entry;
        }
    }
}

// Three writes to a damaged file may change or add only their own lines. The comment, the broken
// header and the entry below it must come through unchanged.
TEST(SettingsStore, AMalformedFileIsNeverRewrittenOverTheUsersEntries) {
    TempDir dir;
    const std::string file = dir.File("Quillory.conf");
    const std::string text =
        "; my notes\n[System]\nCrLf=2\n[Broken\nFoo=1\n[Recent%20File%20List]\nFile1=/a.txt\n";
    WriteFile(file, text);
    {
        IniSettings store(file);
        // What the window writes at exit.
        ASSERT_TRUE(store.WriteString("Recent File List", "File1", std::string("/b.txt")));
        ASSERT_TRUE(store.WriteInt("System", "Verify", 0));
        ASSERT_TRUE(store.WriteString("Settings", "WindowPos", std::string("0,1,2")));
        // Still the original text after three writes, so the copy was made before the first of
        // them and not renewed by the others.
        EXPECT_EQ(ReadFile(store.CopyFileName()), text);
    }
    // Verify goes to the end of [System], ahead of "[Broken", because the damaged header still
    // closes the section. "Recent File List" finds the percent-encoded header and leaves its
    // spelling alone. [Settings] did not exist, so it is appended after an empty line, with its
    // value quoted for the commas.
    EXPECT_EQ(ReadFile(file),
              "; my notes\n[System]\nCrLf=2\nVerify=0\n[Broken\nFoo=1\n[Recent%20File%20List]\n"
              "File1=/b.txt\n\n[Settings]\nWindowPos=\"0,1,2\"\n");
    IniSettings again(file);
    EXPECT_EQ(again.ReadInt("System", "CrLf", 0), 2);
    // The copy is kept once: a later rewrite leaves the first copy as it is.
    ASSERT_TRUE(again.WriteInt("System", "CrLf", 1));
    EXPECT_EQ(ReadFile(again.CopyFileName()), text);
}

// The store and QSettings read each other's files the same way.
TEST(SettingsStore, ReadsAndWritesWhatQSettingsDoes) {
    // Each text holds something the format treats specially: quotes, a semicolon, a backslash,
    // outer blanks, a leading @, or control characters. The literal is split after \x01 because
    // C++ would otherwise take "1f" as more hex digits; an escape in the file must be kept apart
    // from those digits too.
    const std::vector<std::string> values = {
        "",
        "plain",
        "ＭＳ ゴシック",
        "/tmp/a b,c.txt",
        "0,1,-1,-1,-1,-1,10,20,30,40",
        "say \"hi\"; then \\ back",
        "  leading and trailing  ",
        "@starts with at",
        "tab\there\nnewline\x01"
        "1f",
        "C:\\path\\x41",
        "a=b#c",
    };
    TempDir dir;
    // One file for each direction: QSettings writes the first and the store reads it, then the
    // store writes the second and QSettings reads it.
    const std::string byQt = dir.File("qt.conf"), byUs = dir.File("us.conf");
    {
        // Destroyed at the end of the block, which makes QSettings write its pending values to the
        // file before the store reads it.
        QSettings qt(QString::fromStdString(byQt), QSettings::IniFormat);
        for (std::size_t i = 0; i < values.size(); ++i)
            qt.setValue(QStringLiteral("Recent File List/File%1").arg(i),
                        QString::fromStdString(values[i]));
        qt.setValue(QStringLiteral("Jis/Kana"), -1);
    }
    IniSettings fromQt(byQt);
    IniSettings store(byUs);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string key = "File" + std::to_string(i);
        EXPECT_EQ(fromQt.ReadString("Recent File List", key, "?"), values[i]) << i;
        store.WriteString("Recent File List", key, values[i]);
    }
    EXPECT_EQ(fromQt.ReadUnsigned("Jis", "Kana", 0), 0xFFFFFFFFu);
    store.WriteInt("Jis", "Kana", -1);
    // Opened only after the last write, so it parses the finished file. The status check matters
    // because QSettings reports a format error there instead of throwing.
    QSettings qt(QString::fromStdString(byUs), QSettings::IniFormat);
    EXPECT_EQ(qt.status(), QSettings::NoError);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(
            qt.value(QStringLiteral("Recent File List/File%1").arg(i)).toString().toStdString(),
            values[i])
            << i;
    EXPECT_EQ(qt.value(QStringLiteral("Jis/Kana")).toInt(), -1);
}

TEST(SettingsStore, EveryReadSeesAnotherCopysWrites) {
    TempDir dir;
    const std::string file = dir.File("Quillory.conf");
    IniSettings a(file), b(file);
    // Read once before the other store writes, so b has already seen the file missing; its next
    // read has to look again.
    EXPECT_EQ(b.ReadInt("System", "CrLf", 0), 0);
    ASSERT_TRUE(a.WriteInt("System", "CrLf", 2));
    EXPECT_EQ(b.ReadInt("System", "CrLf", 0), 2);
    // b must merge its entry into the file as it is now. Writing out only what it knew from its
    // first read would lose CrLf=2.
    ASSERT_TRUE(b.WriteInt("Jis", "Kana", 1));  // b's write keeps a's entry
    EXPECT_EQ(a.ReadInt("System", "CrLf", 0), 2);
    EXPECT_EQ(a.ReadInt("Jis", "Kana", 0), 1);
}

// Opening a FIFO for reading normally blocks until a writer appears, and none comes here, so a
// store that simply opened the path would hang the test.
TEST(SettingsStore, AFifoOrUnreadableFileIsNeverWaitedForOrWrittenOver) {
    TempDir dir;
    const std::string fifo = dir.File("fifo.conf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    IniSettings store(fifo);
    EXPECT_EQ(store.ReadInt("System", "CrLf", 0), 0);  // returns at once
    EXPECT_FALSE(store.WriteInt("System", "CrLf", 1));
    struct stat st {};
    // lstat looks at the path itself; the FIFO must still be there and not have been replaced by a
    // regular file.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(SettingsStore, AByteOrderMarkAndAnOpenLastLineAreReadAndKept) {
    struct Case {
        const char* name;
        // The whole file before the write; the field "after" holds the whole file expected once
        // section/key has been set to value.
        std::string before;
        const char* section;
        const char* key;
        int value;
        std::string after;
    };
    const std::string bom = "\xEF\xBB\xBF";
    // A write keeps the file's form. The mark stays in front, CR LF stays on its line, and a last
    // line without a newline stays open even when the write appends: in the last case Kana=1
    // becomes the new open line, after an empty line and its header.
    const std::vector<Case> cases = {
        {"bom_first_section", bom + "[System]\nCrLf=1\n", "System", "Verify", 0,
         bom + "[System]\nCrLf=1\nVerify=0\n"},
        {"bom_entry_before_any_header", bom + "Size=3\n[System]\nCrLf=1\n", "System", "CrLf", 2,
         bom + "Size=3\n[System]\nCrLf=2\n"},
        {"open_last_line_elsewhere", "[A]\nx=1\n[System]\nCrLf=1", "A", "x", 2,
         "[A]\nx=2\n[System]\nCrLf=1"},
        {"open_last_line_itself", "[System]\r\nCrLf=1", "System", "CrLf", 2, "[System]\r\nCrLf=2"},
        {"bom_and_open_last_line", bom + "[System]\nCrLf=1", "Jis", "Kana", 1,
         bom + "[System]\nCrLf=1\n\n[Jis]\nKana=1"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.File("Quillory.conf");
        WriteFile(file, c.before);
        IniSettings store(file);
        // Each text holds CrLf=1 under [System], so this first shows that neither the mark nor the
        // missing newline hides the entry.
        EXPECT_EQ(store.ReadInt("System", "CrLf", 0), 1) << c.name;
        ASSERT_TRUE(store.WriteInt(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(ReadFile(file), c.after) << c.name;
        EXPECT_FALSE(std::filesystem::exists(file + ".bak")) << c.name << ": nothing was damaged";
    }
}

// Holds an flock on `path` in a child, as a live copy in another PID namespace would.
struct ForeignHolder {
    pid_t pid = -1;
    // Nothing is ever sent through this pipe: the child waits on it until the parent closes its
    // writing end.
    int go[2] = {-1, -1};
    // Returns only once the child has reported that it holds the lock, so the test cannot run
    // ahead of it. Both pipes are made before the fork so that both processes have them.
    explicit ForeignHolder(const std::string& path) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(go), 0);
        pid = ::fork();
        // The child closes its own copy of go[1] first; while that stayed open, its read would
        // never see the end of the pipe and the child would not exit.
        if (pid == 0) {
            ::close(go[1]);
            // flock needs no write access, so read-only is enough and the file's content stays as
            // it is.
            const int fd = ::open(path.c_str(), O_RDONLY);
            char c = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            ::write(ready[1], &c, 1);
            ::read(go[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(go[0]);
    }
    // Closing the pipe ends the child's read, the child exits and the kernel drops its flock. The
    // wait makes sure this has happened before the test goes on.
    ~ForeignHolder() {
        ::close(go[1]);
        ::waitpid(pid, nullptr, 0);
    }
};

// The check happens when a store is built, so a temporary that is destroyed at once is enough. A
// lock file goes only if it has content and nobody holds it.
TEST(SettingsStore, ALockFileLeftByAKilledCopyGoesAtTheNextStart) {
    TempDir dir;
    const std::string file = dir.File("Quillory.conf"), lock = file + ".lock";
    // What QLockFile leaves when its process is killed: its content, no one holding it.
    WriteFile(lock, "999999\nquillory\nsomehost\n");
    { IniSettings store(file); }
    EXPECT_FALSE(std::filesystem::exists(lock));

    // A live copy's lock stays: one of this process (QLockFile) and one held elsewhere.
    {
        QLockFile live(QString::fromStdString(lock));
        ASSERT_TRUE(live.tryLock(0));
        { IniSettings store(file); }
        EXPECT_TRUE(std::filesystem::exists(lock));
    }
    // Removed here by the QLockFile's own destructor and not by a store.
    EXPECT_FALSE(std::filesystem::exists(lock));
    WriteFile(lock, "999999\nquillory\nsomehost\n");
    {
        // The content names process 999999 and not the child, so the flock alone has to keep the
        // file from being removed.
        ForeignHolder holder(lock);
        { IniSettings store(file); }
        EXPECT_TRUE(std::filesystem::exists(lock));
    }
    { IniSettings store(file); }
    // The same file with the same content goes now that its holder has exited.
    EXPECT_FALSE(std::filesystem::exists(lock));
    // An empty one may be a lock being taken right now.
    WriteFile(lock, "");
    { IniSettings store(file); }
    EXPECT_TRUE(std::filesystem::exists(lock));
}

// The variable must be set before the path is asked for or a store is built without a path. The
// folder below it does not exist yet, so the write has to create it.
TEST(SettingsStore, UserFileHonoursXdgConfigHome) {
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(IniSettings::DefaultFilePath(), dir.File("Tallowmere/Quillory.conf"));
    {
        IniSettings store;
        store.WriteInt("System", "Verify", 0);
    }
    // Looks only for the key in the text, which is enough to show that the store built without a
    // path wrote to this file.
    EXPECT_NE(ReadFile(dir.File("Tallowmere/Quillory.conf")).find("Verify"), std::string::npos);
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace quillory
