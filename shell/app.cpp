/*
 * Takes the editor from its stored settings to its last save, and owns the documents in between.
 * Start creates or takes the settings store and then the main window; opening or creating a
 * document fills it first, enters it in docs_ and only then gives it a window, because window
 * titles and the views' shared hold look it up there. Windows are found by asking the MDI area, so
 * a window counts as a document's own only while the area lists it. Closing goes the other way:
 * detach the windows, drop the entry, activate the window used before. The recent-file list is
 * kept in memory and written back by Shutdown.
 */
#include "shell/app.h"

#include <QApplication>
#include <QComboBox>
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
#include "shell/file_dialog.h"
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
// NewDocumentOf appends a running number, giving NewTxt1, NewTxt2 and so on.
const char kUntitledBase[] = "NewTxt";
const char kTextFilter[] = "テキストファイル (*.txt)";
const char kAllFilesFilter[] = "すべてのファイル (*)";

#ifndef QUILLORY_VERSION
// A build that defines no version shows 0 in the about box.
#define QUILLORY_VERSION "0"
#endif
const char kVersion[] = QUILLORY_VERSION;

// Documents hold paths as the file system's bytes, Qt holds them as QString. Use this and FromPath
// for each crossing: DoSave decides whether a file is the document's own by comparing the byte
// forms.
std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// What the lines' encoding in `form` cannot hold (it comes out as 〓 or U+FFFD).
std::size_t UnholdableIn(const Document& doc, const codes::OutputForm& form) {
    // The encoder works with the document's own code table, as its lines may use codes that mean
    // something only there. The encoded bytes are thrown away line by line; only the number of
    // failures is kept.
    codes::SjisEncoder encoder(form, &doc.Codes());
    std::size_t count = 0;
    std::string out;
    for (std::size_t i = 0; i < doc.GetLineCount(); ++i) {
        out.clear();
        codes::Unconvertible u;
        encoder.Write(doc.GetLine(i), out, &u);
        count += u.count;
    }
    return count;
}

// The head of a file, as much as the guess looks at.
QByteArray FileHead(const std::string& path) {
    QFile f(FromPath(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Reads at most 65536 bytes. A file that cannot be opened gives an empty array instead, in
    // which StartsWithMark finds no mark.
    return f.read(qint64{64} << 10);
}

// Tells whether the head begins with the byte order mark of this one encoding. A head of FF FE 41
// 00 gives true for Utf16Le but false for Utf8 and Utf16Be. Encodings not listed here, and an
// empty head, give false.
bool StartsWithMark(const QByteArray& head, codes::Encoding e) {
    switch (e) {
        case codes::Encoding::Utf8:
            return head.startsWith("\xEF\xBB\xBF");
        case codes::Encoding::Utf16Le:
            return head.startsWith("\xFF\xFE");
        case codes::Encoding::Utf16Be:
            return head.startsWith("\xFE\xFF");
        default:
            return false;
    }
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
    // The dialog must have its final size by now. With a client area 800 wide starting at 100 and
    // a dialog 300 wide, the left edge comes to 100 + (800 - 300) / 2 = 350. A dialog larger than
    // its parent sticks out equally on both sides.
    const QSize own = dialog->size();
    dialog->move(client.left() + (client.width() - own.width()) / 2,
                 client.top() + (client.height() - own.height()) / 2);
}

// Proportional faces with both Latin and Japanese letters, the first installed taking all.
// Named, not looked up in the font list, which gives localized names under a Japanese locale.
const QStringList kAboutFaces = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                                 QStringLiteral("IPAexGothic"), QStringLiteral("IPAGothic")};

class AboutDialog : public QDialog {
  public:
    explicit AboutDialog(QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("QUILLORY のバージョン情報"));
        auto* icon = new QLabel(this);
        icon->setPixmap(QPixmap(QStringLiteral(":/icons/quillory.png")).scaled(48, 48));
        auto* text = new QLabel(QStringLiteral("Quillory バージョン %1\n\n"
                                               "日本語テキストの整形とシフトJISへの変換\n"
                                               "Copyright (C) Tallowmere")
                                    .arg(QLatin1String(kVersion)),
                                this);
        // One face for all of it: a Latin face would leave the Japanese and the digits between
        // them to a fallback, so the version line would come out in two faces.
        QFont f = text->font();
        f.setFamilies(kAboutFaces);
        text->setFont(f);
        text->setObjectName(QStringLiteral("aboutText"));
        auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
        auto* row = new QHBoxLayout;
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(row);
        layout->addWidget(ok);
        // The layout has to settle the size before centring, which reads size(); a dialog not yet
        // shown has not been laid out.
        adjustSize();
        CenterOverParent(this);
    }
};

}  // namespace

