#include "ui/key_customize_dlg.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/dialogs_base.h"
#include "ui/menu_key_text.h"

namespace quillory {

namespace {

const char kTitle[] = "キーカスタマイズ";
const char kNoCommand[] = "（なし）";
const char kFileTitle[] = "ｷｰ定義ﾌｧｲﾙ名の入力";
const char kFileFilter[] = "KEYﾌｧｲﾙ(*.KEY) (*.KEY *.key);;全てのﾌｧｲﾙ(*.*) (*)";
const char kMsgCannotSave[] = "保存できません";
const char kMsgCannotLoad[] = "読み込めません";
constexpr int kFunctionKeys = 12;

std::string LocalPath(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

}  // namespace

CKeyCustomizeDlg::CKeyCustomizeDlg(CKeycustList& bindings, const CCommandNameTable& commands,
                                   QWidget* mainWindow, QWidget* parent)
    : QDialog(parent), m_bindings(bindings), m_commands(commands), m_pMainWnd(mainWindow) {
    setWindowTitle(QString::fromUtf8(kTitle));
    ui::ApplyDialogColours(this);

    m_keyList = new QListWidget(this);
    m_keyList->setObjectName(QStringLiteral("159"));
    m_commandList = new QListWidget(this);
    m_commandList->setObjectName(QStringLiteral("164"));
    for (QListWidget* l : {m_keyList, m_commandList}) {
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    m_ctrlBox = new QCheckBox(QStringLiteral("Ctrl(&C)"), this);
    m_shiftBox = new QCheckBox(QStringLiteral("Shift(&S)"), this);
    m_altBox = new QCheckBox(QStringLiteral("Alt(&A)"), this);
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setDefault(true);
    m_saveButton = new QPushButton(QString::fromUtf8("保存(&S)"), this);
    m_loadButton = new QPushButton(QString::fromUtf8("読込(&R)"), this);
    // Controls are named by their template identifiers.
    m_ctrlBox->setObjectName(QStringLiteral("160"));
    m_shiftBox->setObjectName(QStringLiteral("161"));
    m_altBox->setObjectName(QStringLiteral("162"));
    m_okButton->setObjectName(QStringLiteral("1"));
    m_saveButton->setObjectName(QStringLiteral("155"));
    m_loadButton->setObjectName(QStringLiteral("156"));
    auto* keyLabel = new QLabel(QString::fromUtf8("キー(&K):"), this);
    keyLabel->setBuddy(m_keyList);
    auto* commandLabel = new QLabel(QString::fromUtf8("メニュー(&M):"), this);
    commandLabel->setBuddy(m_commandList);

    auto* keyColumn = new QVBoxLayout;
    keyColumn->addWidget(keyLabel);
    keyColumn->addWidget(m_keyList, 1);
    auto* boxColumn = new QVBoxLayout;
    boxColumn->addSpacing(keyLabel->sizeHint().height());
    boxColumn->addWidget(m_ctrlBox);
    boxColumn->addWidget(m_shiftBox);
    boxColumn->addWidget(m_altBox);
    boxColumn->addStretch(1);
    auto* commandColumn = new QVBoxLayout;
    commandColumn->addWidget(commandLabel);
    commandColumn->addWidget(m_commandList, 1);
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addSpacing(keyLabel->sizeHint().height());
    buttonColumn->addWidget(m_okButton);
    buttonColumn->addSpacing(8);
    buttonColumn->addWidget(m_saveButton);
    buttonColumn->addWidget(m_loadButton);
    buttonColumn->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->addLayout(keyColumn, 3);
    row->addLayout(boxColumn, 0);
    row->addLayout(commandColumn, 5);
    row->addLayout(buttonColumn, 0);

    // Wide enough for the longest key text and command name, at least 248 x 139 dialog units.
    const QFontMetrics fm(font());
    const int bar =
        style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4 * m_keyList->frameWidth() + 12;
    m_keyList->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Alt+Shift+Ctrl+BackSpace")) +
                               bar);
    int widest = 0;
    for (const std::string& name : m_commands.Names())
        widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(name)));
    m_commandList->setMinimumWidth(widest + bar);
    const QSize hint = minimumSizeHint();
    resize(std::max(hint.width(), 248 * fm.averageCharWidth() / 4),
           std::max(hint.height(), 139 * fm.height() / 8));

