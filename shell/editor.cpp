#include "shell/editor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "res/strings.h"
#include "shell/editor_dlg.h"
#include "ui/dialogs_base.h"

namespace quillory {

namespace {

// Indexed by the launch result code; the texts are the program's own and stay as they are.
constexpr const char* kLaunchErrorTexts[] = {
    "システム メモリが足りない、実行可能ファイルが壊れていた、または再配置が無効です",  // 0
    "MS-DOSのInt 21ファンクション コール 4B00hが無効でした",                            // 1
    "ファイルが見つかりませんでした",                                                   // 2
    "パスが見つかりませんでした",                                                       // 3
    "オープンしたファイルが多すぎました",                                               // 4
    "タスクへのダイナミック "
    "リンクを実行しようとしました。または、共有違反やネットワーク保護エラーが発生しました",  // 5
    "各タスクに対してライブラリが別々のデータ セグメントを要求しました",                     // 6
    "MS-DOSのメモリ ブロックに問題がありました(Windows実行時にはこのエラーは起こりません)",  // 7
    "メモリ不足のためアプリケーションを起動できませんでした",                                // 8
    "MS-DOSのメモリ ブロックに問題がありました(Windows実行時にはこのエラーは起こりません)",  // 9
    "Windowsのバージョンが正しくありません",                                                 // 10
    "実行可能ファイルが無効でした。Windowsのアプリケーションでないか、."
    "EXEイメージにエラーがあったかのいずれかです",                                  // 11
    "このアプリケーションは、異なるオペレーティング システム用に設計されています",  // 12
    "MS-DOS 4.0用に設計されているアプリケーションです。PC-9800シリーズではこの値は返しません。",  // 13
    "実行可能ファイルのタイプが不明です",  // 14
    "リアル モードのアプリケーション (以前のバージョンのWindows用に開発されたもの) "
    "をロードしようとしました",                                  // 15
    "このアプリケーションは複数インスタンスの実行が出来ません",  // 16
    "共有できないDDLにリンクするアプリケーションの2番目のインスタンスをロード使用としましたが、DLL"
    "はすでに使用中です",  // 17
    "プロテクト モード専用としてマークされているアプリケーションをリアル "
    "モードでロードしようとしました",  // 18
    "圧縮された実行可能ファイルをロードしようとしました。ロードする前にファイルを展開しなければなり"
    "ません",  // 19
    "ダイナミックリンク ライブラリ (DLL) "
    "ファイルが無効です。このアプリケーションを実行するために必要なDLLの1つが壊れています",  // 20
    "このアプリケーションには、32ビット版のMicrosoftWindowsが必要です",                      // 21
    "原因不明のエラーです",                                                                  // 22
};

// Desktop text editors tried in turn for the default.
constexpr const char* kDesktopEditors[] = {"gnome-text-editor", "gedit", "kate", "kwrite",
                                           "mousepad",          "pluma", "xed",  "featherpad"};
constexpr char kDesktopOpener[] = "xdg-open";

// Whether the kernel will take the file as a program: an ELF image or a script with "#!".
// An unreadable file that may be executed is left to the start to judge.
bool LooksExecutable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    unsigned char head[4] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n >= 2 && head[0] == '#' && head[1] == '!') return true;
    return n == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

// errno for a file that is named by path: 0 when it can be started.
int ProbeFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) return EACCES;
    return LooksExecutable(path) ? 0 : ENOEXEC;
}

// What starting `program` would run into, the way the system's own program search goes:
// a name with a slash is a path, a bare name is looked for in each directory of PATH.
int ResolveProgram(const std::string& program, std::string* resolved) {
    if (program.empty()) return ENOENT;
    if (program.find('/') != std::string::npos) {
        *resolved = program;
        return ProbeFile(program);
    }
    const char* env = std::getenv("PATH");
    const std::string searchPath = env ? env : "/usr/local/bin:/usr/bin:/bin";
    int firstError = ENOENT;
    std::size_t begin = 0;
    while (begin <= searchPath.size()) {
        std::size_t end = searchPath.find(':', begin);
        if (end == std::string::npos) end = searchPath.size();
        std::string candidate = end > begin ? searchPath.substr(begin, end - begin) : ".";
        candidate.push_back('/');
        candidate.append(program);
        const int err = ProbeFile(candidate);
        if (err == 0) {
            *resolved = candidate;
            return 0;
        }
        // A file that exists but cannot be run is what the search reports if nothing else
        // is found.
        if (err != ENOENT && err != ENOTDIR && firstError == ENOENT) firstError = err;
        begin = end + 1;
    }
    return firstError;
}

}  // namespace

const char* LaunchErrorText(int code) {
    if (code < 0 || code > kLaunchUnknown) return nullptr;
    return kLaunchErrorTexts[code];
}