// A null store is accepted here and replaced by the user's own file in Start, so constructing the
// object without one opens no settings file.
Application::Application(std::unique_ptr<IniSettings> store) : store_(std::move(store)) {}

// Covers an owner that did not call Shutdown itself. It runs in the destructor's body, while the
// store and the recent-file list are still there to be written.
Application::~Application() {
    if (!exited_) Shutdown();
}

// Needs a store: either one was handed to the constructor or Start has run.
SettingsStore& Application::Profile() {
    return *store_;
}

bool Application::Start(const QStringList& args) {
    // 1. The settings store.
    if (!store_) store_ = std::make_unique<IniSettings>();
    // 2. (The three-dimensional look is the platform's own.) 3. The dialog colours, and Qt's
    // own dialogs in Japanese.
    ApplyDialogColors();
    InstallQtTranslations();
    // 4. How document windows open.
    DocumentWindow::g_showCmd = store_->ReadInt("Settings", "ShowCmd", DocumentWindow::g_showCmd);
    // 5. The recent-file list and the preview setting.
    LoadRecentFileList();
    // Zero stands for an absent entry too, which is why Shutdown writes the value only when it is
    // not zero.
    previewPages_ = store_->ReadInt("Settings", "PreviewPages", 0);
    // 6. The key bindings.
    // A missing file: no message. The default file lives with the settings.
    LoadKeyBindingsAtStartup(keycust_, commandNames_, *store_, SettingsKeyFilePath());
    // Runs after the bindings are loaded but before the main window is made, so MainFrame() is
    // still null inside the hook.
    if (g_loadKeyBindingsHook) g_loadKeyBindingsHook(*this);
    // 7. The document template: this object makes documents and their windows.
    // 8.-10. The main window at its stored placement.
    mainFrame_ = std::make_unique<MainWindow>(*this);
    // File drops, and the command line below, come after the window is made because CreateFrame
    // gives no window without it.
    AcceptFileDrops(mainFrame_.get(), [this](const QString& path) { OpenDocumentFile(path); });
    // The lock panes follow the keyboard also while another program has it.
    MainWindow* main = mainFrame_.get();
    WatchLockKeys(main, [main] { main->RefreshIndicators(); });
    mainFrame_->InitialShowWindow(1);
    mainFrame_->repaint();
    // 11. The documents named on the command line, each word a path.
    for (const QString& path : DocumentPaths(args)) OpenDocumentFile(path);
    mainFrame_->update();
    // A document that fails to open does not fail the start: OpenDocumentFile shows the message
    // itself and its null result is ignored here.
    return true;
}

int Application::Shutdown() {
    if (exited_) return 0;
    // Set before the work, so that a second call, such as the destructor's, writes nothing again.
    exited_ = true;
    // There is no store when Start was not called and none was handed in; then there is nothing to
    // write to.
    if (store_) {
        SaveRecentFileList();
        if (previewPages_ != 0) store_->WriteInt("Settings", "PreviewPages", previewPages_);
        if (g_exitKeyBindingsHook) g_exitKeyBindingsHook(*this);
    }
    return 0;
}

void Application::ApplyDialogColors() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Style sheets belong to a QApplication; with a plain core application, or none, the step is
    // skipped.
    if (!app) return;
    // Adds to the sheet already set rather than replacing it, so rules set earlier stay in force.
    // Each call appends the rules once more.
    QString sheet = app->styleSheet();
    sheet += QStringLiteral(
        "QDialog, QMessageBox { background-color: #c0c0c0; }"
        "QDialog QLabel, QMessageBox QLabel, QDialog QCheckBox, QDialog QRadioButton,"
        "QDialog QGroupBox { color: black; }");
    app->setStyleSheet(sheet);
}

// ---------------------------------------------------------------------------------------------
// Recent files

void Application::LoadRecentFileList() {
    recentFiles_.clear();
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        const std::string p =
            store_->ReadString("Recent File List", "File" + std::to_string(i), "");
        // Empty slots are skipped and the list closes up: File1 = a, File2 empty, File3 = b loads
        // as a, b, and the next save puts b in File2.
        if (!p.empty()) recentFiles_ << QString::fromStdString(p);
    }
}

// Goes through all four slots, not just the filled ones. Slots past the end of the list are passed
// nullopt in place of a path; stopping at the list's size would leave an old path in a slot the
// shorter list no longer fills.
void Application::SaveRecentFileList() {
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        const std::string key = "File" + std::to_string(i);
        if (i <= recentFiles_.size())
            store_->WriteString("Recent File List", key, recentFiles_[i - 1].toStdString());
        else
            store_->WriteString("Recent File List", key, std::nullopt);
    }
}