    connect(m_ctrlBox, &QCheckBox::clicked, this, &CKeyCustomizeDlg::OnCheckModifier);
    connect(m_shiftBox, &QCheckBox::clicked, this, &CKeyCustomizeDlg::OnCheckModifier);
    connect(m_altBox, &QCheckBox::clicked, this, &CKeyCustomizeDlg::OnCheckModifier);
    connect(m_keyList, &QListWidget::currentRowChanged, this, &CKeyCustomizeDlg::OnSelectKey);
    connect(m_commandList, &QListWidget::currentRowChanged, this,
            &CKeyCustomizeDlg::OnSelectCommand);
    connect(m_okButton, &QPushButton::clicked, this, &CKeyCustomizeDlg::OnOk);
    connect(m_saveButton, &QPushButton::clicked, this, &CKeyCustomizeDlg::OnSave);
    connect(m_loadButton, &QPushButton::clicked, this, &CKeyCustomizeDlg::OnLoad);

    UpdateData(false);
    FillKeyList();
    FillCommandList();
    UpdateData(false);
}

void CKeyCustomizeDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (m_bCentred) return;
    m_bCentred = true;
    ui::CenterOverParent(this);
}

void CKeyCustomizeDlg::UpdateData(bool save) {
    if (save) {
        m_nKeyIndex = m_keyList->currentRow();
        m_nCommandIndex = m_commandList->currentRow();
        m_bAlt = m_altBox->isChecked() ? 1 : 0;
        m_bCtrl = m_ctrlBox->isChecked() ? 1 : 0;
        m_bShift = m_shiftBox->isChecked() ? 1 : 0;
        return;
    }
    // Programmatic changes are no user selections.
    const QSignalBlocker b1(m_keyList), b2(m_commandList);
    m_keyList->setCurrentRow(m_nKeyIndex);
    m_commandList->setCurrentRow(m_nCommandIndex);
    m_altBox->setChecked(m_bAlt != 0);
    m_ctrlBox->setChecked(m_bCtrl != 0);
    m_shiftBox->setChecked(m_bShift != 0);
}

void CKeyCustomizeDlg::FillKeyList() {
    const QSignalBlocker block(m_keyList);
    m_keyList->setUpdatesEnabled(false);
    m_keyList->clear();
    const bool any = m_bAlt || m_bCtrl || m_bShift;
    const int count = any ? m_bindings.KeyCount() : kFunctionKeys;
    const std::string prefix = m_bindings.KeyText(0, m_bAlt, m_bShift, m_bCtrl);  // 0: no name
    for (int i = 0; i < count; ++i)
        m_keyList->addItem(QString::fromStdString(prefix + m_bindings.KeyNameAt(i)));
    m_keyList->setUpdatesEnabled(true);
    m_keyList->setCurrentRow(0);
}

void CKeyCustomizeDlg::FillCommandList() {
    {
        const QSignalBlocker block(m_commandList);
        m_commandList->setUpdatesEnabled(false);
        m_commandList->clear();
        m_commandList->addItem(QString::fromUtf8(kNoCommand));
        for (const std::string& name : m_commands.Names())
            m_commandList->addItem(QString::fromStdString(name));
        m_commandList->setUpdatesEnabled(true);
    }
    m_nCommandIndex = CurrentCommand();
}

int CKeyCustomizeDlg::CurrentCommand() {
    UpdateData(true);
    if (m_nKeyIndex < 0 || m_nKeyIndex >= m_bindings.KeyCount()) return 0;
    const std::uint32_t command =
        m_bindings.FindCommand(m_bindings.KeyCodeAt(m_nKeyIndex), m_bAlt, m_bShift, m_bCtrl);
    if (command == 0) return 0;
    const int pos = m_commands.IndexOf(command);
    return pos < 0 ? 0 : pos + 1;
}

