#include "shell/app.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "core/document_base.h"
#include "keys/startup.h"
#include "res/strings.h"
#include "settings/settings_store.h"
#include "shell/command_line.h"
#include "shell/editor.h"
#include "shell/file_drop.h"
#include "shell/lock_keys.h"
#include "shell/mainframe.h"
#include "shell/translations.h"
#include "ui/clipboard.h"
#include "ui/dialogs_base.h"
#include "ui/file_messages.h"
#include "ui/key_commands.h"
#include "ui/print_commands.h"
#include "ui/view.h"

namespace quillory {

namespace {

const char kAskToSave[] = "%1 への変更を保存しますか?";
const char kUntitledBase[] = "NewTxt";
const char kPasteReplaced[] = "シフトJISにない文字 %1 個を「?」に置き換えました";
const char kTextFilter[] = "テキストファイル (*.txt)";
const char kAllFilesFilter[] = "すべてのファイル (*)";

#ifndef QUILLORY_VERSION
#define QUILLORY_VERSION "0"
#endif
const char kVersion[] = QUILLORY_VERSION;

std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Centres a dialog over its parent's client area, as every dialog of the program does.
void CenterOverParent(QWidget* dialog) {
    QWidget* parent = dialog->parentWidget();
    QRect client;
    if (parent) {
        client = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        client = s->geometry();
    }
    const QSize own = dialog->size();
    dialog->move(client.left() + (client.width() - own.width()) / 2,
                 client.top() + (client.height() - own.height()) / 2);
}

class CAboutDlg : public QDialog {
  public:
    explicit CAboutDlg(QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("QUILLORY のバージョン情報"));
        auto* icon = new QLabel(this);
        icon->setPixmap(QPixmap(QStringLiteral(":/icons/quillory.png")).scaled(48, 48));
        auto* text = new QLabel(QStringLiteral("Quillory バージョン %1\n\n"
                                               "日本語テキストの整形とシフトJISへの変換\n"
                                               "Copyright (C) Tallowmere")
                                    .arg(QLatin1String(kVersion)),
                                this);
        auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
        auto* row = new QHBoxLayout;
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(row);
        layout->addWidget(ok);
        adjustSize();
        CenterOverParent(this);
    }
};

}  // namespace

CQuilloryApp::CQuilloryApp(std::unique_ptr<CSettingsStore> store) : m_store(std::move(store)) {}

CQuilloryApp::~CQuilloryApp() {
    if (!m_bExited) ExitInstance();
    UnregisterKeyCustomizeCommand();  // it refers to this object's bindings
}

CProfile& CQuilloryApp::Profile() {
    return *m_store;
}

bool CQuilloryApp::InitInstance(const QStringList& args) {
    // 1. The settings store.
    if (!m_store) m_store = std::make_unique<CSettingsStore>();
    // 2. (The three-dimensional look is the platform's own.) 3. The dialog colours, and Qt's
    // own dialogs in Japanese.
    ApplyDialogColors();
    InstallQtTranslations();
    // 4. How document windows open.
    CQuilloryFrame::s_nShowCmd = m_store->GetInt("Settings", "ShowCmd", CQuilloryFrame::s_nShowCmd);
    // 5. The recent-file list and the preview setting.
    LoadRecentFileList();
    m_nPreviewPages = m_store->GetInt("Settings", "PreviewPages", 0);
    // 6. The key bindings.
    // A missing file: no message. The default file lives with the settings.
    LoadKeyBindingsAtStartup(m_keycust, m_commandNames, *m_store, SettingsKeyFilePath());
    RegisterKeyCustomizeCommand(m_keycust, m_commandNames);
    if (s_loadKeyBindingsHook) s_loadKeyBindingsHook(*this);
    // Printing and the external editor supply their commands to the dispatch.
    RegisterPrintCommands();
    RegisterEditorCommands(*m_store);
    // 7. The document template: this object makes documents and their windows.
    // 8.-10. The main window at its stored placement.
    m_pMainFrame = std::make_unique<CMainFrame>(*this);
    AcceptFileDrops(m_pMainFrame.get(), [this](const QString& path) { OpenDocumentFile(path); });
    // The lock panes follow the keyboard also while another program has it.
    CMainFrame* main = m_pMainFrame.get();
    WatchLockKeys(main, [main] { main->RefreshIndicators(); });
    m_pMainFrame->InitialShowWindow(1);
    m_pMainFrame->repaint();
    // 11. The documents named on the command line, each word a path.
    for (const QString& path : DocumentPaths(args)) OpenDocumentFile(path);
    m_pMainFrame->update();
    return true;
}

