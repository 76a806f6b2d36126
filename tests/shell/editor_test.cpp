// The external editor: what reaches the started program, the failure messages, the setting
// and its dialog. A stub editor script records the arguments it was given.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "res/strings.h"
#include "shell/editor.h"
#include "shell/editor_dlg.h"
#include "tests/support/app.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_doc.h"
#include "ui/command_dispatch.h"
#include "ui/command_registry.h"
#include "ui/command_table.h"
#include "ui/dialogs_base.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::EnsureApp;
using testing::ReadFile;
using testing::TempDir;
using testing::WhenModal;
using testing::WriteFile;

// Replaces the file's permissions with read, write and execute for the owner alone. A test that
// needs a file the system refuses to run calls WriteFile by itself instead.
void MakeExecutable(const std::string& path, const std::string& content) {
    WriteFile(path, content);
    fs::permissions(path, fs::perms::owner_all);
}

// GoogleTest builds a new fixture for each test, so the directory, the settings and the collected
// messages start fresh. A typical test stores the stub's path as the setting, launches, and then
// reads back what the stub recorded. Failures show up in `messages` instead.
class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        // The hook answers a message box with OK at once and keeps its text, so a failing launch
        // can be checked without anyone clicking. It captures the fixture, which is why TearDown
        // has to replace it.
        ui::SetMessageHook([this](QWidget*, const QString& text, ui::MessageKind) {
            messages.push_back(text.toStdString());
            return ui::kIdOk;
        });
        // The blank in the name matters: a launch that split the setting at blanks would look for
        // a program called "stub" and the tests using this path would fail.
        stub = dir.File("stub editor.sh");
        record = dir.File("argv.rec");
        // Writes the argument count, then each argument ended by a NUL, then renames the
        // record into place so that a half-written one is never read.
        MakeExecutable(stub,
                       "#!/bin/sh\n"
                       "out=\"" +
                           record +
                           "\"\n"
                           "printf '%s\\n' \"$#\" > \"$out.part\"\n"
                           "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.part\"; done\n"
                           "mv \"$out.part\" \"$out\"\n");
    }
    void TearDown() override { ui::SetMessageHook({}); }

    // The arguments the stub was started with (it runs on its own, so wait for its record).
    std::vector<std::string> StubArguments() {
        // Waits up to 1000 times 10 ms, about ten seconds, and stops as soon as the record exists.
        for (int i = 0; i < 1000 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(fs::exists(record)) << "the stub editor never ran";
        const std::string bytes = ReadFile(record);
        // Removing the record lets one test launch the stub several times; otherwise the next wait
        // would end at once on the old record.
        fs::remove(record);
        std::vector<std::string> args;
        const std::size_t nl = bytes.find('\n');
        if (nl == std::string::npos) return args;
        // For the single argument "/some file" the record is "1", a newline, the text and a NUL,
        // which gives count 1 and one string. With no arguments it is "0" and a newline, and the
        // loop below does not run.
        const int count = std::stoi(bytes.substr(0, nl));
        std::size_t pos = nl + 1;
        while (pos < bytes.size()) {
            const std::size_t end = bytes.find('\0', pos);
            args.push_back(bytes.substr(pos, end - pos));
            pos = end + 1;
        }
        // The count written by the shell is compared with the strings found. An empty argument
        // leaves a lone NUL and still yields an entry, so it cannot be mistaken for no argument.
        EXPECT_EQ(static_cast<int>(args.size()), count);
        return args;
    }

    TempDir dir;
    MemorySettings profile;
    std::string stub;
    std::string record;
    std::vector<std::string> messages;
};

TEST_F(EditorTest, DocumentPathArrivesAsOneArgument) {
    // Blanks, Japanese, quotes and shell characters: none may change what runs.
    const std::string path = dir.File("my notes 日本語 'a' $(touch x);.txt");
    WriteFile(path, "abc\r\n");
    Document doc(profile);
    ASSERT_TRUE(doc.Open(path).ok());
    // The edit stays in memory, so the file must still hold "abc" after the launch. That is how
    // the test shows that running the editor does not save the document.
    testing::EditLine(doc, 0, "unsaved");  // not saved first
    doc.SetModifiedFlag();
    profile.WriteString("System", "Editor", stub);
    OnOptionsRunEditor(nullptr, profile, &doc);
    // StubArguments waits for the stub, so the checks that follow run after it has started and
    // written its record.
    EXPECT_EQ(StubArguments(), std::vector<std::string>{path});
    EXPECT_EQ(ReadFile(path), "abc\r\n");
    EXPECT_FALSE(fs::exists(dir.File("x")));
    EXPECT_TRUE(messages.empty());
}