// Puts the path first and keeps at most four. With a, b, c, d in the list, adding c gives c, a, b,
// d and adding e gives e, a, b, c.
void Application::AddToRecentFileList(const QString& path) {
    // The absolute form lets removeAll find a file that was named relatively this time.
    // OpenDocumentFile removes entries by the same form, so the two must stay alike.
    const QString full = QFileInfo(path).absoluteFilePath();
    recentFiles_.removeAll(full);
    recentFiles_.prepend(full);
    while (recentFiles_.size() > kMaxRecentFiles) recentFiles_.removeLast();
    if (mainFrame_) mainFrame_->RefreshRecentFiles();
}

// With the limit 30, the 32 characters of /home/user/docs/notes/readme.txt become
// /.../docs/notes/readme.txt. Adding "notes/" makes 21 and "docs/" makes 26, but "user/" would
// make 31, so the loop stops there.
QString Application::AbbreviatePath(const QString& path, int maxLength) {
    if (path.size() <= maxLength) return path;
    // Keep the root and as many trailing folders as fit, with "..." for the rest.
    const QStringList parts = path.split(QLatin1Char('/'));
    const QString file = parts.last();
    // The 5 is the length of "/.../". A name of 25 characters still gets that prefix at the limit
    // 30, one of 26 is returned alone. The name is not cut, so the result may be longer than
    // maxLength when the name itself is.
    if (file.size() + 5 > maxLength) return file;
    const QString root = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    QString tail = file;
    // Walks from the innermost folder outwards and stops before part 0, which is the empty text
    // ahead of a leading slash or the first folder of a relative path. Such a first folder is left
    // to the dots.
    for (qsizetype i = parts.size() - 2; i >= 1; --i) {
        const QString candidate = parts[i] + QLatin1Char('/') + tail;
        if (root.size() + 4 + candidate.size() > maxLength) break;
        tail = candidate;
    }
    return root + QStringLiteral(".../") + tail;
}

// ---------------------------------------------------------------------------------------------
// Documents and their windows

Application::DocEntry* Application::Find(const Document& doc) const {
    // Compares addresses, so two documents on equal text are still told apart. Entries are held by
    // pointer, so the result stays valid when docs_ grows, until that document is forgotten.
    for (const auto& e : docs_)
        if (e->doc.get() == &doc) return e.get();
    return nullptr;
}

// In the order the documents were opened. The pointers own nothing and are good only until the
// document is closed.
std::vector<Document*> Application::Documents() const {
    std::vector<Document*> docs;
    for (const auto& e : docs_) docs.push_back(e->doc.get());
    return docs;
}

// The title is read only after the address was found among the open documents; for others the
// result is empty.
QString Application::DocTitle(const Document& doc) const {
    return Find(doc) ? QString::fromStdString(doc.GetTitle()) : QString();
}

std::vector<DocumentWindow*> Application::FramesOf(const Document& doc) const {
    std::vector<DocumentWindow*> frames;
    if (!mainFrame_) return frames;
    // Qt lists the windows in creation order by default, which the numbers in UpdateFrameTitles
    // and the choice of the first window in OpenDocumentFile rest on. The cast passes over windows
    // of other kinds.
    for (QMdiSubWindow* w : mainFrame_->MdiArea()->subWindowList())
        if (auto* f = qobject_cast<DocumentWindow*>(w); f && &f->GetDocument() == &doc)
            frames.push_back(f);
    return frames;
}

void Application::UpdateFrameTitles(const Document& doc) {
    if (!Find(doc)) return;
    // All of the document's windows are named anew, as a second window changes the first one's
    // title too: NewTxt1 becomes NewTxt1:1 beside NewTxt1:2, and goes back to NewTxt1 when one of
    // them closes.
    std::vector<DocumentWindow*> frames = FramesOf(doc);
    // Windows on one document are told apart by ":1", ":2", ... in creation order.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        QString title = QString::fromStdString(doc.GetTitle());
        if (frames.size() > 1) title += QStringLiteral(":%1").arg(i + 1);
        // Qt shows "[*]" as "*" while the document has unsaved changes.
        frames[i]->setWindowTitle(title + QStringLiteral("[*]"));
    }
    if (mainFrame_) mainFrame_->RefreshTitle();
}

