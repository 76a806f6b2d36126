/*
 * Checks how key bindings are written to and read from a key file, how they are looked up, how
 * they are loaded at start-up, and which commands can be assigned. Small helpers put together the
 * bytes of a file, so saved files are compared with, and parsed from, bytes that the list did not
 * produce. Several tests also follow the file's path, which is held in two places: the list takes
 * it even when a load or save fails, while the settings get it after a successful load or when the
 * list goes away.
 */
#include "keys/keycust.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "keys/command_names.h"
#include "keys/startup.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Taking ints spares a cast for values above 0x7F, and zero bytes are kept, where a plain string
// literal would end at the first one.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s.push_back(static_cast<char>(x));
    return s;
}

// A record as the file holds it: tag, then key, Alt, Shift, Ctrl, command.
std::string Rec(int tag, int key, int alt, int shift, int ctrl, int cmd) {
    // Each value takes two bytes, low byte first, so a record is 12 bytes long: tag 0x8001 becomes
    // 01 80 and command 57601 (0xE101) becomes 01 E1.
    std::string s;
    for (int v : {tag, key, alt, shift, ctrl, cmd}) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    return s;
}
// The tag 0xFFFF announces a class: schema, name length and the name without a closing zero. With
// the default name this is 6 + 8 = 14 bytes. The parameters let the tests for malformed files vary
// one part at a time.
std::string ClassDef(int schema = 1, const std::string& name = "CKeycust") {
    std::string s =
        Bytes({0xFF, 0xFF, schema & 0xFF, schema >> 8, static_cast<int>(name.size()) & 0xFF,
               static_cast<int>(name.size()) >> 8});
    return s + name;
}
// A record after a class definition: the five values without a tag.
std::string Values(int key, int alt, int shift, int ctrl, int cmd) {
    // Builds a full record with a dummy tag and drops the tag's two bytes, which leaves 10.
    return Rec(0, key, alt, shift, ctrl, cmd).substr(2);
}
// Every file starts with this number of records, two bytes with the low one first.
std::string Count(int n) {
    return Bytes({n & 0xFF, n >> 8});
}

// Spelled out without ClassDef and Values, so the expected file does not rest on those helpers. It
// has 26 bytes: 2 for the count, 14 for the class definition and 10 for the values, from 0x70
// (112) to 0xE101 (57601).
const std::string kF1Open =
    Bytes({0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00, 'C',  'K',  'e',  'y',  'c',
           'u',  's',  't',  0x70, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xE1});
// The tag 0x8001 refers to class number 1, so these bytes have a meaning only after a record that
// defined the class, as kF1Open does.
const std::string kCtrlAltASettings =
    Bytes({0x01, 0x80, 0x41, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x26, 0x80});

TEST(KeyFile, EmptyListIsTwoZeroBytesAndLoadsBack) {
    TempDir dir;
    KeyBindingList list;
    ASSERT_TRUE(list.Save(dir.File("empty.key")));
    EXPECT_EQ(ReadFile(dir.File("empty.key")), Bytes({0, 0}));

    // The list holds a binding before the load, so the size of 0 shows that loading replaces the
    // bindings and does not add to them.
    KeyBindingList other;
    other.Add(KeyBinding(112, 0, 0, 0, 57601));
    ASSERT_TRUE(other.Load(dir.File("empty.key")));
    EXPECT_EQ(other.GetSize(), 0);
}

TEST(KeyFile, BytesOfOneAndTwoBindings) {
    TempDir dir;
    KeyBindingList list;
    list.Add(KeyBinding(112, 0, 0, 0, 57601));  // F1 -> 開く
    ASSERT_TRUE(list.Save(dir.File("one.key")));
    EXPECT_EQ(ReadFile(dir.File("one.key")), kF1Open);

    list.Add(KeyBinding('A', 1, 0, 1, 32806));  // Ctrl+Alt+A -> 設定
    ASSERT_TRUE(list.Save(dir.File("two.key")));
    std::string expected = kF1Open;
    // The count's low byte comes first, so changing this one byte turns the count from 1 to 2.
    expected[0] = 2;
    EXPECT_EQ(ReadFile(dir.File("two.key")), expected + kCtrlAltASettings);
    // The first record has a 14-byte class definition where later ones have a 2-byte tag. One
    // binding thus takes 2 + 14 + 10 = 26 = 14 + 12 bytes, and each further one adds 12.
    EXPECT_EQ(ReadFile(dir.File("two.key")).size(), 14u + 12u * 2u);
}