int CQuilloryApp::ExitInstance() {
    if (m_bExited) return 0;
    m_bExited = true;
    if (m_store) {
        SaveRecentFileList();
        if (m_nPreviewPages != 0)
            m_store->WriteProfileInt("Settings", "PreviewPages", m_nPreviewPages);
        if (s_exitKeyBindingsHook) s_exitKeyBindingsHook(*this);
    }
    return 0;
}

void CQuilloryApp::ApplyDialogColors() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    QString sheet = app->styleSheet();
    sheet += QStringLiteral(
        "QDialog, QMessageBox { background-color: #c0c0c0; }"
        "QDialog QLabel, QMessageBox QLabel, QDialog QCheckBox, QDialog QRadioButton,"
        "QDialog QGroupBox { color: black; }");
    app->setStyleSheet(sheet);
}

// ---------------------------------------------------------------------------------------------
// Recent files

void CQuilloryApp::LoadRecentFileList() {
    m_recentFiles.clear();
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        const std::string p =
            m_store->GetProfileString("Recent File List", "File" + std::to_string(i), "");
        if (!p.empty()) m_recentFiles << QString::fromStdString(p);
    }
}

void CQuilloryApp::SaveRecentFileList() {
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        const std::string key = "File" + std::to_string(i);
        if (i <= m_recentFiles.size())
            m_store->WriteProfileString("Recent File List", key,
                                        m_recentFiles[i - 1].toStdString());
        else
            m_store->WriteProfileString("Recent File List", key, std::nullopt);
    }
}

void CQuilloryApp::AddToRecentFileList(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    m_recentFiles.removeAll(full);
    m_recentFiles.prepend(full);
    while (m_recentFiles.size() > kMaxRecentFiles) m_recentFiles.removeLast();
    if (m_pMainFrame) m_pMainFrame->RefreshRecentFiles();
}

QString CQuilloryApp::AbbreviatePath(const QString& path, int maxLength) {
    if (path.size() <= maxLength) return path;
    // Keep the root and as many trailing folders as fit, with "..." for the rest.
    const QStringList parts = path.split(QLatin1Char('/'));
    const QString file = parts.last();
    if (file.size() + 5 > maxLength) return file;
    const QString root = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    QString tail = file;
    for (qsizetype i = parts.size() - 2; i >= 1; --i) {
        const QString candidate = parts[i] + QLatin1Char('/') + tail;
        if (root.size() + 4 + candidate.size() > maxLength) break;
        tail = candidate;
    }
    return root + QStringLiteral(".../") + tail;
}

// ---------------------------------------------------------------------------------------------
// Documents and their windows

CQuilloryApp::DocEntry* CQuilloryApp::Find(const CQuilloryDoc& doc) const {
    for (const auto& e : m_docs)
        if (e->doc.get() == &doc) return e.get();
    return nullptr;
}

std::vector<CQuilloryDoc*> CQuilloryApp::Documents() const {
    std::vector<CQuilloryDoc*> docs;
    for (const auto& e : m_docs) docs.push_back(e->doc.get());
    return docs;
}

QString CQuilloryApp::DocTitle(const CQuilloryDoc& doc) const {
    return Find(doc) ? QString::fromStdString(doc.GetTitle()) : QString();
}

std::vector<CQuilloryFrame*> CQuilloryApp::FramesOf(const CQuilloryDoc& doc) const {
    std::vector<CQuilloryFrame*> frames;
    if (!m_pMainFrame) return frames;
    for (QMdiSubWindow* w : m_pMainFrame->MdiArea()->subWindowList())
        if (auto* f = qobject_cast<CQuilloryFrame*>(w); f && &f->GetDocument() == &doc)
            frames.push_back(f);
    return frames;
}

void CQuilloryApp::UpdateFrameTitles(const CQuilloryDoc& doc) {
    if (!Find(doc)) return;
    std::vector<CQuilloryFrame*> frames = FramesOf(doc);
    // Windows on one document are told apart by ":1", ":2", ... in creation order.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        QString title = QString::fromStdString(doc.GetTitle());
        if (frames.size() > 1) title += QStringLiteral(":%1").arg(i + 1);
        frames[i]->setWindowTitle(title);
    }
    if (m_pMainFrame) m_pMainFrame->RefreshTitle();
}