// Uses the main window without checking for it, so callers check first. The new window is neither
// titled, sized nor activated here.
DocumentWindow* Application::MakeFrame(Document& doc) {
    auto* frame = new DocumentWindow(doc, this);
    frame->setWindowIcon(QIcon(QStringLiteral(":/icons/quillory.png")));
    // The view shares ownership, so a closed window still waiting to be deleted keeps its lines
    // after the document has left docs_. This works only if the document was entered there before
    // its window is made.
    if (DocEntry* e = Find(doc)) frame->View()->KeepAlive(e->doc);
    mainFrame_->AddFrame(frame);
    return frame;
}

DocumentWindow* Application::CreateFrame(Document& doc) {
    if (!mainFrame_) return nullptr;
    auto* frame = MakeFrame(doc);
    // After MakeFrame, since FramesOf sees the new window only once it is in the MDI area.
    UpdateFrameTitles(doc);
    // Three quarters of the visible area each way: 1200 by 800 gives a window of 900 by 600.
    frame->resize(mainFrame_->MdiArea()->viewport()->size() * 3 / 4);
    frame->ActivateFrame(-1);
    return frame;
}

// Returns the window showing the file, or null when it could not be read or the user declined. The
// path may be an element of recentFiles_ itself, which the steps below can change; after the read
// they go by the file info taken from it at the start.
DocumentWindow* Application::OpenDocumentFile(const QString& path) {
    const QFileInfo info(path);
    // An open document is shown again rather than read twice.
    for (const auto& e : docs_) {
        // Comparing file infos rather than strings recognizes one file under different spellings
        // of its path. Unnamed documents have no path and are passed over.
        if (!e->doc->GetPathName().empty() && QFileInfo(FromPath(e->doc->GetPathName())) == info) {
            std::vector<DocumentWindow*> frames = FramesOf(*e->doc);
            if (!frames.empty()) {
                frames.front()->ActivateFrame(-1);
                return frames.front();
            }
        }
    }
    // The entry stays local until the text is read and accepted. Each early return below frees the
    // document with it, so docs_ does not get one that failed to load.
    auto entry = std::make_unique<DocEntry>();
    entry->doc = std::make_shared<Document>(*store_);
    // Set ahead of reading, so that the document can reach ShowWaitCursor and AddToRecentFiles
    // while it works.
    entry->doc->SetHost(this);
    const std::string full =
        ToPath(info.exists() ? info.absoluteFilePath() : path);  // a missing name stays as given
    // UTF-8, UTF-16 and EUC-JP open decoded and are saved back as they came; "System"/
    // "OpenEncoding" 1 (開くときの文字コード: シフトJIS) reads every file as bytes.
    const bool asBytes = store_->ReadInt("System", "OpenEncoding", 0) == 1;
    codes::UnconvertibleInText report;
    FileResult r = asBytes ? entry->doc->Open(full) : entry->doc->OpenGuessed(full, &report);
    if (!r.ok()) {
        ui::ShowMessage(mainFrame_.get(), ui::ReadFailureText(r), ui::MessageKind::Exclamation);
        // A recent file that has since been deleted or become unreadable leaves the menu once it
        // is picked.
        recentFiles_.removeAll(info.absoluteFilePath());
        if (mainFrame_) mainFrame_->RefreshRecentFiles();
        return nullptr;
    }
    // Worked out here but shown only after the window is up. Text kept as Shift-JIS reports
    // dropped bytes; text decoded from another encoding reports characters it could not convert.
    QString warning = entry->doc->SaveForm().encoding == codes::Encoding::ShiftJis
                          ? ui::DroppedBytesText(r.dropped)
                      : report.count ? ui::UnconvertibleText(report)
                                     : QString();
    const codes::Encoding guessed = entry->doc->Guess().encoding;
    if (asBytes && (guessed == codes::Encoding::Utf16Le || guessed == codes::Encoding::Utf16Be)) {
        // The load rules would cut a UTF-16 text at every NUL: it opens converted, or not at all.
        if (ui::ShowMessage(mainFrame_.get(), QString::fromUtf8(res::kMsgOpenUtf16),
                            ui::MessageKind::YesNo) != ui::kIdYes) {
            // Not opened: not a recent file either.
            recentFiles_.removeAll(info.absoluteFilePath());
            if (mainFrame_) mainFrame_->RefreshRecentFiles();
            return nullptr;
        }
        // Reads the file a second time, into the same document, replacing the text loaded as
        // bytes. The result and the warning of the first reading no longer apply, so both are set
        // anew.
        r = entry->doc->OpenConverted(full, guessed, &report);
        if (!r.ok()) {
            ui::ShowMessage(mainFrame_.get(), ui::ReadFailureText(r), ui::MessageKind::Exclamation);
            return nullptr;
        }
        warning = report.count ? ui::UnconvertibleText(report) : QString();
    }
    entry->doc->SetTitle(info.fileName().toStdString());
    // Taken before the entry is moved away. The document itself lives on the heap and does not
    // move with the entry.
    Document& doc = *entry->doc;
    docs_.push_back(std::move(entry));
    DocumentWindow* frame = CreateFrame(doc);
    if (!warning.isEmpty())
        ui::ShowMessage(mainFrame_.get(), warning, ui::MessageKind::Exclamation);
    return frame;
}