TEST(KeyFile, ShiftComesBeforeCtrlInTheFile) {
    std::vector<KeyBinding> out;
    // Of the three modifiers only the middle one is set, so a reader that took Ctrl before Shift
    // would report the wrong one.
    ASSERT_TRUE(KeyBindingList::Parse(Count(1) + ClassDef() + Values(65, 0, 1, 0, 32769), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].shift(), 1u);
    EXPECT_EQ(out[0].ctrl(), 0u);
    EXPECT_EQ(out[0], KeyBinding(65, 0, 1, 0, 32769));
}

TEST(KeyFile, LoadThenSaveGivesTheSameBytes) {
    TempDir dir;
    // The class is defined once and the later records refer to it as 0x8001. Saving must choose
    // the same tags for the bytes to come out equal.
    const std::string file = Count(4) + ClassDef() + Values(112, 0, 0, 0, 57601) +
                             Rec(0x8001, 65, 1, 0, 1, 32806) + Rec(0x8001, 96, 1, 1, 1, 32830) +
                             Rec(0x8001, 13, 0, 1, 0, 59393);
    WriteFile(dir.File("in.key"), file);
    KeyBindingList list;
    ASSERT_TRUE(list.Load(dir.File("in.key")));
    ASSERT_EQ(list.GetSize(), 4);
    EXPECT_EQ(list.GetAt(2), KeyBinding(96, 1, 1, 1, 32830));
    ASSERT_TRUE(list.Save(dir.File("out.key")));
    EXPECT_EQ(ReadFile(dir.File("out.key")), file);
    // Saving without a path goes to the file loaded last.
    list.RemoveAt(0);
    ASSERT_TRUE(list.Save());
    // The save to out.key had replaced the path taken by the load. The list, now one binding
    // shorter, went there, and in.key still has its four records.
    EXPECT_EQ(list.GetPath(), dir.File("out.key"));
    EXPECT_EQ(ReadFile(dir.File("in.key")), file);
}

TEST(KeyFile, ReaderNumbersClassesAndObjectsInOrder) {
    // 1 class, 2 object, 3 class (defined again), 4 object; 0x8003 names the second class.
    const std::string file = Count(3) + ClassDef() + Values(112, 0, 0, 0, 1) + ClassDef() +
                             Values(113, 0, 0, 0, 2) + Rec(0x8003, 114, 0, 0, 0, 3);
    // The high bit of a tag marks a class reference and the rest is the number, so 0x8003 means
    // number 3. Had the numbering skipped objects, the second class would be 2 and this reference
    // would fail.
    std::vector<KeyBinding> out;
    ASSERT_TRUE(KeyBindingList::Parse(file, out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].command(), 3u);
    // The long form of a class reference names the class too.
    const std::string big = Count(2) + ClassDef() + Values(112, 0, 0, 0, 1) +
                            Bytes({0xFF, 0x7F, 0x01, 0x00, 0x00, 0x80}) + Values(113, 0, 0, 0, 2);
    ASSERT_TRUE(KeyBindingList::Parse(big, out));
    // The vector still held three bindings from the parse before, so a result of two shows that
    // its contents are replaced.
    EXPECT_EQ(out.size(), 2u);
    // Bytes after the last record are not part of the list.
    ASSERT_TRUE(
        KeyBindingList::Parse(Count(1) + ClassDef() + Values(112, 0, 0, 0, 1) + "xyz", out));
    EXPECT_EQ(out.size(), 1u);
}

