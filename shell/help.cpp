/*
 * Finds the help page, loads it into a text browser and builds the keyword list from the links in
 * the page's own index section. Each list item carries the anchor its link points to, so choosing
 * a keyword scrolls the page that is already loaded. The search field serves twice: typing filters
 * the list, and FindNext looks for the same text in the page. Load has to succeed before the two
 * Show methods have anything to show.
 */
#include "shell/help.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace quillory {

QString HelpFilePath() {
    // completeBaseName cuts the last suffix only: "a.b.exe" gives "a.b.html". When neither place
    // has the file, the path beside the program is returned, so the error message names that one.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString name = program.completeBaseName() + QStringLiteral(".html");
    const QString beside = program.absoluteDir().filePath(name);
    if (QFileInfo::exists(beside)) return beside;
    // For /usr/bin/quillory this is /usr/bin/../share/quillory/quillory.html, which cleanPath
    // shortens to /usr/share/quillory/quillory.html.
    const QString installed =
        QDir(program.absolutePath() + QStringLiteral("/../share/quillory")).filePath(name);
    if (QFileInfo::exists(installed)) return QDir::cleanPath(installed);
    return beside;
}

QString MissingHelpText(const QString& path) {
    return QStringLiteral("ヘルプ ファイル %1 を開けません").arg(QDir::toNativeSeparators(path));
}

HelpViewer::HelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Window),
      browser_(new QTextBrowser(this)),
      search_(new QLineEdit(this)),
      keywords_(new QListWidget(this)) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Quillory ヘルプ"));
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(false);
    search_->setPlaceholderText(QStringLiteral("キーワードを入力してください"));
    search_->setClearButtonEnabled(true);

    auto* contents = new QPushButton(QStringLiteral("目次(&C)"), this);
    auto* find = new QPushButton(QStringLiteral("本文を検索(&F)"), this);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("キーワード(&K):"), left);
    label->setBuddy(search_);
    leftLayout->addWidget(label);
    leftLayout->addWidget(search_);
    leftLayout->addWidget(keywords_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(find);
    leftLayout->addLayout(buttons);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(browser_);
    // The page takes the extra width when the window grows; the keyword column keeps its own.
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    resize(820, 600);

    // Closed from the keyboard as other viewers are.
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);

    connect(search_, &QLineEdit::textChanged, this, &HelpViewer::FilterKeywords);
    connect(search_, &QLineEdit::returnPressed, this, &HelpViewer::OpenKeyword);
    connect(keywords_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        browser_->scrollToAnchor(item->data(Qt::UserRole).toString());
    });
    connect(keywords_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        browser_->scrollToAnchor(item->data(Qt::UserRole).toString());
    });
    connect(contents, &QPushButton::clicked, this, &HelpViewer::ShowContents);
    connect(find, &QPushButton::clicked, this, &HelpViewer::FindNext);
}

bool HelpViewer::Load(const QString& path) {
    QFile f(path);
    // A file that cannot be opened leaves the page and the keywords as they were.
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QString html = QString::fromUtf8(f.readAll());
    if (path != path_ || browser_->document()->isEmpty()) {
        path_ = path;
        // setHtml tells the browser no location, so relative images and links are looked up in the
        // file's folder.
        browser_->setSearchPaths({QFileInfo(path).absolutePath()});
        browser_->setHtml(html);
    }
    // The keyword index: every link of the list marked id="index", in あいうえお order of
    // the readings (data-reading, or the keyword itself when it is all kana).
    keywords_->clear();
    struct Keyword {
        QString text, anchor, reading;
    };
    std::vector<Keyword> keywords;
    const qsizetype start = html.indexOf(QStringLiteral("id=\"index\""));
    if (start >= 0) {
        const qsizetype end = html.indexOf(QStringLiteral("</ul>"), start);
        // Without a closing tag the length is -1, which makes mid() run to the end of the page.
        const QString section = html.mid(start, end < 0 ? -1 : end - start);
        // The link <a href="#save" data-reading="ほぞん">保存</a> gives anchor "save", reading "ほぞん"
        // and text "保存". A link with other attributes, or with tags inside its text, does not
        // match and gets no keyword.
        static const QRegularExpression link(
            QStringLiteral("<a href=\"#([^\"]+)\"(?: data-reading=\"([^\"]*)\")?>([^<]+)</a>"));
        for (auto it = link.globalMatch(section); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString reading = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
            keywords.push_back({m.captured(3), m.captured(1), reading});
        }
    }
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    // Kanji do not sort by sound, hence the separate reading. Equal readings are ordered by text,
    // and entries equal in both keep the page's order.
    std::stable_sort(keywords.begin(), keywords.end(), [&](const Keyword& a, const Keyword& b) {
        const int byReading = collator.compare(a.reading, b.reading);
        return byReading != 0 ? byReading < 0 : collator.compare(a.text, b.text) < 0;
    });
    for (const Keyword& k : keywords) {
        // The list given as parent appends the item and owns it.
        auto* item = new QListWidgetItem(k.text, keywords_);
        item->setData(Qt::UserRole, k.anchor);
        item->setData(kReadingRole, k.reading);
    }
    // The new items are all visible with none current; this applies whatever the search field
    // already holds.
    FilterKeywords(search_->text());
    return true;
}

void HelpViewer::ShowContents() {
    show();
    raise();
    activateWindow();
    browser_->scrollToAnchor(QStringLiteral("contents"));
}

void HelpViewer::ShowKeywordSearch(const QString& key) {
    show();
    raise();
    activateWindow();
    browser_->scrollToAnchor(QStringLiteral("index"));
    // A changed text runs FilterKeywords through textChanged. Selecting it afterwards lets the
    // user type over it.
    search_->setText(key);
    search_->setFocus();
    search_->selectAll();
}

void HelpViewer::FilterKeywords(const QString& text) {
    // The first match becomes current, so Enter opens it. With no match the current item is null,
    // and OpenKeyword then searches the page instead.
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < keywords_->count(); ++i) {
        QListWidgetItem* item = keywords_->item(i);
        const bool match = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (match && !first) first = item;
    }
    keywords_->setCurrentItem(first);
}

void HelpViewer::OpenKeyword() {
    if (QListWidgetItem* item = keywords_->currentItem(); item && !item->isHidden())
        browser_->scrollToAnchor(item->data(Qt::UserRole).toString());
    else
        FindNext();
}

bool HelpViewer::FindNext() {
    const QString text = search_->text();
    if (text.isEmpty()) return false;
    // find() starts at the cursor and selects what it finds, so the next call goes on from there.
    if (browser_->find(text)) return true;
    // Wrap around to the top once.
    QTextCursor c = browser_->textCursor();
    c.movePosition(QTextCursor::Start);
    // textCursor() returned a copy; the move takes effect only when it is set back.
    browser_->setTextCursor(c);
    return browser_->find(text);
}

}  // namespace quillory