// The text is only viewed, not copied, by the function passed on; that suffices because it is run
// before this call returns.
DocumentWindow* Application::NewDocument(std::string_view text) {
    return NewDocumentOf([text](Document& doc) {
        doc.NewFromText(text);
        return true;
    });
}

DocumentWindow* Application::NewDocumentOf(const std::function<bool(Document&)>& fill) {
    if (!mainFrame_) return nullptr;
    auto entry = std::make_unique<DocEntry>();
    entry->doc = std::make_shared<Document>(*store_);
    entry->doc->SetHost(this);
    // The document has its text before any window shows it.
    if (!fill(*entry->doc)) return nullptr;
    // The number goes up only after the text was filled in, so a paste that fails uses none up. It
    // does not go back when documents close: after NewTxt1 is closed the next one is NewTxt2.
    entry->doc->SetTitle(QStringLiteral("%1%2")
                             .arg(QLatin1String(kUntitledBase))
                             .arg(++untitledCount_)
                             .toStdString());
    Document& doc = *entry->doc;
    docs_.push_back(std::move(entry));
    auto* frame = MakeFrame(doc);
    frame->View()->OnInitialUpdate();
    UpdateFrameTitles(doc);
    frame->resize(mainFrame_->MdiArea()->viewport()->size() * 3 / 4);
    frame->ActivateFrame(-1);
    return frame;
}

// Settles the name first, then asks about a changed file and about lost characters, and writes
// last. Each refusal returns false before anything is written, so callers can take false as "do
// not go on". It also means false when writing fails.
bool Application::DoSave(Document& doc, bool saveAs) {
    QString path = FromPath(doc.GetPathName());
    // Starts as the document's own form and changes only if the dialog returns another choice. A
    // name from the hook leaves it as it is.
    codes::OutputForm form = doc.SaveForm();
    if (saveAs || path.isEmpty()) {
        // An unnamed document proposes its title as a text file: NewTxt1.txt.
        const QString suggested =
            path.isEmpty() ? QString::fromStdString(doc.GetTitle()) + QStringLiteral(".txt") : path;
        path = g_saveFileNameHook ? g_saveFileNameHook(suggested)
                                  : AskFileName(QFileDialog::AcceptSave, suggested, &form);
        if (path.isEmpty()) return false;
    }
    // Saving over a file another program changed since we read or wrote it: ask first.
    if (ToPath(path) == doc.GetPathName() && ChangedSince(doc.GetPathName(), doc.Stamp()) &&
        ui::ShowMessage(mainFrame_.get(), QString::fromUtf8(res::kMsgChangedOnDisk),
                        ui::MessageKind::Question) != ui::kIdOk)
        return false;
    // Shift-JIS cannot hold every table code: the user decides whether they become 〓.
    if (form.encoding == codes::Encoding::ShiftJis)
        if (const std::size_t lost = doc.LostAsShiftJis();
            lost != 0 &&
            ui::ShowMessage(
                mainFrame_.get(),
                QString::fromUtf8(res::kMsgSaveLosesTableCodes).arg(static_cast<qulonglong>(lost)),
                ui::MessageKind::YesNo) != ui::kIdYes)
            return false;
    // Another encoding than the file's: from now on the file is in it, and what it cannot hold
    // is the user's to accept (the file's own encoding gives back what was read).
    const bool sameForm =
        form.encoding == doc.SaveForm().encoding && form.bom == doc.SaveForm().bom;
    // Shift-JIS was counted above, so it is left out here. A form that differs only in its byte
    // order mark also counts as another form and passes through this check.
    if (!sameForm && form.encoding != codes::Encoding::ShiftJis)
        if (const std::size_t lost = UnholdableIn(doc, form);
            lost != 0 &&
            ui::ShowMessage(mainFrame_.get(),
                            QString::fromUtf8(res::kMsgSaveLosesIn)
                                .arg(QString::fromUtf8(EncodingChoices()[ChoiceOf(form)].name))
                                .arg(static_cast<qulonglong>(lost)),
                            ui::MessageKind::YesNo) != ui::kIdYes)
            return false;
    // The same form goes through the plain save, even under a new name; only a changed encoding or
    // mark needs SaveIn.
    FileResult r = sameForm ? doc.Save(ToPath(path)) : doc.SaveIn(ToPath(path), form);
    if (!r.ok()) {
        ui::ShowMessage(mainFrame_.get(), ui::WriteFailureText(r), ui::MessageKind::Exclamation);
        return false;
    }
    // The name changes only after a successful write, so a failed save under another name leaves
    // the document with its old path and title. The title change has to be carried to all its
    // windows.
    if (ToPath(path) != doc.GetPathName()) {
        doc.SetPathName(ToPath(QFileInfo(path).absoluteFilePath()), true);
        doc.SetTitle(QFileInfo(path).fileName().toStdString());
        UpdateFrameTitles(doc);
    }
    return true;
}

