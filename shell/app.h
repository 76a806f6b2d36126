// The application: start-up and shutdown in their fixed order, the recent-file list and the
// documents with their windows (untitled documents are NewTxt1, NewTxt2, ...).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/doc.h"
#include "keys/command_names.h"
#include "keys/keycust.h"
#include "settings/settings_store.h"
#include "ui/frame.h"

namespace quillory::ui {
class CommandRegistry;
}

namespace quillory {

class CMainFrame;

struct CCmdUI;

class CQuilloryApp : public CDocManager, private DocumentHost {
  public:
    static constexpr int kMaxRecentFiles = 4;
    static constexpr int kRecentDisplayLength = 30;

    // `store` null: the user's own settings file.
    explicit CQuilloryApp(std::unique_ptr<CSettingsStore> store = nullptr);
    ~CQuilloryApp() override;

    // `args`: the command line after the program name, as the shell split it.
    bool InitInstance(const QStringList& args);
    int ExitInstance();

    CProfile& Profile();
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }

    // ---- documents ----
    // Opens a file into a new window (or activates its window when it is already open).
    CQuilloryFrame* OpenDocumentFile(const QString& path);
    // A new, unnamed document of `text` (code page 932, lines ending in CR LF), then its window.
    CQuilloryFrame* NewDocument(std::string_view text = {});
    // Paste: a new document of the clipboard's text; reports characters it had to replace.
    CQuilloryFrame* NewDocumentFromClipboard();
    // Another window on the same document.
    CQuilloryFrame* CreateFrame(CQuilloryDoc& doc);
    std::vector<CQuilloryDoc*> Documents() const;
    QString DocTitle(const CQuilloryDoc& doc) const;
    std::vector<CQuilloryFrame*> FramesOf(const CQuilloryDoc& doc) const;
    // Asks about every modified document; false when the user cancels.
    bool SaveAllModified();
    void CloseAllDocuments();
    bool SaveModified(CQuilloryDoc& doc);
    bool DoSave(CQuilloryDoc& doc, bool saveAs);

    // ---- recent files ----
    const QStringList& RecentFiles() const { return m_recentFiles; }
    void AddToRecentFileList(const QString& path);
    // The menu text of a path: at most 30 characters, the file name always whole.
    static QString AbbreviatePath(const QString& path, int maxLength = kRecentDisplayLength);

    // ---- commands (the document's part and the application's own) ----
    void RegisterCommands(ui::CommandRegistry& commands);
    void OnAppAbout();
    void OnFileOpen();

    int PreviewPages() const { return m_nPreviewPages; }

    // ---- key bindings: the list the key dispatch and the customization dialog use ----
    CKeycustList& KeyBindings() { return m_keycust; }
    const CCommandNameTable& CommandNames() const { return m_commandNames; }

    // CDocManager
    bool CanCloseFrame(CQuilloryFrame* frame) override;
    void OnFrameClosed(CQuilloryFrame* frame) override;

    // Start-up and shutdown steps that belong to the key bindings.
    static inline std::function<void(CQuilloryApp&)> s_loadKeyBindingsHook;
    static inline std::function<void(CQuilloryApp&)> s_exitKeyBindingsHook;

    // Chooses file names for the open and save dialogs; tests replace them.
    static inline std::function<QString()> s_openFileNameHook;
    static inline std::function<QString(const QString& suggested)> s_saveFileNameHook;

  private:
    // DocumentHost
    void AddToRecentFiles(const std::string& path) override;
    void ShowWaitCursor(bool waiting) override;

    struct DocEntry {
        // Shared with the views, so a view never outlives the lines it shows.
        std::shared_ptr<CQuilloryDoc> doc;
    };
    DocEntry* Find(const CQuilloryDoc& doc) const;
    // The open or save dialog (a QFileDialog::AcceptMode); empty when cancelled.
    QString AskFileName(int mode, const QString& suggested);
    // quillory.key in the settings folder.
    std::string SettingsKeyFilePath() const;
    void LoadRecentFileList();
    void SaveRecentFileList();
    void ApplyDialogColors();
    void UpdateFrameTitles(const CQuilloryDoc& doc);
    void CloseDocument(CQuilloryDoc& doc);
    void ForgetDocument(const CQuilloryDoc& doc);
    void DetachFrame(CQuilloryFrame* frame);
    CQuilloryFrame* MakeFrame(CQuilloryDoc& doc);

    std::unique_ptr<CSettingsStore> m_store;
    // After the store: going away, the binding list writes its file path into it.
    CKeycustList m_keycust;
    CCommandNameTable m_commandNames;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::vector<std::unique_ptr<DocEntry>> m_docs;
    QStringList m_recentFiles;
    int m_nUntitledCount = 0;
    int m_nPreviewPages = 0;
    bool m_bExited = false;
};

}  // namespace quillory