// A null document and a document without a path must both give zero arguments. Passing an empty
// string instead would show up here as a vector with one empty entry.
TEST_F(EditorTest, NoDocumentOrClipboardDocumentGivesNoArgument) {
    profile.WriteString("System", "Editor", stub);
    OnOptionsRunEditor(nullptr, profile, nullptr);
    EXPECT_TRUE(StubArguments().empty());

    Document pasted(profile);
    pasted.NewFromText("from the clipboard\r\n");
    ASSERT_TRUE(pasted.GetPathName().empty());
    OnOptionsRunEditor(nullptr, profile, &pasted);
    EXPECT_TRUE(StubArguments().empty());
}

TEST_F(EditorTest, SettingIsReadAtEveryLaunchAndBareNamesAreSearched) {
    const std::string bin = dir.File("bin");
    fs::create_directory(bin);
    // The copy keeps the execute permission and still writes to the same record, because that path
    // is written into the script itself.
    fs::copy_file(stub, bin + "/quillory-stub-ed");
    const std::string oldPath = qEnvironmentVariable("PATH").toStdString();
    // The old entries stay behind the new one because the stub calls mv, which it finds through
    // PATH.
    qputenv("PATH", QByteArray::fromStdString(bin + ":" + oldPath));
    profile.WriteString("System", "Editor", std::string("quillory-stub-ed"));
    EXPECT_EQ(RunEditor(nullptr, "quillory-stub-ed", "/some file"), 0);
    EXPECT_EQ(StubArguments(), std::vector<std::string>{"/some file"});
    qputenv("PATH", QByteArray::fromStdString(oldPath));

    // PATH is back to its old value here, so a launch still using the earlier bare name would not
    // find the copy. The record proves that the new setting was read.
    profile.WriteString("System", "Editor", stub);
    OnOptionsRunEditor(nullptr, profile, nullptr);
    EXPECT_TRUE(StubArguments().empty());
}

TEST_F(EditorTest, EveryFailureNamesTheProgramAndTheReason) {
    WriteFile(dir.File("plain.sh"), "#!/bin/sh\n");  // not executable
    fs::create_directory(dir.File("folder.d"));
    MakeExecutable(dir.File("junk.bin"), "this is no program\n");
    WriteFile(dir.File("file.txt"), "");
    // The two-argument form of arg fills both placeholders in one pass, so a percent sign in a
    // program path is not taken for another placeholder.
    auto failed = [](const std::string& program, const char* reason) {
        return QString::fromUtf8(res::kMsgEditorFailed)
            .arg(QString::fromStdString(program), QString::fromUtf8(reason))
            .toStdString();
    };
    // The table separates similar failures. "/x/ED.SH" lacks its directory and counts as a missing
    // file, while a path below file.txt, a regular file, is reported as a missing folder. junk.bin
    // has execute permission but no "#!" line or program format, so starting it is what fails.
    struct Case {
        std::string program;
        const char* reason;  // null: the message for an empty setting
    } cases[] = {
        {dir.File("ED.SH"), res::kMsgEditorNoSuchFile},
        {"/x/ED.SH", res::kMsgEditorNoSuchFile},  // its directory is missing too
        {dir.File("file.txt") + "/ED.SH", res::kMsgEditorNoSuchFolder},
        // A bare name found nowhere, with or without a dot: once passed over in silence.
        {"quillory-no-such-editor", res::kMsgEditorNotOnPath},
        {"quillory-no-such.editor", res::kMsgEditorNotOnPath},
        {dir.File("noed"), res::kMsgEditorNoSuchFile},
        {"", nullptr},
        {dir.File("plain.sh"), res::kMsgEditorNotExecutable},
        {dir.File("folder.d"), res::kMsgEditorIsFolder},
        {dir.File("junk.bin"), res::kMsgEditorNotAProgram},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // Emptied for each case so that the comparison below also proves that exactly one message
        // appeared.
        messages.clear();
        // Each failure in the table returns 3, whatever its reason; a successful launch returns 0.
        // The difference between the cases lies in the message.
        EXPECT_EQ(RunEditor(nullptr, c.program, dir.File("doc.txt")), 3);
        const std::string expected = c.reason ? failed(c.program, c.reason) : res::kMsgNoEditor;
        EXPECT_EQ(messages, std::vector<std::string>{expected});
    }
    EXPECT_FALSE(fs::exists(record));
}