void Application::ReopenInEncoding(Document& doc) {
    if (doc.GetPathName().empty()) {
        ui::ShowMessage(mainFrame_.get(), QString::fromUtf8(res::kMsgReopenUnnamed),
                        ui::MessageKind::Exclamation);
        return;
    }
    // What the guess says of the file now, for a user whose file opened wrong.
    const QByteArray head = FileHead(doc.GetPathName());
    // A file that cannot be read says so once the pick is made.
    const codes::EncodingGuess guess =
        codes::GuessEncoding(std::string_view(head.constData(), std::size_t(head.size())));
    // An index into EncodingChoices(), where Shift-JIS is 0. For other encodings the mark is part
    // of the lookup.
    const int current = doc.FileEncoding() == codes::Encoding::ShiftJis
                            ? 0
                            : ChoiceOf(codes::OutputForm(doc.FileEncoding(), doc.SaveForm().bom));
    const std::optional<int> picked =
        g_reopenEncodingHook ? g_reopenEncodingHook(current, ChoiceOfGuess(guess))
                             : AskReopenEncoding(mainFrame_.get(), current, ChoiceOfGuess(guess));
    // No value means the dialog was cancelled. The question about unsaved changes comes after
    // this, so a user who cancels the pick is not asked it.
    if (!picked) return;
    if (doc.IsModified() &&
        ui::ShowMessage(
            mainFrame_.get(),
            QString::fromUtf8(res::kMsgReopenDiscards).arg(QString::fromStdString(doc.GetTitle())),
            ui::MessageKind::YesNo) != ui::kIdYes)
        return;
    // The mark is then set from the file's first bytes: if they are FF FE and the pick is UTF-16
    // little endian it is on, but a pick of UTF-8 turns it off, as those bytes are not its mark.
    codes::OutputForm form = FormOfChoice(*picked, codes::OutputForm(), *store_);
    // The file's own mark is kept whatever the choice says of one.
    form.bom = StartsWithMark(head, form.encoding);
    codes::UnconvertibleInText report;
    // Reads into the existing document, so its windows stay and only need updating. When it fails,
    // the views are not told to update.
    const FileResult r = doc.OpenIn(doc.GetPathName(), form, &report);
    if (!r.ok()) {
        ui::ShowMessage(mainFrame_.get(), ui::ReadFailureText(r), ui::MessageKind::Exclamation);
        return;
    }
    doc.UpdateAllViews();  // the views, and the pane and marks through them
    const QString warning =
        form.encoding == codes::Encoding::ShiftJis ? ui::DroppedBytesText(r.dropped)
        : report.count ? ui::UnconvertibleText(Outcome::NotConverted(report).unconvertible)
                       : QString();
    if (!warning.isEmpty())
        ui::ShowMessage(mainFrame_.get(), warning, ui::MessageKind::Exclamation);
}

// True means the caller may go on and close: nothing was changed, the save succeeded, or the user
// chose not to save.
bool Application::SaveModified(Document& doc) {
    if (!doc.IsModified()) return true;
    const QString name = doc.GetPathName().empty() ? QString::fromStdString(doc.GetTitle())
                                                   : FromPath(doc.GetPathName());
    switch (ui::ShowMessage(mainFrame_.get(), QString::fromUtf8(kAskToSave).arg(name),
                            ui::MessageKind::YesNoCancel)) {
        case ui::kIdYes:
            // A cancelled name dialog or a failed write comes back as false, so the document stays
            // open just as if the user had cancelled here.
            return DoSave(doc, false);
        case ui::kIdNo:
            return true;
        default:
            return false;
    }
}

bool Application::SaveAllModified() {
    // Stops at the first false. Documents saved before that stay saved, and none is closed here.
    for (const auto& e : docs_)
        if (!SaveModified(*e->doc)) return false;
    return true;
}

