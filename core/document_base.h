// What a document needs from an application framework, without any GUI: its path name, the
// modified flag, the views that show it and the host that shows it.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/document_host.h"

namespace quillory {

class DocumentBase;

// A view attached to a document; the window program's text view and test doubles implement it.
class DocumentObserver {
  public:
    virtual ~DocumentObserver() = default;
    // Repaint after the document or its target lines changed.
    virtual void OnDocumentUpdate(DocumentObserver* sender) = 0;
};

class DocumentBase {
  public:
    virtual ~DocumentBase() = default;

    const std::string& GetPathName() const { return pathName_; }
    // `addToMru` asks the host to put the file on its recent-file list.
    void SetPathName(const std::string& path, bool addToMru = true) {
        pathName_ = path;
        if (addToMru && host_) host_->AddToRecentFiles(path);
    }
    // The name windows and print jobs show: the file's name, or NewTxt1, NewTxt2, ... (UTF-8).
    const std::string& GetTitle() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    void SetHost(DocumentHost* host) { host_ = host; }
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

    void AddView(DocumentObserver* view) { views_.push_back(view); }
    void RemoveView(DocumentObserver* view) {
        views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    }
    const std::vector<DocumentObserver*>& GetViews() const { return views_; }
    void UpdateAllViews(DocumentObserver* sender = nullptr) {
        for (auto* v : views_)
            if (v != sender) v->OnDocumentUpdate(sender);
    }

  protected:
    class WaitCursor {
      public:
        explicit WaitCursor(const DocumentBase& doc) : host_(doc.host_) {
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
    std::string pathName_;
    std::string title_;
    bool modified_ = false;
    std::vector<DocumentObserver*> views_;
    DocumentHost* host_ = nullptr;
};

}  // namespace quillory
