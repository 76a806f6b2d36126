#include "ui/dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "res/strings.h"

namespace quillory::ui {

namespace {
QString AppTitle() {
    return QString::fromUtf8(res::kAppTitle);
}
}  // namespace

// ---- target lines ----

CTargetLinesDlg::CTargetLinesDlg(QWidget* parent)
    : CQuilloryDialog(parent, 102, QStringLiteral("対象行指定")) {
    m_start = AddEdit(114, QStringLiteral("開始行(&S):"));
    m_end = AddEdit(106, QStringLiteral("終了行(&S):"));
    m_search = AddEdit(108, QStringLiteral("検索文字列(&S):"));
    m_interval = AddEdit(109, QStringLiteral("何行毎？(&N):"));
    FinishLayout();
    QPushButton* all = AddButton(104, QStringLiteral("全行(&A)"));
    connect(all, &QPushButton::clicked, this, &CTargetLinesDlg::OnAllLines);
}

void CTargetLinesDlg::DoDataExchange(CDataExchange& dx) {
    dx.Int(m_start, m_nStartLine);
    dx.Int(m_end, m_nEndLine);
    dx.Text(m_search, m_strSearch);
    dx.IntRange(m_interval, m_nInterval, kRangeMin, kRangeMax);
}

void CTargetLinesDlg::OnAllLines() {
    // A field that fails is reported; the button does its work all the same.
    UpdateData(true);
    m_nStartLine = 1;
    m_nEndLine = m_nLineCount;
    m_nInterval = 1;
    m_strSearch.clear();
    UpdateData(false);
}

// ---- embed string ----

CEmbedStringDlg::CEmbedStringDlg(QWidget* parent)
    : CQuilloryDialog(parent, 103, QStringLiteral("埋め込み文字")) {
    m_pos = AddEdit(111, QStringLiteral("埋め込み位置(&P):"));
    m_text = AddEdit(112, QStringLiteral("埋め込み文字(&S):"));
    FinishLayout();
}

void CEmbedStringDlg::DoDataExchange(CDataExchange& dx) {
    dx.IntRange(m_pos, m_nEmbedPos, kRangeMin, kRangeMax);
    dx.Text(m_text, m_strEmbed);
}

// ---- serial numbers ----

CSerialNumberDlg::CSerialNumberDlg(QWidget* parent)
    : CQuilloryDialog(parent, 104, QStringLiteral("連番の埋め込み")) {
    m_pos = AddEdit(111, QStringLiteral("埋め込み位置(&P):"));
    m_digits = AddEdit(105, QStringLiteral("埋め込み桁数(&K):"));
    m_initial = AddEdit(114, QStringLiteral("初期値(&S):"));
    m_increment = AddEdit(115, QStringLiteral("増分(&Z):"));
    m_spaceFill = AddCheck(116, QStringLiteral("先頭の0をスペースに変換(&H)"));
    FinishLayout();
}

void CSerialNumberDlg::DoDataExchange(CDataExchange& dx) {
    dx.IntRange(m_pos, m_nSerialPos, kRangeMin, kRangeMax);
    dx.IntRange(m_digits, m_nSerialDigits, kRangeMin, kRangeMax);
    dx.Int(m_initial, m_nSerialInitial);
    dx.Int(m_increment, m_nSerialIncrement);
    dx.Check(m_spaceFill, m_bSerialSpaceFill);
}

// ---- insert string ----

CInsertStringDlg::CInsertStringDlg(QWidget* parent)
    : CQuilloryDialog(parent, 123, QStringLiteral("文字列の挿入")) {
    m_pos = AddEdit(111, QStringLiteral("埋め込み位置(&P):"));
    m_text = AddEdit(101, QStringLiteral("挿入文字列(&S):"));
    FinishLayout();
}

void CInsertStringDlg::DoDataExchange(CDataExchange& dx) {
    dx.IntRange(m_pos, m_nInsertPos, kRangeMin, kRangeMax);
    dx.Text(m_text, m_strInsert);
}

// ---- delete columns ----

CDeleteColumnsDlg::CDeleteColumnsDlg(QWidget* parent)
    : CQuilloryDialog(parent, 124, QStringLiteral("桁の削除")) {
    m_first = AddEdit(114, QStringLiteral("削除開始桁(&S):"));
    m_last = AddEdit(102, QStringLiteral("削除終了桁(&E):"));
    FinishLayout();
}

void CDeleteColumnsDlg::DoDataExchange(CDataExchange& dx) {
    // The last column is read and tested first, so an untouched dialog points at it.
    dx.IntRange(m_last, m_nLastColumn, kRangeMin, kRangeMax);
    dx.IntRange(m_first, m_nFirstColumn, kRangeMin, kRangeMax);
}

// ---- the prompt dialogs ----

CInputStringDlg::CInputStringDlg(QWidget* parent) : CQuilloryDialog(parent, 121, AppTitle()) {
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("105"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("109"));
    m_text->setMinimumWidth(240);
    AddWidgetRow(m_prompt, nullptr);
    AddWidgetRow(m_text, nullptr);
    FinishLayout();
}

void CInputStringDlg::OnInitDialog() {
    m_prompt->setText(m_strPrompt);
    CQuilloryDialog::OnInitDialog();
}

void CInputStringDlg::DoDataExchange(CDataExchange& dx) {
    dx.Text(m_text, m_strText);
}

CInputNumberDlg::CInputNumberDlg(QWidget* parent) : CQuilloryDialog(parent, 122, AppTitle()) {
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("105"));
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("109"));
    AddWidgetRow(m_prompt, nullptr);
    AddWidgetRow(m_value, nullptr);
    FinishLayout();
}