// Closes all windows of the document without asking about changes; the close command calls
// SaveModified first.
void Application::CloseDocument(Document& doc) {
    const std::vector<DocumentWindow*> frames = FramesOf(doc);
    // Chosen while the windows are still in the MDI area, leaving out all that are about to go.
    QMdiSubWindow* next = mainFrame_ ? mainFrame_->MostRecentFrameExcept(frames) : nullptr;
    for (DocumentWindow* f : frames) {
        doc.RemoveView(f->View());
        f->hide();
        DetachFrame(f);
        // Deletion waits for the event loop, because the command that closes the window may still
        // be running inside it.
        f->deleteLater();
    }
    // Drops the list's share of the document. Nothing after this line uses it: it lasts only as
    // long as some view still holds it.
    ForgetDocument(doc);
    ActivateAfterClose(next);
}

void Application::ActivateAfterClose(QMdiSubWindow* next) {
    // With no window to go back to, whatever the MDI area has made active stays so.
    if (!mainFrame_ || !next) return;
    mainFrame_->MdiArea()->setActiveSubWindow(next);
    if (auto* f = qobject_cast<DocumentWindow*>(next)) f->View()->setFocus();
}

void Application::DetachFrame(DocumentWindow* frame) {
    if (!mainFrame_) return;
    QMdiArea* area = mainFrame_->MdiArea();
    // Once removed, the window has no parent in the area and FramesOf no longer lists it. The
    // check makes a second call for the same window do nothing.
    if (area->subWindowList().contains(frame)) area->removeSubWindow(frame);
}

void Application::ForgetDocument(const Document& doc) {
    auto it = std::find_if(docs_.begin(), docs_.end(),
                           [&](const auto& e) { return e->doc.get() == &doc; });
    // A document not in the list is ignored. If no view shares it, erasing the entry destroys it.
    if (it != docs_.end()) docs_.erase(it);
    if (mainFrame_) mainFrame_->UpdateCommandUI();
}

// Ends because each CloseDocument removes the front entry. Unsaved changes are lost here, so
// SaveAllModified has to come first if they matter.
void Application::CloseAllDocuments() {
    while (!docs_.empty()) CloseDocument(*docs_.front()->doc);
}

bool Application::CanCloseFrame(DocumentWindow* frame) {
    Document& doc = frame->GetDocument();
    // While another window still shows the document, closing this one loses nothing and no
    // question is asked.
    if (FramesOf(doc).size() > 1) return true;
    return SaveModified(doc);
}

void Application::OnFrameClosed(DocumentWindow* frame) {
    Document& doc = frame->GetDocument();
    // Only closing the active window calls for another to be activated; otherwise the active one
    // keeps its place. It is looked up before the window is detached.
    QMdiSubWindow* next = mainFrame_ && frame == mainFrame_->ActiveFrame()
                              ? mainFrame_->MostRecentFrameExcept({frame})
                              : nullptr;
    doc.RemoveView(frame->View());
    DetachFrame(frame);
    // The closed window is already detached and not counted. With none left the document is
    // dropped; with some left they are renumbered, and a single one loses its number.
    if (FramesOf(doc).empty())
        ForgetDocument(doc);
    else
        UpdateFrameTitles(doc);
    ActivateAfterClose(next);
}

// ---------------------------------------------------------------------------------------------
// Commands