// Several errno values share a code: EACCES, EPERM and EISDIR give 5, ENOMEM and EAGAIN give 8,
// and values without a code of their own, such as EIO, give 22. No error gives 32, which lies
// above the range ShowLaunchError reports.
TEST_F(EditorTest, ErrnoMapping) {
    struct Case {
        int err;
        std::string program;
        int code;
    } cases[] = {
        {0, "/bin/sh", 32},     {ENOENT, "/bin/nothing", 2},   {ENOENT, "/x/y/z", 2},
        {ENOENT, "bare", 2},    {ENOTDIR, "/etc/passwd/x", 3}, {EACCES, "/bin/sh", 5},
        {EPERM, "/bin/sh", 5},  {EISDIR, "/bin", 5},           {ENOEXEC, "/bin/sh", 11},
        {ENOMEM, "/bin/sh", 8}, {EAGAIN, "/bin/sh", 8},        {E2BIG, "/bin/sh", 22},
        {EIO, "/bin/sh", 22},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LaunchCodeForErrno(c.err, c.program), c.code) << c.err << " " << c.program;
}

TEST_F(EditorTest, ShowLaunchErrorShowsTableTextsOnly) {
    // Runs past both ends of the table: codes 0 to 22 show one message, while -1 and 23 to 40 show
    // none.
    for (int code = -1; code <= 40; ++code) {
        messages.clear();
        ShowLaunchError(nullptr, code);
        if (code < 0 || code > 22) {
            EXPECT_TRUE(messages.empty()) << code;
            continue;
        }
        // Must be fatal, since the next line reads the first message.
        ASSERT_EQ(messages.size(), 1u) << code;
        EXPECT_EQ(messages[0], LaunchErrorText(code));
    }
    EXPECT_STREQ(LaunchErrorText(8), "メモリ不足のためアプリケーションを起動できませんでした");
    EXPECT_STREQ(LaunchErrorText(22), "原因不明のエラーです");
    EXPECT_STREQ(LaunchErrorText(7), LaunchErrorText(9));
    EXPECT_STREQ(LaunchErrorText(0),
                 "システム メモリが足りない、実行可能ファイルが壊れていた、または再配置が無効です");
}

TEST_F(EditorTest, DefaultIsAnInstalledEditor) {
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing. The restore at the end relies on this difference.
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldVisual = qgetenv("VISUAL");
    const std::string bin = dir.File("bin");
    fs::create_directory(bin);
    // PATH holds just the empty test directory, so editors installed on the machine cannot change
    // the result.
    qputenv("PATH", QByteArray::fromStdString(bin));
    qunsetenv("VISUAL");
    // Nothing installed: nothing proposed (a launch then says so).
    EXPECT_EQ(DefaultEditor(), "");
    // mousepad is created before kwrite, yet kwrite is expected: the order of the built-in list
    // decides, not the order of creation.
    MakeExecutable(bin + "/mousepad", "#!/bin/sh\n");
    MakeExecutable(bin + "/kwrite", "#!/bin/sh\n");
    EXPECT_EQ(DefaultEditor(), "kwrite");  // the first desktop editor of the list
    MakeExecutable(bin + "/xdg-open", "#!/bin/sh\n");
    EXPECT_EQ(DefaultEditor(), "xdg-open");  // the desktop's opener when present
    qputenv("VISUAL", "quillory-not-installed");
    EXPECT_EQ(DefaultEditor(), "xdg-open");  // $VISUAL only when it is there
    MakeExecutable(bin + "/myed", "#!/bin/sh\n");
    qputenv("VISUAL", "myed");
    EXPECT_EQ(DefaultEditor(), "myed");
    // With no stored setting, EditorSetting falls back to the default, here the program named by
    // VISUAL.
    EXPECT_EQ(EditorSetting(profile), "myed");
    EXPECT_FALSE(profile.HasString("System", "Editor"));  // a default is never written back
    profile.WriteString("System", "Editor", std::string("/opt/ed"));
    EXPECT_EQ(EditorSetting(profile), "/opt/ed");
    qputenv("PATH", oldPath);
    if (oldVisual.isNull())
        qunsetenv("VISUAL");
    else
        qputenv("VISUAL", oldVisual);
}

