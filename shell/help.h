// The program's help: an HTML file beside the program, shown in a window of its own with its
// contents and a searchable keyword index.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace quillory {

// The program's path with its extension replaced by ".html"; when that file is missing, the
// installed copy under ../share/quillory/ beside the program's folder.
QString HelpFilePath();
// The message for a help file that cannot be read.
QString MissingHelpText(const QString& path);

class HelpViewer : public QWidget {
    Q_OBJECT
  public:
    // Where each keyword item keeps the reading it is sorted by.
    static constexpr int kReadingRole = Qt::UserRole + 1;

    explicit HelpViewer(QWidget* parent);
    // Reads the file (again when it changed); false when it cannot be read.
    bool Load(const QString& path);
    void ShowContents();
    // The keyword index with `key` in the search field (the first matching keyword chosen).
    void ShowKeywordSearch(const QString& key);
    // Finds the next occurrence of the search text in the page; false when there is none.
    bool FindNext();

    QTextBrowser* Browser() const { return browser_; }
    QLineEdit* SearchField() const { return search_; }
    QListWidget* Keywords() const { return keywords_; }

  private:
    void FilterKeywords(const QString& text);
    void OpenKeyword();

    QTextBrowser* browser_;
    QLineEdit* search_;
    QListWidget* keywords_;
    QString path_;
};

}  // namespace quillory
