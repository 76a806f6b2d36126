// The application: start-up and shutdown in their fixed order, the recent-file list and the
// documents with their windows (untitled documents are NewTxt1, NewTxt2, ...).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/doc.h"
#include "keys/command_names.h"
#include "keys/keycust.h"
#include "settings/settings_store.h"
#include "ui/frame.h"

class QMdiSubWindow;

namespace quillory::ui {
class CommandRegistry;
}

namespace quillory {

class MainWindow;

struct CommandUi;

class Application : public DocumentManager, private DocumentHost {
  public:
    static constexpr int kMaxRecentFiles = 4;
    static constexpr int kRecentDisplayLength = 30;

    // `store` null: the user's own settings file.
    explicit Application(std::unique_ptr<IniSettings> store = nullptr);
    ~Application() override;

    // `args`: the command line after the program name, as the shell split it.
    bool Start(const QStringList& args);
    int Shutdown();

    SettingsStore& Profile();
    MainWindow* MainFrame() const { return mainFrame_.get(); }

    // ---- documents ----
    // Opens a file into a new window (or activates its window when it is already open).
    DocumentWindow* OpenDocumentFile(const QString& path);
    // A new, unnamed document of `text` (code page 932, lines ending in CR LF), then its window.
    DocumentWindow* NewDocument(std::string_view text = {});
    // Paste: a new document of the clipboard's text; reports characters it had to replace.
    DocumentWindow* NewDocumentFromClipboard();
    // Another window on the same document.
    DocumentWindow* CreateFrame(Document& doc);
    std::vector<Document*> Documents() const;
    QString DocTitle(const Document& doc) const;
    std::vector<DocumentWindow*> FramesOf(const Document& doc) const;
    // Asks about every modified document; false when the user cancels.
    bool SaveAllModified();
    void CloseAllDocuments();
    bool SaveModified(Document& doc);
    bool DoSave(Document& doc, bool saveAs);
    // 文字コードを指定して開き直す: the file again, decoded as the user picks.
    void ReopenInEncoding(Document& doc);

    // ---- recent files ----
    const QStringList& RecentFiles() const { return recentFiles_; }
    void AddToRecentFileList(const QString& path);
    // The menu text of a path: at most 30 characters, the file name always whole.
    static QString AbbreviatePath(const QString& path, int maxLength = kRecentDisplayLength);

    // ---- commands (the document's part and the application's own) ----
    void RegisterCommands(ui::CommandRegistry& commands);
    void OnAppAbout();
    void OnFileOpen();

    int PreviewPages() const { return previewPages_; }

    // ---- key bindings: the list the key dispatch and the customization dialog use ----
    KeyBindingList& KeyBindings() { return keycust_; }
    const CommandNameTable& CommandNames() const { return commandNames_; }

    // DocumentManager
    bool CanCloseFrame(DocumentWindow* frame) override;
    void OnFrameClosed(DocumentWindow* frame) override;

    // Start-up and shutdown steps that belong to the key bindings.
    static inline std::function<void(Application&)> g_loadKeyBindingsHook;
    static inline std::function<void(Application&)> g_exitKeyBindingsHook;

    // Chooses file names for the open and save dialogs; tests replace them.
    static inline std::function<QString()> g_openFileNameHook;
    static inline std::function<QString(const QString& suggested)> g_saveFileNameHook;
    // Picks the encoding of 文字コードを指定して開き直す (an index of EncodingChoices()).
    static inline std::function<std::optional<int>(int current, std::optional<int> guessed)>
        g_reopenEncodingHook;

  private:
    // DocumentHost
    void AddToRecentFiles(const std::string& path) override;
    void ShowWaitCursor(bool waiting) override;

    struct DocEntry {
        // Shared with the views, so a view never outlives the lines it shows.
        std::shared_ptr<Document> doc;
    };
    DocEntry* Find(const Document& doc) const;
    // The open or save dialog (a QFileDialog::AcceptMode); empty when cancelled.
    // With `form`, the save dialog offers the encodings too, showing it and returning the
    // choice in it.
    QString AskFileName(int mode, const QString& suggested, codes::OutputForm* form = nullptr);
    // A new, unnamed document that `fill` gives its text, then its window; none when it fails.
    DocumentWindow* NewDocumentOf(const std::function<bool(Document&)>& fill);
    // quillory.key in the settings folder.
    std::string SettingsKeyFilePath() const;
    void LoadRecentFileList();
    void SaveRecentFileList();
    void ApplyDialogColors();
    void UpdateFrameTitles(const Document& doc);
    void CloseDocument(Document& doc);
    void ForgetDocument(const Document& doc);
    void DetachFrame(DocumentWindow* frame);
    // After a close: the window used before the closed one, as it stood.
    void ActivateAfterClose(QMdiSubWindow* next);
    DocumentWindow* MakeFrame(Document& doc);

    std::unique_ptr<IniSettings> store_;
    // After the store: going away, the binding list writes its file path into it.
    KeyBindingList keycust_;
    CommandNameTable commandNames_;
    std::unique_ptr<MainWindow> mainFrame_;
    std::vector<std::unique_ptr<DocEntry>> docs_;
    QStringList recentFiles_;
    int untitledCount_ = 0;
    int previewPages_ = 0;
    bool exited_ = false;
};

}  // namespace quillory
