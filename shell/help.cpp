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
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString name = program.completeBaseName() + QStringLiteral(".html");
    const QString beside = program.absoluteDir().filePath(name);
    if (QFileInfo::exists(beside)) return beside;
    const QString installed =
        QDir(program.absolutePath() + QStringLiteral("/../share/quillory")).filePath(name);
    if (QFileInfo::exists(installed)) return QDir::cleanPath(installed);
    return beside;
}

QString MissingHelpText(const QString& path) {
    return QStringLiteral("ヘルプ ファイル %1 を開けません").arg(QDir::toNativeSeparators(path));
}

CHelpWindow::CHelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_pBrowser(new QTextBrowser(this)),
      m_pSearch(new QLineEdit(this)),
      m_pKeywords(new QListWidget(this)) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Quillory ヘルプ"));
    m_pBrowser->setOpenLinks(true);
    m_pBrowser->setOpenExternalLinks(false);
    m_pSearch->setPlaceholderText(QStringLiteral("キーワードを入力してください"));
    m_pSearch->setClearButtonEnabled(true);

    auto* contents = new QPushButton(QStringLiteral("目次(&C)"), this);
    auto* find = new QPushButton(QStringLiteral("本文を検索(&F)"), this);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("キーワード(&K):"), left);
    label->setBuddy(m_pSearch);
    leftLayout->addWidget(label);
    leftLayout->addWidget(m_pSearch);
    leftLayout->addWidget(m_pKeywords, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(find);
    leftLayout->addLayout(buttons);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(m_pBrowser);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    resize(820, 600);

    // Closed from the keyboard as other viewers are.
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);

    connect(m_pSearch, &QLineEdit::textChanged, this, &CHelpWindow::FilterKeywords);
    connect(m_pSearch, &QLineEdit::returnPressed, this, &CHelpWindow::OpenKeyword);
    connect(m_pKeywords, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        m_pBrowser->scrollToAnchor(item->data(Qt::UserRole).toString());
    });
    connect(m_pKeywords, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_pBrowser->scrollToAnchor(item->data(Qt::UserRole).toString());
    });
    connect(contents, &QPushButton::clicked, this, &CHelpWindow::ShowContents);
    connect(find, &QPushButton::clicked, this, &CHelpWindow::FindNext);
}

bool CHelpWindow::Load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QString html = QString::fromUtf8(f.readAll());
    if (path != m_strPath || m_pBrowser->document()->isEmpty()) {
        m_strPath = path;
        m_pBrowser->setSearchPaths({QFileInfo(path).absolutePath()});
        m_pBrowser->setHtml(html);
    }
    // The keyword index: every link of the list marked id="index", in あいうえお order of
    // the readings (data-reading, or the keyword itself when it is all kana).
    m_pKeywords->clear();
    struct Keyword {
        QString text, anchor, reading;
    };
    std::vector<Keyword> keywords;
    const qsizetype start = html.indexOf(QStringLiteral("id=\"index\""));
    if (start >= 0) {
        const qsizetype end = html.indexOf(QStringLiteral("</ul>"), start);
        const QString section = html.mid(start, end < 0 ? -1 : end - start);
        static const QRegularExpression link(
            QStringLiteral("<a href=\"#([^\"]+)\"(?: data-reading=\"([^\"]*)\")?>([^<]+)</a>"));
        for (auto it = link.globalMatch(section); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString reading = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
            keywords.push_back({m.captured(3), m.captured(1), reading});
        }
    }
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    std::stable_sort(keywords.begin(), keywords.end(), [&](const Keyword& a, const Keyword& b) {
        const int byReading = collator.compare(a.reading, b.reading);
        return byReading != 0 ? byReading < 0 : collator.compare(a.text, b.text) < 0;
    });
    for (const Keyword& k : keywords) {
        auto* item = new QListWidgetItem(k.text, m_pKeywords);
        item->setData(Qt::UserRole, k.anchor);
        item->setData(kReadingRole, k.reading);
    }
    FilterKeywords(m_pSearch->text());
    return true;
}

void CHelpWindow::ShowContents() {
    show();
    raise();
    activateWindow();
    m_pBrowser->scrollToAnchor(QStringLiteral("contents"));
}

void CHelpWindow::ShowKeywordSearch(const QString& key) {
    show();
    raise();
    activateWindow();
    m_pBrowser->scrollToAnchor(QStringLiteral("index"));
    m_pSearch->setText(key);
    m_pSearch->setFocus();
    m_pSearch->selectAll();
}

void CHelpWindow::FilterKeywords(const QString& text) {
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < m_pKeywords->count(); ++i) {
        QListWidgetItem* item = m_pKeywords->item(i);
        const bool match = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (match && !first) first = item;
    }
    m_pKeywords->setCurrentItem(first);
}

void CHelpWindow::OpenKeyword() {
    if (QListWidgetItem* item = m_pKeywords->currentItem(); item && !item->isHidden())
        m_pBrowser->scrollToAnchor(item->data(Qt::UserRole).toString());
    else
        FindNext();
}

bool CHelpWindow::FindNext() {
    const QString text = m_pSearch->text();
    if (text.isEmpty()) return false;
    if (m_pBrowser->find(text)) return true;
    // Wrap around to the top once.
    QTextCursor c = m_pBrowser->textCursor();
    c.movePosition(QTextCursor::Start);
    m_pBrowser->setTextCursor(c);
    return m_pBrowser->find(text);
}

}  // namespace quillory