TEST(KeyFile, MalformedFilesFailAndKeepTheBindings) {
    // The count promises three records and nothing follows the last, so cutting this file at any
    // byte leaves a record or the header incomplete. The loop after the table turns each such
    // prefix into a case.
    const std::string good = Count(3) + ClassDef() + Values(112, 0, 0, 0, 57601) +
                             Rec(0x8001, 65, 1, 0, 1, 32806) + Rec(0x8001, 66, 0, 0, 1, 32769);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // In the rows about tags, one class (number 1) and one object (number 2) have been read, which
    // leaves 0x8001 as the only valid class reference: 0x8002 names an object, 0x8003 is not given
    // out yet and 0x8000 has no number. In the last row 0xFFFF in place of the count announces a
    // four-byte count, of which only two bytes are there.
    std::vector<Case> cases = {
        {"empty file", ""},
        {"wrong class name", Count(1) + ClassDef(1, "CKeycusx") + Values(112, 0, 0, 0, 1)},
        {"other class", Count(1) + ClassDef(1, "CObject") + Values(112, 0, 0, 0, 1)},
        {"schema 2", Count(1) + ClassDef(2) + Values(112, 0, 0, 0, 1)},
        {"schema 0", Count(1) + ClassDef(0) + Values(112, 0, 0, 0, 1)},
        {"name of 64 bytes",
         Count(1) + ClassDef(1, "CKeycust" + std::string(56, 'x')) + Values(112, 0, 0, 0, 1)},
        {"name length 0xFFFF", Count(1) + Bytes({0xFF, 0xFF, 1, 0, 0xFF, 0xFF}) + "CKeycust"},
        {"class reference before any class", Count(1) + Rec(0x8001, 112, 0, 0, 0, 1)},
        {"class reference past the numbering",
         Count(2) + ClassDef() + Values(112, 0, 0, 0, 1) + Rec(0x8003, 113, 0, 0, 0, 1)},
        {"class reference naming an object",
         Count(2) + ClassDef() + Values(112, 0, 0, 0, 1) + Rec(0x8002, 113, 0, 0, 0, 1)},
        {"class reference 0",
         Count(2) + ClassDef() + Values(112, 0, 0, 0, 1) + Rec(0x8000, 113, 0, 0, 0, 1)},
        {"back-reference to an object",
         Count(2) + ClassDef() + Values(112, 0, 0, 0, 1) + Rec(0x0002, 113, 0, 0, 0, 1)},
        {"reference to an object not read", Count(1) + Rec(0x0005, 113, 0, 0, 0, 1)},
        {"null object", Count(2) + ClassDef() + Values(112, 0, 0, 0, 1) + Bytes({0, 0})},
        {"long back-reference", Count(2) + ClassDef() + Values(112, 0, 0, 0, 1) +
                                    Bytes({0xFF, 0x7F, 0x02, 0, 0, 0}) + Values(113, 0, 0, 0, 1)},
        {"long count, truncated", Bytes({0xFF, 0xFF, 0x02, 0x00})},
    };
    // Every prefix of a good file is a truncated file.
    for (std::size_t n = 1; n < good.size(); ++n) cases.push_back({"truncated", good.substr(0, n)});

    TempDir dir;
    // Declared before the list, so it still exists when the list writes its path on destruction.
    MemorySettings profile;
    WriteFile(dir.File("good.key"), good);
    // The one binding here differs from the first record of the good file, so a truncated file
    // whose first record was taken over would be noticed.
    const std::string old = Count(1) + ClassDef() + Values(123, 1, 1, 1, 57665);
    WriteFile(dir.File("old.key"), old);
    KeyBindingList list(&profile);
    ASSERT_TRUE(list.Load(dir.File("good.key")));
    ASSERT_TRUE(list.Load(dir.File("old.key")));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
        // Starts with one binding, so a parse that emptied the vector before failing would show.
        std::vector<KeyBinding> out{KeyBinding(1, 0, 0, 0, 1)};
        EXPECT_FALSE(KeyBindingList::Parse(c.bytes, out));
        EXPECT_EQ(out.size(), 1u);  // untouched

        WriteFile(dir.File("bad.key"), c.bytes);
        EXPECT_FALSE(list.Load(dir.File("bad.key")));
        // The same list goes through all cases and is never loaded again, so a single failure that
        // touched its bindings would also fail the rows after it.
        ASSERT_EQ(list.GetSize(), 1);
        EXPECT_EQ(list.GetAt(0), KeyBinding(123, 1, 1, 1, 57665));
        EXPECT_EQ(list.GetPath(), dir.File("bad.key"));
        // Only a successful load stores the path.
        EXPECT_EQ(profile.ReadString("System", "Keycust", ""), dir.File("old.key"));
    }
}