CQuilloryFrame* CQuilloryApp::MakeFrame(CQuilloryDoc& doc) {
    auto* frame = new CQuilloryFrame(doc, this);
    frame->setWindowIcon(QIcon(QStringLiteral(":/icons/quillory.png")));
    if (DocEntry* e = Find(doc)) frame->View()->KeepAlive(e->doc);
    m_pMainFrame->AddFrame(frame);
    return frame;
}

CQuilloryFrame* CQuilloryApp::CreateFrame(CQuilloryDoc& doc) {
    if (!m_pMainFrame) return nullptr;
    auto* frame = MakeFrame(doc);
    UpdateFrameTitles(doc);
    frame->resize(m_pMainFrame->MdiArea()->viewport()->size() * 3 / 4);
    frame->ActivateFrame(-1);
    return frame;
}

CQuilloryFrame* CQuilloryApp::OpenDocumentFile(const QString& path) {
    const QFileInfo info(path);
    // An open document is shown again rather than read twice.
    for (const auto& e : m_docs) {
        if (!e->doc->GetPathName().empty() && QFileInfo(FromPath(e->doc->GetPathName())) == info) {
            std::vector<CQuilloryFrame*> frames = FramesOf(*e->doc);
            if (!frames.empty()) {
                frames.front()->ActivateFrame(-1);
                return frames.front();
            }
        }
    }
    auto entry = std::make_unique<DocEntry>();
    entry->doc = std::make_shared<CQuilloryDoc>(*m_store);
    entry->doc->SetHost(this);
    const std::string full =
        ToPath(info.exists() ? info.absoluteFilePath() : path);  // a missing name stays as given
    FileResult r = entry->doc->OnOpenDocument(full);
    if (!r.ok()) {
        ui::ShowMessage(m_pMainFrame.get(), ui::ReadFailureText(r), ui::MessageKind::Exclamation);
        m_recentFiles.removeAll(info.absoluteFilePath());
        if (m_pMainFrame) m_pMainFrame->RefreshRecentFiles();
        return nullptr;
    }
    // The load rules would cut a UTF-16 text at every NUL: it opens converted, or not at all.
    QString warning = ui::DroppedBytesText(r.dropped);
    const codes::Encoding guessed = entry->doc->Guess().encoding;
    if (guessed == codes::Encoding::Utf16Le || guessed == codes::Encoding::Utf16Be) {
        if (ui::ShowMessage(m_pMainFrame.get(), QString::fromUtf8(res::kMsgOpenUtf16),
                            ui::MessageKind::YesNo) != ui::kIdYes) {
            // Not opened: not a recent file either.
            m_recentFiles.removeAll(info.absoluteFilePath());
            if (m_pMainFrame) m_pMainFrame->RefreshRecentFiles();
            return nullptr;
        }
        codes::UnconvertibleInText report;
        r = entry->doc->OpenConverted(full, guessed, &report);
        if (!r.ok()) {
            ui::ShowMessage(m_pMainFrame.get(), ui::ReadFailureText(r),
                            ui::MessageKind::Exclamation);
            return nullptr;
        }
        warning = report.count ? ui::UnconvertibleText(Outcome::NotConverted(report).unconvertible)
                               : QString();
    }
    entry->doc->SetTitle(info.fileName().toStdString());
    CQuilloryDoc& doc = *entry->doc;
    m_docs.push_back(std::move(entry));
    CQuilloryFrame* frame = CreateFrame(doc);
    if (!warning.isEmpty())
        ui::ShowMessage(m_pMainFrame.get(), warning, ui::MessageKind::Exclamation);
    return frame;
}

CQuilloryFrame* CQuilloryApp::NewDocument(std::string_view text) {
    if (!m_pMainFrame) return nullptr;
    auto entry = std::make_unique<DocEntry>();
    entry->doc = std::make_shared<CQuilloryDoc>(*m_store);
    entry->doc->SetHost(this);
    entry->doc->SetTitle(QStringLiteral("%1%2")
                             .arg(QLatin1String(kUntitledBase))
                             .arg(++m_nUntitledCount)
                             .toStdString());
    CQuilloryDoc& doc = *entry->doc;
    m_docs.push_back(std::move(entry));
    // The document has its text before any window shows it.
    doc.NewFromText(text);
    auto* frame = MakeFrame(doc);
    frame->View()->OnInitialUpdate();
    UpdateFrameTitles(doc);
    frame->resize(m_pMainFrame->MdiArea()->viewport()->size() * 3 / 4);
    frame->ActivateFrame(-1);
    return frame;
}

