/*
 * Exercises the settings store against real files in a temporary directory. Values go in through
 * one instance and are read back through another built on the same path, so they have to outlive
 * the object that wrote them. The remaining cases cover reads that must leave no file behind,
 * input that cannot be parsed, and the default path taken from the environment.
 */
#include <string>

#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(SettingsStore, DefaultsAreNotWrittenBack) {
    TempDir dir;
    const std::string file = dir.File("Quillory.conf");
    {
        CSettingsStore store(file);
        EXPECT_EQ(store.GetInt("System", "Verify", 1), 1);
        EXPECT_EQ(store.GetProfileString("System", "Editor", "ed"), "ed");
        EXPECT_EQ(store.GetProfileString("Recent File List", "File1", ""), "");
    }
    // Checked after the store's scope has closed, so a write made by the destructor would be
    // caught as well as one made by a read.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SettingsStore, ValuesPersistAcrossInstances) {
    TempDir dir;
    const std::string file = dir.File("Quillory.conf");
    {
        CSettingsStore store(file);
        store.WriteProfileInt("System", "CrLf", 2);
        store.WriteProfileInt("Jis", "Kana", -1);
        store.WriteProfileString("Recent File List", "File1", std::string("/tmp/a b,c.txt"));
        store.WriteProfileString("PFont", "FaceName", std::string("ＭＳ ゴシック"));
        store.WriteProfileString("System", "Editor", std::string(""));
        store.WriteProfileString("Settings", "WindowPos",
                                 std::string("0,1,-1,-1,-1,-1,10,20,30,40"));
    }
    CSettingsStore again(file);
    EXPECT_EQ(again.GetInt("System", "CrLf", 0), 2);
    EXPECT_EQ(again.GetInt("Jis", "Kana", 0), -1);
    // The unsigned getter gives the same stored -1 as its 32-bit pattern, while GetInt above keeps
    // the sign.
    EXPECT_EQ(again.GetProfileInt("Jis", "Kana", 0), 0xFFFFFFFFu);
    EXPECT_EQ(again.GetProfileString("Recent File List", "File1", ""), "/tmp/a b,c.txt");
    EXPECT_EQ(again.GetProfileString("PFont", "FaceName", ""), "ＭＳ ゴシック");
    // An empty string that was stored counts as a value: the fallback "x" must not replace it.
    EXPECT_EQ(again.GetProfileString("System", "Editor", "x"), "");
    EXPECT_EQ(again.GetProfileString("Settings", "WindowPos", ""), "0,1,-1,-1,-1,-1,10,20,30,40");
    // Removing a string entry.
    again.WriteProfileString("System", "Editor", std::nullopt);
    // Opened while `again` is still alive, so the removal must be visible without waiting for that
    // store's destructor.
    CSettingsStore third(file);
    EXPECT_EQ(third.GetProfileString("System", "Editor", "dflt"), "dflt");
}

TEST(SettingsStore, MalformedOrUnreadableFileGivesDefaults) {
    TempDir dir;
    const std::string file = dir.File("Quillory.conf");
    WriteFile(file, "[System\nCrLf=banana\n\x01\x02\xff\xfe=\n[Jis]\nKana=zz\n");
    CSettingsStore store(file);
    EXPECT_EQ(store.GetInt("System", "CrLf", 0), 0);
    EXPECT_EQ(store.GetInt("Jis", "Kana", 0), 0);
    EXPECT_EQ(store.GetInt("Jis", "Jis", 1), 1);
    // A directory where the file should be.
    std::filesystem::create_directory(dir.File("dir.conf"));
    CSettingsStore dirStore(dir.File("dir.conf"));
    EXPECT_EQ(dirStore.GetInt("System", "Verify", 1), 1);
    dirStore.WriteProfileInt("System", "Verify", 0);  // fails quietly
}

TEST(SettingsStore, UserFileHonoursXdgConfigHome) {
    // The variable is process-wide, hence the unset at the end, which keeps later tests from
    // resolving paths into this directory.
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(CSettingsStore::DefaultFilePath(), dir.File("Tallowmere/Quillory.conf"));
    {
        // Built without a path, the store must use the location checked above; the test itself
        // never creates the Tallowmere directory.
        CSettingsStore store;
        store.WriteProfileInt("System", "Verify", 0);
    }
    EXPECT_NE(ReadFile(dir.File("Tallowmere/Quillory.conf")).find("Verify"), std::string::npos);
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace quillory