TEST(KeyFile, FailedOpenKeepsBindingsButTakesThePath) {
    TempDir dir;
    MemorySettings profile;
    WriteFile(dir.File("a.key"), kF1Open);
    {
        // The inner block ends the list's life before the last check, since the settings keep
        // a.key until then.
        KeyBindingList list(&profile);
        ASSERT_TRUE(list.Load(dir.File("a.key")));
        EXPECT_EQ(profile.ReadString("System", "Keycust", ""), dir.File("a.key"));
        // The failed load moves the path to missing.key and leaves the bindings alone, which is
        // why the save below creates that file with the contents of a.key.
        EXPECT_FALSE(list.Load(dir.File("missing.key")));
        ASSERT_EQ(list.GetSize(), 1);
        EXPECT_EQ(list.GetAt(0), KeyBinding(112, 0, 0, 0, 57601));
        EXPECT_EQ(profile.ReadString("System", "Keycust", ""), dir.File("a.key"));
        // A save without a path writes to the path that failed.
        ASSERT_TRUE(list.Save());
        EXPECT_EQ(ReadFile(dir.File("missing.key")), kF1Open);
    }
    // The list stores its path when it goes away.
    EXPECT_EQ(profile.ReadString("System", "Keycust", ""), dir.File("missing.key"));
}

TEST(KeyFile, SaveFailsWhenTheFileCannotBeCreated) {
    TempDir dir;
    KeyBindingList list;
    list.Add(KeyBinding(112, 0, 0, 0, 57601));
    EXPECT_FALSE(list.Save(dir.File("no/such/dir/x.key")));
    // The path is taken before the outcome is known, for a save as for a load.
    EXPECT_EQ(list.GetPath(), dir.File("no/such/dir/x.key"));
    EXPECT_FALSE(list.Save(dir.path().string()));  // a directory
    EXPECT_FALSE(KeyBindingList().Save());         // no path yet
}

TEST(KeyTable, SixtyOneKeysInOrder) {
    KeyBindingList list;
    ASSERT_EQ(list.KeyCount(), 61);
    struct Entry {
        int pos;
        const char* name;
        std::uint32_t code;
    } kEntries[] = {{0, "F1", 112},    {9, "F10", 121},    {11, "F12", 123},   {12, "A", 65},
                    {37, "Z", 90},     {38, "Insert", 45}, {39, "Delete", 46}, {40, "BackSpace", 8},
                    {41, "Enter", 13}, {42, "Space", 32},  {43, "PageUp", 33}, {44, "PageDown", 34},
                    {45, "End", 35},   {46, "Home", 36},   {47, "*", 106},     {48, "+", 107},
                    {49, "-", 109},    {50, "/", 111},     {51, "0", 96},      {60, "9", 105}};
    // The samples lie at the start or end of most groups of keys, so a key left out or doubled in
    // the table would shift a later position. The name is looked up by position and by code, and
    // both must agree.
    for (const auto& e : kEntries) {
        EXPECT_EQ(list.KeyNameAt(e.pos), e.name) << e.pos;
        EXPECT_EQ(list.KeyCodeAt(e.pos), e.code) << e.pos;
        EXPECT_EQ(list.KeyName(e.code), e.name);
    }
    EXPECT_EQ(list.KeyName(48), "");  // the main keyboard's 0
    EXPECT_EQ(list.KeyName(37), "");  // an arrow key
    // The modifiers appear in the fixed order Alt, Shift, Ctrl, before the key's name.
    EXPECT_EQ(list.KeyText(112, 1, 1, 1), "Alt+Shift+Ctrl+F1");
    EXPECT_EQ(list.KeyText('A', 0, 0, 1), "Ctrl+A");
    // A key without a name adds nothing, so the text ends with the plus sign.
    EXPECT_EQ(list.KeyText(48, 0, 0, 1), "Ctrl+");
}