bool CQuilloryApp::DoSave(CQuilloryDoc& doc, bool saveAs) {
    QString path = FromPath(doc.GetPathName());
    if (saveAs || path.isEmpty()) {
        // An unnamed document proposes its title as a text file: NewTxt1.txt.
        const QString suggested =
            path.isEmpty() ? QString::fromStdString(doc.GetTitle()) + QStringLiteral(".txt") : path;
        path = s_saveFileNameHook ? s_saveFileNameHook(suggested)
                                  : AskFileName(QFileDialog::AcceptSave, suggested);
        if (path.isEmpty()) return false;
    }
    // Saving over a file another program changed since we read or wrote it: ask first.
    if (ToPath(path) == doc.GetPathName() && ChangedSince(doc.GetPathName(), doc.m_fileStamp) &&
        ui::ShowMessage(m_pMainFrame.get(), QString::fromUtf8(res::kMsgChangedOnDisk),
                        ui::MessageKind::Question) != ui::kIdOk)
        return false;
    FileResult r = doc.OnSaveDocument(ToPath(path));
    if (!r.ok()) {
        ui::ShowMessage(m_pMainFrame.get(), ui::WriteFailureText(r), ui::MessageKind::Exclamation);
        return false;
    }
    if (ToPath(path) != doc.GetPathName()) {
        doc.SetPathName(ToPath(QFileInfo(path).absoluteFilePath()), true);
        doc.SetTitle(QFileInfo(path).fileName().toStdString());
        UpdateFrameTitles(doc);
    }
    return true;
}

bool CQuilloryApp::SaveModified(CQuilloryDoc& doc) {
    if (!doc.IsModified()) return true;
    const QString name = doc.GetPathName().empty() ? QString::fromStdString(doc.GetTitle())
                                                   : FromPath(doc.GetPathName());
    switch (ui::ShowMessage(m_pMainFrame.get(), QString::fromUtf8(kAskToSave).arg(name),
                            ui::MessageKind::YesNoCancel)) {
        case ui::kIdYes:
            return DoSave(doc, false);
        case ui::kIdNo:
            return true;
        default:
            return false;
    }
}

bool CQuilloryApp::SaveAllModified() {
    for (const auto& e : m_docs)
        if (!SaveModified(*e->doc)) return false;
    return true;
}

void CQuilloryApp::CloseDocument(CQuilloryDoc& doc) {
    for (CQuilloryFrame* f : FramesOf(doc)) {
        doc.RemoveView(f->View());
        f->hide();
        DetachFrame(f);
        f->deleteLater();
    }
    ForgetDocument(doc);
}

void CQuilloryApp::DetachFrame(CQuilloryFrame* frame) {
    if (!m_pMainFrame) return;
    QMdiArea* area = m_pMainFrame->MdiArea();
    if (area->subWindowList().contains(frame)) area->removeSubWindow(frame);
}

void CQuilloryApp::ForgetDocument(const CQuilloryDoc& doc) {
    auto it = std::find_if(m_docs.begin(), m_docs.end(),
                           [&](const auto& e) { return e->doc.get() == &doc; });
    if (it != m_docs.end()) m_docs.erase(it);
    if (m_pMainFrame) m_pMainFrame->UpdateCommandUI();
}

void CQuilloryApp::CloseAllDocuments() {
    while (!m_docs.empty()) CloseDocument(*m_docs.front()->doc);
}

bool CQuilloryApp::CanCloseFrame(CQuilloryFrame* frame) {
    CQuilloryDoc& doc = frame->GetDocument();
    if (FramesOf(doc).size() > 1) return true;
    return SaveModified(doc);
}

void CQuilloryApp::OnFrameClosed(CQuilloryFrame* frame) {
    CQuilloryDoc& doc = frame->GetDocument();
    doc.RemoveView(frame->View());
    DetachFrame(frame);
    if (FramesOf(doc).empty())
        ForgetDocument(doc);
    else
        UpdateFrameTitles(doc);
}

