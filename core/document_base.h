// What a document needs from an application framework, without any GUI: its path name, the
// modified flag, the views that show it and the host that shows it.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/document_host.h"

namespace quillory {

class CDocumentBase;

// A view attached to a document; the window program's text view and test doubles implement it.
class CDocView {
  public:
    virtual ~CDocView() = default;
    // Repaint after the document or its target lines changed.
    virtual void OnDocumentUpdate(CDocView* sender) = 0;
};

class CDocumentBase {
  public:
    virtual ~CDocumentBase() = default;

    const std::string& GetPathName() const { return m_strPathName; }
    // `addToMru` asks the host to put the file on its recent-file list.
    void SetPathName(const std::string& path, bool addToMru = true) {
        m_strPathName = path;
        if (addToMru && host_) host_->AddToRecentFiles(path);
    }
    // The name windows and print jobs show: the file's name, or NewTxt1, NewTxt2, ... (UTF-8).
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(std::string title) { m_strTitle = std::move(title); }
    void SetHost(DocumentHost* host) { host_ = host; }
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

  protected:
    class WaitCursor {
      public:
        explicit WaitCursor(const CDocumentBase& doc) : host_(doc.host_) {
            if (host_) host_->ShowWaitCursor(true);
        }
        ~WaitCursor() {
            if (host_) host_->ShowWaitCursor(false);
        }
        WaitCursor(const WaitCursor&) = delete;
        WaitCursor& operator=(const WaitCursor&) = delete;

      private:
        DocumentHost* host_;
    };

  private:
    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;
    std::vector<CDocView*> m_views;
    DocumentHost* host_ = nullptr;
};

}  // namespace quillory