TEST(Bindings, FindNeedsEqualModifierSets) {
    KeyBindingList list;
    list.Add(KeyBinding(112, 0, 1, 0, 100));  // Shift+F1
    list.Add(KeyBinding(113, 0, 0, 1, 200));  // Ctrl+F2
    list.Add(KeyBinding(113, 0, 0, 1, 300));  // a repeat: the first one counts
    list.Add(KeyBinding(114, 1, 0, 0, 100));  // Alt+F3, same command as Shift+F1
    // 0 stands for no binding, as F1 is bound only with Shift.
    EXPECT_EQ(list.FindCommand(112, 0, 0, 0), 0u);
    EXPECT_EQ(list.FindCommand(112, 0, 1, 0), 100u);
    EXPECT_EQ(list.FindCommand(112, 0, 1, 1), 0u);
    // Ctrl+F2 is bound, but with Shift held as well the modifiers differ and nothing is found:
    // extra modifiers are not ignored.
    EXPECT_EQ(list.FindCommand(113, 0, 1, 1), 0u);
    EXPECT_EQ(list.FindCommand(113, 0, 0, 1), 200u);
    // This lookup gives a position, so it uses -1 for nothing found, because 0 is the first
    // binding.
    EXPECT_EQ(list.FindBinding(113, 0, 0, 1), 1);
    EXPECT_EQ(list.FindBinding(114, 0, 0, 1), -1);
    // Bindings 0 and 3 both have command 100; the lower position is given.
    EXPECT_EQ(list.FindByCommand(100), 0);
    list.RemoveAt(0);
    EXPECT_EQ(list.FindByCommand(100), 2);  // later bindings moved up
    // Position 0 is now the first of the two Ctrl+F2 bindings, so its new command hides the 300
    // behind it.
    list.SetCommand(0, 400);
    EXPECT_EQ(list.FindCommand(113, 0, 0, 1), 400u);
    EXPECT_EQ(list.FindByCommand(999), -1);
}

TEST(Startup, DefaultPath) {
    // A slash is added only where the folder does not end in one, so the root does not give two.
    EXPECT_EQ(DefaultKeyFilePath("/"), "/quillory.key");
    EXPECT_EQ(DefaultKeyFilePath("/home/ann"), "/home/ann/quillory.key");
    EXPECT_EQ(DefaultKeyFilePath("/home/ann/"), "/home/ann/quillory.key");
}

// Runs in a temporary current directory (which start-up must not use) and restores the old one.
class StartupTest : public ::testing::Test {
  protected:
    // The old directory is noted before the change. The settings folder lies below the new current
    // directory and is not the same, so a key file looked up by its bare name would be told apart
    // from the default one.
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        std::filesystem::create_directory(Settings());
    }
    // Runs before the fixture's members are destroyed, so the process has left the directory by
    // the time dir_ goes away.
    void TearDown() override { std::filesystem::current_path(old_); }
    std::string Cwd() const { return std::filesystem::current_path().string(); }
    // The folder the settings file is in: the default key file's place.
    std::string Settings() const { return dir_.File("settings"); }
    std::string DefaultFile() const { return DefaultKeyFilePath(Settings()); }
    TempDir dir_;
    std::filesystem::path old_;
};

TEST_F(StartupTest, MissingFileLeavesTheListEmptyAndStoresTheDefault) {
    WriteFile("quillory.key", kF1Open);  // in the start directory: not looked at
    MemorySettings profile;
    CommandNameTable commands;
    {
        // The list is made without settings, yet its path is in them once the block ends, so
        // start-up ties the list to the settings it is given. Nothing is stored while the list
        // lives, since the load failed.
        KeyBindingList list;
        EXPECT_FALSE(LoadKeyBindingsAtStartup(list, commands, profile, DefaultFile()));
        EXPECT_EQ(list.GetSize(), 0);
        EXPECT_EQ(list.GetPath(), Settings() + "/quillory.key");
        // The command table is filled even though no key file was found.
        EXPECT_EQ(commands.GetSize(), 84);
        EXPECT_FALSE(profile.HasString("System", "Keycust"));
    }
    EXPECT_EQ(profile.ReadString("System", "Keycust", ""), Settings() + "/quillory.key");
}

TEST_F(StartupTest, LoadsTheDefaultFileOrTheStoredOne) {
    WriteFile(DefaultFile(), kF1Open);
    MemorySettings profile;
    {
        // Nothing is stored yet, so the default path is used, and the successful load stores it at
        // once.
        KeyBindingList list;
        CommandNameTable commands;
        EXPECT_TRUE(LoadKeyBindingsAtStartup(list, commands, profile, DefaultFile()));
        EXPECT_EQ(list.FindCommand(112, 0, 0, 0), 57601u);
        EXPECT_EQ(profile.ReadString("System", "Keycust", ""), DefaultFile());
    }
    // A stored path is used as it stands, also one in the start directory.
    std::filesystem::create_directory("sub");
    std::string two = kF1Open + kCtrlAltASettings;
    two[0] = 2;
    WriteFile("sub/mine.key", two);
    // Written after the first list is gone; had that list still been alive, its destruction would
    // later put its own path back.
    profile.WriteString("System", "Keycust", Cwd() + "/sub/mine.key");
    KeyBindingList list;
    CommandNameTable commands;
    EXPECT_TRUE(LoadKeyBindingsAtStartup(list, commands, profile, DefaultFile()));
    EXPECT_EQ(list.FindCommand('A', 1, 0, 1), 32806u);
    EXPECT_EQ(list.GetPath(), Cwd() + "/sub/mine.key");
}