// ---------------------------------------------------------------------------------------------
// Commands

QString CQuilloryApp::AskFileName(int mode, const QString& suggested) {
    const bool save = mode == QFileDialog::AcceptSave;
    QFileDialog dialog(m_pMainFrame.get(),
                       save ? QStringLiteral("名前を付けて保存") : QStringLiteral("開く"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({QString::fromUtf8(kTextFilter), QString::fromUtf8(kAllFilesFilter)});
    if (!suggested.isEmpty()) dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

std::string CQuilloryApp::SettingsKeyFilePath() const {
    const QString folder = QFileInfo(QString::fromStdString(m_store->FileName())).absolutePath();
    // The key dialog may save there before the settings are first written.
    QDir().mkpath(folder);
    return quillory::DefaultKeyFilePath(ToPath(folder));
}

void CQuilloryApp::OnFileOpen() {
    const QString path =
        s_openFileNameHook ? s_openFileNameHook() : AskFileName(QFileDialog::AcceptOpen, QString());
    if (!path.isEmpty()) OpenDocumentFile(path);
}

void CQuilloryApp::OnAppAbout() {
    CAboutDlg dlg(m_pMainFrame.get());
    dlg.exec();
}

CQuilloryFrame* CQuilloryApp::NewDocumentFromClipboard() {
    const ui::ClipboardText clip = ui::ReadClipboardText();
    CQuilloryFrame* frame = NewDocument(clip.bytes);
    if (frame && clip.replaced > 0)
        ui::ShowMessage(m_pMainFrame.get(), QString::fromUtf8(kPasteReplaced).arg(clip.replaced),
                        ui::MessageKind::Exclamation);
    return frame;
}

void CQuilloryApp::AddToRecentFiles(const std::string& path) {
    AddToRecentFileList(FromPath(path));
}

void CQuilloryApp::ShowWaitCursor(bool waiting) {
    if (waiting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void CQuilloryApp::RegisterCommands(ui::CommandRegistry& commands) {
    using ui::CommandContext;
    auto always = [](const CommandContext&) { return ui::CommandState{}; };
    // The document's commands act on the document of the window they came from.
    auto onDocument = [&commands, always](std::uint16_t id,
                                          std::function<void(CQuilloryDoc&)> run) {
        commands.Add(
            id,
            [run = std::move(run)](const CommandContext& c) {
                if (c.doc) run(*c.doc);
            },
            always);
    };
    onDocument(cmd::ID_FILE_CLOSE, [this](CQuilloryDoc& doc) {
        if (SaveModified(doc)) CloseDocument(doc);
    });
    onDocument(cmd::ID_FILE_SAVE, [this](CQuilloryDoc& doc) { DoSave(doc, false); });
    onDocument(cmd::ID_FILE_SAVE_AS, [this](CQuilloryDoc& doc) { DoSave(doc, true); });

    for (int i = 0; i < kMaxRecentFiles; ++i)
        commands.Add(
            static_cast<std::uint16_t>(cmd::ID_FILE_MRU_FILE1 + i),
            [this, i](const CommandContext&) {
                if (i < m_recentFiles.size()) OpenDocumentFile(m_recentFiles[i]);
            },
            [this, i](const CommandContext&) {
                ui::CommandState s;
                s.enabled = i < m_recentFiles.size();
                return s;
            });
    auto add = [&commands, always](std::uint16_t id, std::function<void()> run) {
        commands.Add(
            id, [run = std::move(run)](const CommandContext&) { run(); }, always);
    };
    add(cmd::ID_APP_ABOUT, [this] { OnAppAbout(); });
    add(cmd::ID_FILE_NEW, [this] { NewDocument(ui::ReadClipboardText().bytes); });
    add(cmd::ID_FILE_OPEN, [this] { OnFileOpen(); });
    add(cmd::ID_APP_EXIT, [this] {
        if (m_pMainFrame) m_pMainFrame->close();
    });
    for (std::uint16_t id :
         {cmd::ID_HELP_INDEX, cmd::ID_DEFAULT_HELP, cmd::ID_HELP, cmd::ID_HELP_USING})
        add(id, [this] {
            if (m_pMainFrame) m_pMainFrame->OnHelpContents();
        });
}

}  // namespace quillory