TEST_F(EditorTest, DialogStoresWhatTheFieldHolds) {
    profile.WriteString("System", "Editor", std::string("/usr/bin/old"));
    // The callback is set up before the dialog is opened, because OnOptionsEditor returns only
    // once the dialog has been closed. Controls are found by object name: "105" is the field, "1"
    // accepts and "2" cancels.
    WhenModal([](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("エディタの設定"));
        auto* edit = dlg->findChild<QLineEdit*>("105");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "/usr/bin/old");
        edit->clear();
        dlg->findChild<QPushButton*>("1")->click();
    });
    OnOptionsEditor(nullptr, profile);
    ASSERT_TRUE(profile.HasString("System", "Editor"));
    // The fallback "default" tells a stored empty string from a missing entry. Clearing the field
    // must store an empty value.
    EXPECT_EQ(profile.ReadString("System", "Editor", "default"), "");

    // The second visit ends with the cancel button, so "changed" must be dropped and the stored
    // empty value must survive.
    WhenModal([](QWidget* dlg) {
        dlg->findChild<QLineEdit*>("105")->setText("changed");
        dlg->findChild<QPushButton*>("2")->click();
    });
    OnOptionsEditor(nullptr, profile);
    EXPECT_EQ(profile.ReadString("System", "Editor", "default"), "");
}

TEST_F(EditorTest, BrowseReplacesTheFieldWithTheFullPath) {
    WhenModal([this](QWidget* dlg) {
        dlg->findChild<QLineEdit*>("105")->setText("typed");
        // The inner callback is registered before button "106" is clicked, because that click
        // returns only after the file dialog has closed.
        WhenModal([this](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(fd, nullptr);
            EXPECT_EQ(fd->windowTitle(), QString::fromUtf8("エディタの設定"));
            EXPECT_EQ(fd->nameFilters().size(), 2);
            fd->setDirectory(QString::fromStdString(dir.path().string()));
            fd->selectFile(QString::fromStdString(stub));
            // accept is a protected slot of QFileDialog, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(fd, "accept");
        });
        dlg->findChild<QPushButton*>("106")->click();
        EXPECT_EQ(dlg->findChild<QLineEdit*>("105")->text().toStdString(), stub);
        dlg->findChild<QPushButton*>("1")->click();
    });
    OnOptionsEditor(nullptr, profile);
    EXPECT_EQ(profile.ReadString("System", "Editor", ""), stub);
}

TEST_F(EditorTest, CommandsWorkWithAndWithoutADocumentThroughTheDispatch) {
    ui::CommandRegistry commands;
    // Before registration the command is known but disabled. RegisterEditorCommands enables both
    // commands, even with no document in the context.
    EXPECT_FALSE(commands.State(ui::ID_OPTIONS_EDITOR, ui::CommandContext{})->enabled);
    RegisterEditorCommands(commands, profile);
    EXPECT_TRUE(commands.State(ui::ID_OPTIONS_EDITOR, ui::CommandContext{})->enabled);
    EXPECT_TRUE(commands.State(ui::ID_OPTIONS_RUN_EDITOR, ui::CommandContext{})->enabled);
    profile.WriteString("System", "Editor", stub);
    EXPECT_TRUE(commands.Dispatch(ui::ID_OPTIONS_RUN_EDITOR, ui::CommandContext{}));
    EXPECT_TRUE(StubArguments().empty());

    const std::string path = dir.File("a b.txt");
    WriteFile(path, "x\n");
    Document doc(profile);
    ASSERT_TRUE(doc.Open(path).ok());
    // The document travels in the command context. The blank in its path again checks that it
    // arrives as one argument.
    EXPECT_TRUE(commands.Dispatch(ui::ID_OPTIONS_RUN_EDITOR, ui::CommandContext{&doc}));
    EXPECT_EQ(StubArguments(), std::vector<std::string>{path});

    WhenModal([](QWidget* dlg) {
        dlg->findChild<QLineEdit*>("105")->setText("via dispatch");
        dlg->findChild<QPushButton*>("1")->click();
    });
    EXPECT_TRUE(commands.Dispatch(ui::ID_OPTIONS_EDITOR, ui::CommandContext{}));
    EXPECT_EQ(profile.ReadString("System", "Editor", ""), "via dispatch");
}

}  // namespace
}  // namespace quillory