TEST_F(StartupTest, AStoredFifoOrDeviceDoesNotBlockStartUp) {
    ASSERT_EQ(::mkfifo("keys.fifo", 0600), 0);
    // Opening a FIFO that has no writer normally waits for one, and /dev/zero never comes to an
    // end, so a plain read of the whole file would not return for either.
    for (const std::string& path : {Cwd() + "/keys.fifo", std::string("/dev/zero")}) {
        // In a child with an alarm: a start-up that waits would be killed, not hang the run.
        pid_t pid = ::fork();
        // The child leaves through _exit, so the parent's buffered output and clean-up do not run
        // a second time. Its status is 0 only if the load was refused, the list kept the stored
        // path and, for the FIFO, the save was refused too; for /dev/zero no save is tried.
        if (pid == 0) {
            ::alarm(10);
            MemorySettings profile;
            profile.WriteString("System", "Keycust", path);
            KeyBindingList list;
            CommandNameTable commands;
            const bool loaded = LoadKeyBindingsAtStartup(list, commands, profile, DefaultFile());
            list.Add(KeyBinding(112, 0, 0, 0, 57601));
            // The FIFO has no reader: the save is refused, not waited for.
            const bool waited = path.ends_with(".fifo") && list.Save();
            ::_exit(!loaded && !waited && list.GetPath() == path ? 0 : 1);
        }
        int ws = 0;
        ::waitpid(pid, &ws, 0);
        // A child killed by the alarm did not exit normally, so WIFEXITED is false and the check
        // fails.
        EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << path << " status " << ws;
    }
    // The FIFO must still be one: a save that replaced it with a regular file would show here.
    struct stat st {};
    ASSERT_EQ(::lstat("keys.fifo", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(CommandNames, EightyFourAssignableCommandsInOrder) {
    CommandNameTable t;
    t.AppendStandardCommands();
    ASSERT_EQ(t.GetSize(), 84);
    struct Entry {
        int pos;
        const char* name;
        std::uint32_t id;
    } kEntries[] = {{0, "開く", 57601},
                    {4, "最初の状態に戻す", 32807},
                    {5, "文字コードを指定して開き直す", 32841},
                    {15, "対象行選択", 32769},
                    {36, "全て変換", 32829},
                    {40, "全て変換", 32830},
                    {54, "UTF-8→シフトJIS", 32833},
                    {55, "シフトJIS→UTF-8", 32834},
                    {56, "自動判別→シフトJIS", 32835},
                    {57, "URL形式", 32787},
                    {58, "URL形式", 32796},
                    {59, "URL形式(UTF-8)→シフトJIS", 32840},
                    {60, "MIME→シフトJIS", 32836},
                    {63, "Base64→バイト", 32839},
                    {69, "JIS", 32805},
                    {72, "ステータス バー", 59393},
                    {73, "設定", 32806},
                    {83, "バージョン情報", 57664}};
    // Names and ids are parallel lists. Some names occur twice, such as those at 36 and 40 with
    // ids 32829 and 32830, so only the id tells such commands apart.
    for (const auto& e : kEntries) {
        EXPECT_EQ(t.Names()[e.pos], e.name) << e.pos;
        EXPECT_EQ(t.Ids()[e.pos], e.id) << e.pos;
    }
    // The customization and paging commands cannot be assigned; every other id occurs once.
    for (std::uint32_t id : {32828u, 32812u, 32813u, 32814u, 32815u}) EXPECT_EQ(t.IndexOf(id), -1);
    // Finding each id at its own position proves that none occurs twice, since a repeated id could
    // give only one position for both.
    for (int i = 0; i < t.GetSize(); ++i) EXPECT_EQ(t.IndexOf(t.Ids()[i]), i);
    // A further command goes behind the standard ones, so their positions stay as they are.
    t.AppendCommand("x", 1);
    EXPECT_EQ(t.GetSize(), 85);
    EXPECT_EQ(t.Names().back(), "x");
}

}  // namespace
}  // namespace quillory