int LaunchCodeForErrno(int err, const std::string& /*program*/) {
    switch (err) {
        case 0:
            return kLaunchStarted;
        case ENOENT:
            // A missing file and a missing directory on the way are both "not found": a
            // program text naming a missing folder is a missing file to the user.
            return kLaunchFileNotFound;
        case ENOTDIR:
            return kLaunchPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return kLaunchAccessDenied;
        case ENOEXEC:
            return kLaunchBadFormat;
        case ENOMEM:
        case EAGAIN:
            return kLaunchOutOfMemory;
        default:
            return kLaunchUnknown;
    }
}

int LaunchProgram(const std::string& program, const std::string& argument) {
    std::string resolved;
    const int err = ResolveProgram(program, &resolved);
    if (err != 0) return LaunchCodeForErrno(err, program);
    QStringList args;
    // One argument, whatever blanks or quotes the path holds.
    if (!argument.empty()) args << QString::fromStdString(argument);
    errno = 0;
    if (QProcess::startDetached(QString::fromStdString(resolved), args)) return kLaunchStarted;
    const int startErr = errno;
    if (startErr == ENOMEM || startErr == EAGAIN) return kLaunchOutOfMemory;
    // The file may have changed since it was looked at.
    const int again = ResolveProgram(program, &resolved);
    return again != 0 ? LaunchCodeForErrno(again, program) : kLaunchUnknown;
}

void ShowLaunchError(QWidget* owner, int code) {
    if (const char* text = LaunchErrorText(code))
        ui::ShowMessage(owner, QString::fromUtf8(text), ui::MessageKind::Exclamation);
}

namespace {

// Why `program` could not be started, in the user's terms.
QString LaunchReason(int err, const std::string& program) {
    switch (err) {
        case ENOENT:
            return QString::fromUtf8(program.find('/') == std::string::npos
                                         ? res::kMsgEditorNotOnPath
                                         : res::kMsgEditorNoSuchFile);
        case ENOTDIR:
            return QString::fromUtf8(res::kMsgEditorNoSuchFolder);
        case EACCES:
        case EPERM:
            return QString::fromUtf8(res::kMsgEditorNotExecutable);
        case EISDIR:
            return QString::fromUtf8(res::kMsgEditorIsFolder);
        case ENOEXEC:
            return QString::fromUtf8(res::kMsgEditorNotAProgram);
        default:
            return QString::fromLocal8Bit(std::strerror(err));
    }
}

}  // namespace

int RunEditor(QWidget* owner, const std::string& program, const std::string& argument) {
    // Every failure is told, with the program's name: a launch that does nothing and says
    // nothing looks like a program that is still starting.
    if (program.empty()) {
        ui::ShowMessage(owner, QString::fromUtf8(res::kMsgNoEditor), ui::MessageKind::Exclamation);
        return 3;
    }
    std::string resolved;
    int err = ResolveProgram(program, &resolved);
    if (err == 0) {
        QStringList args;
        if (!argument.empty()) args << QString::fromStdString(argument);
        errno = 0;
        if (QProcess::startDetached(QString::fromStdString(resolved), args)) return 0;
        err = errno != 0 ? errno : EIO;
        // The file may have changed since it was looked at.
        if (const int again = ResolveProgram(program, &resolved); again != 0) err = again;
    }
    ui::ShowMessage(owner,
                    QString::fromUtf8(res::kMsgEditorFailed)
                        .arg(QString::fromStdString(program), LaunchReason(err, program)),
                    ui::MessageKind::Exclamation);
    return 3;
}

std::string DefaultEditor() {
    // The user's own choice first, when it names a program that is there.
    const QString visual = qEnvironmentVariable("VISUAL").trimmed();
    if (!visual.isEmpty() && !visual.contains(QLatin1Char(' ')) &&
        !QStandardPaths::findExecutable(visual).isEmpty())
        return visual.toStdString();
    if (!QStandardPaths::findExecutable(QString::fromLatin1(kDesktopOpener)).isEmpty())
        return kDesktopOpener;
    for (const char* name : kDesktopEditors)
        if (!QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty()) return name;
    // Nothing installed: nothing proposed, and a launch says so.
    return std::string();
}

std::string EditorSetting(SettingsStore& profile) {
    return profile.ReadString("System", "Editor", DefaultEditor());
}

void OnOptionsEditor(QWidget* parent, SettingsStore& profile) {
    EditorDialog dlg(parent);
    dlg.SetEditor(EditorSetting(profile));
    if (ui::RunDialog(dlg) != QDialog::Accepted) return;
    profile.WriteString("System", "Editor", dlg.Editor());
}

void OnOptionsRunEditor(QWidget* owner, SettingsStore& profile, const Document* activeDoc) {
    const std::string program = EditorSetting(profile);
    const std::string argument = activeDoc ? activeDoc->GetPathName() : std::string();
    RunEditor(owner, program, argument);
}

}  // namespace quillory