void CKeyCustomizeDlg::OnCheckModifier() {
    UpdateData(true);
    FillKeyList();
    m_nCommandIndex = CurrentCommand();
    UpdateData(false);
}

void CKeyCustomizeDlg::OnSelectKey() {
    UpdateData(true);
    m_nCommandIndex = CurrentCommand();
    UpdateData(false);
}

void CKeyCustomizeDlg::OnSelectCommand() {
    UpdateData(true);
    if (m_nKeyIndex < 0 || m_nKeyIndex >= m_keyList->count() || m_nCommandIndex < 0 ||
        m_nCommandIndex > m_commands.GetSize()) {
        UpdateData(false);
        return;
    }
    const std::uint32_t key = m_bindings.KeyCodeAt(m_nKeyIndex);
    const int b = m_bindings.FindBinding(key, m_bAlt, m_bShift, m_bCtrl);
    std::uint32_t newCommand = 0;
    if (m_nCommandIndex > 0)
        newCommand = m_commands.Ids()[static_cast<size_t>(m_nCommandIndex - 1)];

    if (b != -1) {
        const std::uint32_t oldCommand = m_bindings.GetAt(b).m_nCommand;
        if (m_nCommandIndex == 0)
            m_bindings.RemoveAt(b);
        else
            m_bindings.SetCommand(b, newCommand);
        // The old command's item shows another key of it, or none.
        const int other = m_bindings.FindByCommand(oldCommand);
        if (other != -1)
            SetMenuKeyText(m_pMainWnd,
                           QString::fromStdString(m_bindings.KeyText(m_bindings.GetAt(other))),
                           oldCommand);
        else
            SetMenuKeyText(m_pMainWnd, std::nullopt, oldCommand);
    } else if (m_nCommandIndex > 0) {
        m_bindings.Add(CKeycust(key, m_bAlt, m_bShift, m_bCtrl, newCommand));
    }
    if (m_nCommandIndex > 0)
        SetMenuKeyText(m_pMainWnd, m_keyList->item(m_nKeyIndex)->text(), newCommand);
    // A shortcut the combination took or gave back shows where it now works.
    UpdateShortcutTexts(m_bindings, m_pMainWnd);
    UpdateData(false);
}

void CKeyCustomizeDlg::OnSave() {
    const std::optional<QString> name = AskFileName(true);
    if (!name) return;
    if (!m_bindings.Save(LocalPath(*name))) ShowMessage(QString::fromUtf8(kMsgCannotSave));
    UpdateData(false);
}

void CKeyCustomizeDlg::OnLoad() {
    const std::optional<QString> name = AskFileName(false);
    if (!name) return;
    if (m_bindings.Load(LocalPath(*name)))
        m_nCommandIndex = CurrentCommand();
    else
        ShowMessage(QString::fromUtf8(kMsgCannotLoad));
    UpdateData(false);
}

void CKeyCustomizeDlg::OnOk() {
    UpdateData(true);
    if (!m_bindings.Save()) ShowMessage(QString::fromUtf8(kMsgCannotSave));
    accept();
}

std::optional<QString> CKeyCustomizeDlg::AskFileName(bool forSave) {
    if (s_fileNameHook) return s_fileNameHook(forSave);
    QString dir;
    if (!m_bindings.GetPath().empty())
        dir = QFileInfo(QFile::decodeName(QByteArray::fromStdString(m_bindings.GetPath())))
                  .absolutePath();
    QFileDialog dlg(this, QString::fromUtf8(kFileTitle), dir, QString::fromUtf8(kFileFilter));
    dlg.setDefaultSuffix(QStringLiteral("KEY"));
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // Opening accepts the name of a file that does not exist (the load then reports it).
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setAcceptMode(forSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().constFirst();
}

void CKeyCustomizeDlg::ShowMessage(const QString& text) {
    ui::ShowMessage(this, text, ui::MessageKind::Exclamation);
}

}  // namespace quillory
