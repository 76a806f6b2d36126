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

TargetLinesDialog::TargetLinesDialog(QWidget* parent)
    : DialogBase(parent, 102, QStringLiteral("対象行指定")) {
    startEdit_ = AddEdit(114, QStringLiteral("開始行(&S):"));
    endEdit_ = AddEdit(106, QStringLiteral("終了行(&S):"));
    searchEdit_ = AddEdit(108, QStringLiteral("検索文字列(&S):"));
    intervalEdit_ = AddEdit(109, QStringLiteral("何行毎？(&N):"));
    FinishLayout();
    QPushButton* all = AddButton(104, QStringLiteral("全行(&A)"));
    connect(all, &QPushButton::clicked, this, &TargetLinesDialog::OnAllLines);
}

void TargetLinesDialog::DoDataExchange(DataExchange& dx) {
    dx.Int(startEdit_, startLine_);
    dx.Int(endEdit_, endLine_);
    dx.Text(searchEdit_, search_);
    dx.IntRange(intervalEdit_, interval_, kRangeMin, kRangeMax);
}

void TargetLinesDialog::OnAllLines() {
    // A field that fails is reported; the button does its work all the same.
    UpdateData(true);
    startLine_ = 1;
    endLine_ = lineCount_;
    interval_ = 1;
    search_.clear();
    UpdateData(false);
}

// ---- embed string ----

EmbedStringDialog::EmbedStringDialog(QWidget* parent)
    : DialogBase(parent, 103, QStringLiteral("埋め込み文字")) {
    pos_ = AddEdit(111, QStringLiteral("埋め込み位置(&P):"));
    textEdit_ = AddEdit(112, QStringLiteral("埋め込み文字(&S):"));
    FinishLayout();
}

void EmbedStringDialog::DoDataExchange(DataExchange& dx) {
    dx.IntRange(pos_, embedPos_, kRangeMin, kRangeMax);
    dx.Text(textEdit_, embed_);
}

// ---- serial numbers ----

SerialNumberDialog::SerialNumberDialog(QWidget* parent)
    : DialogBase(parent, 104, QStringLiteral("連番の埋め込み")) {
    pos_ = AddEdit(111, QStringLiteral("埋め込み位置(&P):"));
    digits_ = AddEdit(105, QStringLiteral("埋め込み桁数(&K):"));
    initial_ = AddEdit(114, QStringLiteral("初期値(&S):"));
    increment_ = AddEdit(115, QStringLiteral("増分(&Z):"));
    spaceFill_ = AddCheck(116, QStringLiteral("先頭の0をスペースに変換(&H)"));
    FinishLayout();
}

void SerialNumberDialog::DoDataExchange(DataExchange& dx) {
    dx.IntRange(pos_, serialPos_, kRangeMin, kRangeMax);
    dx.IntRange(digits_, serialDigits_, kRangeMin, kRangeMax);
    dx.Int(initial_, serialInitial_);
    dx.Int(increment_, serialIncrement_);
    dx.Check(spaceFill_, serialSpaceFill_);
}

// ---- insert string ----

InsertStringDialog::InsertStringDialog(QWidget* parent)
    : DialogBase(parent, 123, QStringLiteral("文字列の挿入")) {
    pos_ = AddEdit(111, QStringLiteral("埋め込み位置(&P):"));
    textEdit_ = AddEdit(101, QStringLiteral("挿入文字列(&S):"));
    FinishLayout();
}

void InsertStringDialog::DoDataExchange(DataExchange& dx) {
    dx.IntRange(pos_, insertPos_, kRangeMin, kRangeMax);
    dx.Text(textEdit_, insert_);
}

// ---- delete columns ----

DeleteColumnsDialog::DeleteColumnsDialog(QWidget* parent)
    : DialogBase(parent, 124, QStringLiteral("桁の削除")) {
    first_ = AddEdit(114, QStringLiteral("削除開始桁(&S):"));
    last_ = AddEdit(102, QStringLiteral("削除終了桁(&E):"));
    FinishLayout();
}