void CInputNumberDlg::OnInitDialog() {
    m_prompt->setText(m_strPrompt);
    CQuilloryDialog::OnInitDialog();
}

void CInputNumberDlg::DoDataExchange(CDataExchange& dx) {
    dx.Int(m_value, m_nValue);
}

// ---- replace ----

CReplaceDlg::CReplaceDlg(QWidget* parent) : CQuilloryDialog(parent, 107, QStringLiteral("置換")) {
    m_search = AddEdit(108, QStringLiteral("検索文字列(&S):"));
    m_replace = AddEdit(104, QStringLiteral("置換文字列(&R):"));
    m_search->setMinimumWidth(200);
    FinishLayout();
}

void CReplaceDlg::DoDataExchange(CDataExchange& dx) {
    dx.Text(m_search, m_strSearch);
    dx.Text(m_replace, m_strReplace);
}

CRangeReplaceDlg::CRangeReplaceDlg(QWidget* parent)
    : CQuilloryDialog(parent, 111, QStringLiteral("複雑な置換")) {
    m_start = AddEdit(114, QStringLiteral("検索開始文字列(&S):"));
    m_end = AddEdit(102, QStringLiteral("検索終了文字列(&E):"));
    m_replace = AddEdit(116, QStringLiteral("置換後文字列(&A):"));
    m_start->setMinimumWidth(200);
    FinishLayout();
}

void CRangeReplaceDlg::DoDataExchange(CDataExchange& dx) {
    dx.Text(m_start, m_strStart);
    dx.Text(m_end, m_strEnd);
    dx.Text(m_replace, m_strReplace);
}

// ---- character count ----

CCharCountDlg::CCharCountDlg(QWidget* parent)
    : CQuilloryDialog(parent, 109, QStringLiteral("文字数のカウント")) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("文字数"), row);
    m_count = new QLineEdit(row);
    m_count->setObjectName(QStringLiteral("115"));
    m_count->setReadOnly(true);
    m_count->setAlignment(Qt::AlignRight);
    h->addWidget(label);
    h->addWidget(m_count);
    h->addWidget(new QLabel(QStringLiteral("文字"), row));
    AddWidgetRow(row, nullptr);
    FinishLayout(false);
}

void CCharCountDlg::DoDataExchange(CDataExchange& dx) {
    if (!dx.Saving()) m_count->setText(QString::number(m_nCount));
}

}  // namespace quillory::ui