QString Application::AskFileName(int mode, const QString& suggested, codes::OutputForm* form) {
    const bool save = mode == QFileDialog::AcceptSave;
    QFileDialog dialog(mainFrame_.get(),
                       save ? QStringLiteral("名前を付けて保存") : QStringLiteral("開く"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({QString::fromUtf8(kTextFilter), QString::fromUtf8(kAllFilesFilter)});
    FitFileDialogColumns(dialog);
    QComboBox* encoding = form ? AddEncodingChoice(dialog, *form) : nullptr;
    if (!suggested.isEmpty()) dialog.selectFile(suggested);
    // On cancel the form is left untouched as well, so the caller sees no half-made choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    if (encoding) *form = FormOfChoice(encoding->currentIndex(), *form, *store_);
    return dialog.selectedFiles().constFirst();
}

// The folder of the settings file in use, so a store at another path, as in tests, takes its key
// file along.
std::string Application::SettingsKeyFilePath() const {
    const QString folder = QFileInfo(QString::fromStdString(store_->FileName())).absolutePath();
    // The key dialog may save there before the settings are first written.
    QDir().mkpath(folder);
    return quillory::DefaultKeyFilePath(ToPath(folder));
}

void Application::OnFileOpen() {
    const QString path =
        g_openFileNameHook ? g_openFileNameHook() : AskFileName(QFileDialog::AcceptOpen, QString());
    if (!path.isEmpty()) OpenDocumentFile(path);
}

void Application::OnAppAbout() {
    AboutDialog dlg(mainFrame_.get());
    dlg.exec();
}

DocumentWindow* Application::NewDocumentFromClipboard() {
    return NewDocumentOf([this](Document& doc) {
        // Through the new document's own table, so an emoji pasted is an emoji in it.
        ui::ClipboardText clip = ui::ReadClipboardText(doc.Codes());
        // When the document's table has no room for the pasted characters, the user is told and
        // false is returned. NewDocumentOf then frees the document and gives no window.
        if (clip.full) {
            ui::ShowMessage(mainFrame_.get(), QString::fromUtf8(res::kMsgPasteTableFull),
                            ui::MessageKind::Exclamation);
            return false;
        }
        doc.NewFromText(clip.bytes);
        return true;
    });
}

void Application::AddToRecentFiles(const std::string& path) {
    AddToRecentFileList(FromPath(path));
}

// Qt stacks override cursors, so each call with true needs one with false after it, or the wait
// cursor stays.
void Application::ShowWaitCursor(bool waiting) {
    if (waiting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// The handlers added here keep a pointer to this object, so it must outlive any use of the
// registry's commands. The two helper functions hold the registry by reference and serve only
// within this call.
void Application::RegisterCommands(ui::CommandRegistry& commands) {
    using ui::CommandContext;
    // Key customization, printing and the external editor supply their commands here.
    RegisterKeyCustomizeCommand(commands, keycust_, commandNames_);
    RegisterPrintCommands(commands);
    RegisterEditorCommands(commands, *store_);
    auto always = [](const CommandContext&) { return ui::CommandState{}; };
    // The document's commands act on the document of the window they came from.
    auto onDocument = [&commands, always](std::uint16_t id, std::function<void(Document&)> run) {
        commands.Add(
            id,
            [run = std::move(run)](const CommandContext& c) {
                // A command given where no document is active does nothing.
                if (c.doc) run(*c.doc);
            },
            always);
    };
    onDocument(cmd::ID_FILE_CLOSE, [this](Document& doc) {
        // The document may be gone after CloseDocument, so nothing may use it after that call.
        if (SaveModified(doc)) CloseDocument(doc);
    });
    onDocument(cmd::ID_FILE_SAVE, [this](Document& doc) { DoSave(doc, false); });
    onDocument(cmd::ID_FILE_SAVE_AS, [this](Document& doc) { DoSave(doc, true); });
    // A document never saved has no file to read again.
    commands.Add(
        cmd::ID_FILE_REOPEN_ENCODING,
        [this](const CommandContext& c) {
            if (c.doc) ReopenInEncoding(*c.doc);
        },
        [](const CommandContext& c) {
            ui::CommandState s;
            s.enabled = c.doc && !c.doc->GetPathName().empty();
            return s;
        });

    // Registered once for all four slots. Both functions look at the list when they are called, so
    // a changed list needs no new registration: with two files in it, the commands for 0 and 1 are
    // enabled and those for 2 and 3 are not.
    for (int i = 0; i < kMaxRecentFiles; ++i)
        commands.Add(
            static_cast<std::uint16_t>(cmd::ID_FILE_MRU_FILE1 + i),
            [this, i](const CommandContext&) {
                if (i < recentFiles_.size()) OpenDocumentFile(recentFiles_[i]);
            },
            [this, i](const CommandContext&) {
                ui::CommandState s;
                s.enabled = i < recentFiles_.size();
                return s;
            });
    auto add = [&commands, always](std::uint16_t id, std::function<void()> run) {
        commands.Add(
            id, [run = std::move(run)](const CommandContext&) { run(); }, always);
    };
    add(cmd::ID_APP_ABOUT, [this] { OnAppAbout(); });
    // New takes its text from the clipboard instead of starting empty.
    add(cmd::ID_FILE_NEW, [this] { NewDocumentFromClipboard(); });
    add(cmd::ID_FILE_OPEN, [this] { OnFileOpen(); });
    // Closes the main window rather than quitting the application outright, so exit goes the same
    // way as closing that window by hand.
    add(cmd::ID_APP_EXIT, [this] {
        if (mainFrame_) mainFrame_->close();
    });
    for (std::uint16_t id :
         {cmd::ID_HELP_INDEX, cmd::ID_DEFAULT_HELP, cmd::ID_HELP, cmd::ID_HELP_USING})
        add(id, [this] {
            if (mainFrame_) mainFrame_->OnHelpContents();
        });
}

}  // namespace quillory