void DeleteColumnsDialog::DoDataExchange(DataExchange& dx) {
    // The last column is read and tested first, so an untouched dialog points at it.
    dx.IntRange(last_, lastColumn_, kRangeMin, kRangeMax);
    dx.IntRange(first_, firstColumn_, kRangeMin, kRangeMax);
}

// ---- the prompt dialogs ----

InputStringDialog::InputStringDialog(QWidget* parent) : DialogBase(parent, 121, AppTitle()) {
    promptLabel_ = new QLabel(this);
    promptLabel_->setObjectName(QStringLiteral("105"));
    textEdit_ = new QLineEdit(this);
    textEdit_->setObjectName(QStringLiteral("109"));
    textEdit_->setMinimumWidth(240);
    AddWidgetRow(promptLabel_, nullptr);
    AddWidgetRow(textEdit_, nullptr);
    FinishLayout();
}

void InputStringDialog::OnInitDialog() {
    promptLabel_->setText(prompt_);
    DialogBase::OnInitDialog();
}

void InputStringDialog::DoDataExchange(DataExchange& dx) {
    dx.Text(textEdit_, text_);
}

InputNumberDialog::InputNumberDialog(QWidget* parent) : DialogBase(parent, 122, AppTitle()) {
    promptLabel_ = new QLabel(this);
    promptLabel_->setObjectName(QStringLiteral("105"));
    valueEdit_ = new QLineEdit(this);
    valueEdit_->setObjectName(QStringLiteral("109"));
    AddWidgetRow(promptLabel_, nullptr);
    AddWidgetRow(valueEdit_, nullptr);
    FinishLayout();
}

void InputNumberDialog::OnInitDialog() {
    promptLabel_->setText(prompt_);
    DialogBase::OnInitDialog();
}

void InputNumberDialog::DoDataExchange(DataExchange& dx) {
    dx.Int(valueEdit_, value_);
}

// ---- replace ----

ReplaceDialog::ReplaceDialog(QWidget* parent) : DialogBase(parent, 107, QStringLiteral("置換")) {
    searchEdit_ = AddEdit(108, QStringLiteral("検索文字列(&S):"));
    replaceEdit_ = AddEdit(104, QStringLiteral("置換文字列(&R):"));
    searchEdit_->setMinimumWidth(200);
    FinishLayout();
}

void ReplaceDialog::DoDataExchange(DataExchange& dx) {
    dx.Text(searchEdit_, search_);
    dx.Text(replaceEdit_, replace_);
}

RangeReplaceDialog::RangeReplaceDialog(QWidget* parent)
    : DialogBase(parent, 111, QStringLiteral("複雑な置換")) {
    startEdit_ = AddEdit(114, QStringLiteral("検索開始文字列(&S):"));
    endEdit_ = AddEdit(102, QStringLiteral("検索終了文字列(&E):"));
    replaceEdit_ = AddEdit(116, QStringLiteral("置換後文字列(&A):"));
    startEdit_->setMinimumWidth(200);
    FinishLayout();
}

void RangeReplaceDialog::DoDataExchange(DataExchange& dx) {
    dx.Text(startEdit_, start_);
    dx.Text(endEdit_, end_);
    dx.Text(replaceEdit_, replace_);
}

// ---- character count ----

CharCountDialog::CharCountDialog(QWidget* parent)
    : DialogBase(parent, 109, QStringLiteral("文字数のカウント")) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("文字数"), row);
    countEdit_ = new QLineEdit(row);
    countEdit_->setObjectName(QStringLiteral("115"));
    countEdit_->setReadOnly(true);
    countEdit_->setAlignment(Qt::AlignRight);
    h->addWidget(label);
    h->addWidget(countEdit_);
    h->addWidget(new QLabel(QStringLiteral("文字"), row));
    AddWidgetRow(row, nullptr);
    FinishLayout(false);
}

void CharCountDialog::DoDataExchange(DataExchange& dx) {
    if (!dx.Saving()) countEdit_->setText(QString::number(count_));
}

}  // namespace quillory::ui
