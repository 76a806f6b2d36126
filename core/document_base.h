// What a document needs from an application framework, without any GUI: its path name, the
// modified flag, the views that show it and the wait-cursor hook the front end supplies.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

class CDocumentBase;

// A view attached to a document; the window program's text view and test doubles implement it.
class CDocView {
  public:
    virtual ~CDocView() = default;
    // Repaint after the document or its target lines changed.
    virtual void OnDocumentUpdate(CDocView* sender) = 0;
    // The clipboard's text for a new document (code page 932 bytes); empty when there is none.
    virtual std::string ClipboardText() { return {}; }
};

class CDocumentBase {
  public:
    virtual ~CDocumentBase() = default;

    const std::string& GetPathName() const { return m_strPathName; }
    // `addToMru` asks the front end to put the file on its recent-file list.
    void SetPathName(const std::string& path, bool addToMru = true) {
        m_strPathName = path;
        if (addToMru && s_recentFileHook) s_recentFileHook(path);
    }
    // The name windows and print jobs show: the file's name, or NewTxt1, NewTxt2, ... (UTF-8).
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(std::string title) { m_strTitle = std::move(title); }
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    void AddView(CDocView* view) { m_views.push_back(view); }
    void RemoveView(CDocView* view) {
        m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    }
    const std::vector<CDocView*>& GetViews() const { return m_views; }
    void UpdateAllViews(CDocView* sender = nullptr) {
        for (auto* v : m_views)
            if (v != sender) v->OnDocumentUpdate(sender);
    }

    // Front-end hooks: the wait cursor (true = begin, false = end) and the recent-file list.
    static inline std::function<void(bool)> s_waitCursorHook;
    static inline std::function<void(const std::string&)> s_recentFileHook;

  protected:
    class WaitCursor {
      public:
        WaitCursor() {
            if (s_waitCursorHook) s_waitCursorHook(true);
        }
        ~WaitCursor() {
            if (s_waitCursorHook) s_waitCursorHook(false);
        }
        WaitCursor(const WaitCursor&) = delete;
        WaitCursor& operator=(const WaitCursor&) = delete;
    };

  private:
    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;
    std::vector<CDocView*> m_views;
};

}  // namespace quillory
