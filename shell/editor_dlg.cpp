#include "shell/editor_dlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/dialogs_base.h"

namespace quillory {

namespace {

// Dialog units of the 10-point system font.
constexpr int kDu = 2;
QRect Du(int x, int y, int w, int h) {
    return QRect(x * kDu, y * kDu, w * kDu, h * kDu);
}

constexpr char kTitle[] = "エディタの設定";
constexpr char kFilterPrograms[] = "実行ﾌｧｲﾙ (*)";
constexpr char kFilterAll[] = "全てのﾌｧｲﾙ (*)";

QPushButton* AddButton(QDialog* dlg, int id, const char* text, const QRect& r) {
    auto* button = new QPushButton(QString::fromUtf8(text), dlg);
    button->setObjectName(QString::number(id));
    button->setGeometry(r);
    return button;
}

}  // namespace

CEditorDlg::CEditorDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    setWindowTitle(QString::fromUtf8(kTitle));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui::ApplyDialogColours(this);
    setFixedSize(232 * kDu, 43 * kDu);

    auto* prompt = new QLabel(QString::fromUtf8("使用するエディタを設定してください"), this);
    prompt->setGeometry(Du(7, 5, 160, 9));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(IDC_EDITOR));
    m_edit->setGeometry(Du(7, 18, 160, 12));

    QPushButton* ok = AddButton(this, 1, "OK", Du(175, 4, 50, 14));
    ok->setDefault(true);
    QPushButton* cancel = AddButton(this, 2, "ｷｬﾝｾﾙ", Du(175, 21, 50, 14));
    QPushButton* browse = AddButton(this, IDC_BROWSE, "参照(&B)...", Du(120, 31, 47, 11));
    browse->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CEditorDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CEditorDlg::reject);
    connect(browse, &QPushButton::clicked, this, &CEditorDlg::OnBrowse);
}

void CEditorDlg::showEvent(QShowEvent* event) {
    if (!m_bInitialized) {
        UpdateData(false);
        m_bInitialized = true;
        // Not centred: at the top-left corner of the owner's client area.
        if (QWidget* owner = parentWidget()) move(owner->mapToGlobal(QPoint(0, 0)));
    }
    QDialog::showEvent(event);
}

void CEditorDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate)
        m_strEditor = m_edit->text().toStdString();
    else
        m_edit->setText(QString::fromStdString(m_strEditor));
}

void CEditorDlg::accept() {
    UpdateData(true);
    QDialog::accept();
}

void CEditorDlg::OnBrowse() {
    QFileDialog dialog(this, QString::fromUtf8(kTitle));
    dialog.setOption(
        QFileDialog::DontUseNativeDialog);  // the native ones cannot show programs only
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QString programs = QString::fromUtf8(kFilterPrograms);
    dialog.setNameFilters({programs, QString::fromUtf8(kFilterAll)});
    const QDir::Filters programFilter =
        QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot;
    const QDir::Filters allFilter = QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot;
    dialog.setFilter(programFilter);
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setFilter(filter == programs ? programFilter : allFilter);
    });
    // Start where the current program lives, if the field names one.
    const QFileInfo current(m_edit->text());
    if (current.isAbsolute() && current.dir().exists()) dialog.setDirectory(current.dir());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    m_strEditor = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath().toStdString();
    UpdateData(false);
}

}  // namespace quillory
