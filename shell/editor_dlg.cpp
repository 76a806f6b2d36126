/*
 * Lets the user type or browse for a program and hands the text back as a string. The value lives
 * twice, in editor_ and in the line edit: the caller sets editor_ before showing the dialog, the
 * first show copies it into the control, and accept copies the control back. The caller should
 * read Editor() only after acceptance, since browsing changes editor_ even if the dialog is then
 * cancelled.
 */
#include "shell/editor_dlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSortFilterProxyModel>

#include "ui/dialogs_base.h"

namespace quillory {

namespace {

// Dialog units of the 10-point system font.
constexpr int kDu = 2;
// Scales position and size alike: Du(175, 4, 50, 14) is the pixel rectangle 350, 8, 100, 28.
QRect Du(int x, int y, int w, int h) {
    return QRect(x * kDu, y * kDu, w * kDu, h * kDu);
}

constexpr char kTitle[] = "エディタの設定";
// Both patterns are "*", so the name filters hide nothing themselves; the chosen text merely tells
// ProgramFilter which mode to use.
constexpr char kFilterPrograms[] = "実行ﾌｧｲﾙ (*)";
constexpr char kFilterAll[] = "全てのﾌｧｲﾙ (*)";

// Under the programs filter only folders and files the user may run. (The file dialog's own
// executable filter lists nothing: its model knows no permissions when it filters.)
class ProgramFilter : public QSortFilterProxyModel {
  public:
    explicit ProgramFilter(QObject* parent) : QSortFilterProxyModel(parent) {}
    void SetProgramsOnly(bool only) {
        if (only == programsOnly_) return;
        programsOnly_ = only;
        // Makes the proxy test its rows again; without it the list would keep showing the result
        // of the previous mode.
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (!programsOnly_) return true;
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files) return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        // Folders must pass, or the user could not walk down to a program inside one.
        return info.isDir() || (info.isFile() && info.isExecutable());
    }

  private:
    // Starts true to match the first name filter, which is selected without the user choosing it.
    bool programsOnly_ = true;
};

QPushButton* AddButton(QDialog* dlg, int id, const char* text, const QRect& r) {
    auto* button = new QPushButton(QString::fromUtf8(text), dlg);
    button->setObjectName(QString::number(id));
    button->setGeometry(r);
    return button;
}

}  // namespace

EditorDialog::EditorDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    setWindowTitle(QString::fromUtf8(kTitle));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui::ApplyDialogColours(this);
    setFixedSize(232 * kDu, 43 * kDu);

    auto* prompt = new QLabel(QString::fromUtf8("使用するエディタを設定してください"), this);
    prompt->setGeometry(Du(7, 5, 160, 9));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QString::number(IDC_EDITOR));
    edit_->setGeometry(Du(7, 18, 160, 12));

    QPushButton* ok = AddButton(this, 1, "OK", Du(175, 4, 50, 14));
    ok->setDefault(true);
    QPushButton* cancel = AddButton(this, 2, "ｷｬﾝｾﾙ", Du(175, 21, 50, 14));
    QPushButton* browse = AddButton(this, IDC_BROWSE, "参照(&B)...", Du(120, 31, 47, 11));
    // Keeps Enter for the default OK button even while the browse button has the focus.
    browse->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &EditorDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &EditorDialog::reject);
    connect(browse, &QPushButton::clicked, this, &EditorDialog::OnBrowse);
}

void EditorDialog::showEvent(QShowEvent* event) {
    // Runs on the first show only, so showing the dialog again keeps its position and the typed
    // text. After that, SetEditor needs a LoadFields call to become visible.
    if (!initialized_) {
        LoadFields();
        initialized_ = true;
        // Not centred: at the top-left corner of the owner's client area, which in a main
        // window is the area below its menu and tool bars.
        if (QWidget* owner = parentWidget()) {
            QWidget* client = owner;
            if (auto* main = qobject_cast<QMainWindow*>(owner); main && main->centralWidget())
                client = main->centralWidget();
            // Has to come before the base class handler, which places a dialog itself if it has
            // not been moved yet.
            move(client->mapToGlobal(QPoint(0, 0)));
        }
    }
    QDialog::showEvent(event);
}

void EditorDialog::LoadFields() {
    edit_->setText(QString::fromStdString(editor_));
}

void EditorDialog::StoreFields() {
    editor_ = edit_->text().toStdString();
}

void EditorDialog::accept() {
    // Must precede the base call, which ends the dialog and lets the caller read Editor().
    StoreFields();
    QDialog::accept();
}

void EditorDialog::OnBrowse() {
    QFileDialog dialog(this, QString::fromUtf8(kTitle));
    dialog.setOption(
        QFileDialog::DontUseNativeDialog);  // the native ones cannot show programs only
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QString programs = QString::fromUtf8(kFilterPrograms);
    dialog.setNameFilters({programs, QString::fromUtf8(kFilterAll)});
    auto* filter = new ProgramFilter(&dialog);
    dialog.setProxyModel(filter);
    connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [filter, programs](const QString& chosen) { filter->SetProgramsOnly(chosen == programs); });
    // Start where the current program lives, if the field names one.
    const QFileInfo current(edit_->text());
    // Reads the control, not editor_, because typed text has not been stored yet. "/usr/bin/kate"
    // opens in /usr/bin; a bare "kate" is not absolute and leaves the starting folder alone.
    if (current.isAbsolute() && current.dir().exists()) dialog.setDirectory(current.dir());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    editor_ = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath().toStdString();
    LoadFields();
}

}  // namespace quillory
