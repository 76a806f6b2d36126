/*
 * Builds the program's parameter dialogs and carries their values to and from the controls. A
 * constructor adds its rows from top to bottom and calls FinishLayout, which supplies OK and,
 * except for the character count, Cancel. ExchangeFields is one list used in both directions: the
 * first show writes the fields to the controls, and OK reads them back up to the first one that
 * fails, so the order of the calls decides which error is reported. Dialogs from
 * MakeParameterDialog hold their values in value_, which Set must fill before the first show and
 * Get returns after OK.
 */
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
    // Added after FinishLayout, so it goes below the stretch, at the foot of the button column.
    QPushButton* all = AddButton(104, QStringLiteral("全行(&A)"));
    connect(all, &QPushButton::clicked, this, &TargetLinesDialog::OnAllLines);
}

// Line numbers take any int, so 40000 passes; only the interval is limited, and 0 is refused
// there.
void TargetLinesDialog::ExchangeFields(DataExchange& dx) {
    dx.Int(startEdit_, startLine_);
    dx.Int(endEdit_, endLine_);
    dx.Text(searchEdit_, search_);
    dx.IntRange(intervalEdit_, interval_, kRangeMin, kRangeMax);
}

// Overwrites all four conditions: with lineCount_ at 120 the fields become 1, 120, an empty search
// string and 1. The caller has to set lineCount_ first. LoadFields then shows the new values,
// which OK would otherwise replace with the old text of the controls.
void TargetLinesDialog::OnAllLines() {
    // A field that fails is reported; the button does its work all the same.
    StoreFields();
    startLine_ = 1;
    endLine_ = lineCount_;
    interval_ = 1;
    search_.clear();
    LoadFields();
}

// ---- embed string ----

EmbedStringDialog::EmbedStringDialog(QWidget* parent)
    : ParameterDialogOf(parent, 103, QStringLiteral("埋め込み文字")) {
    pos_ = AddEdit(111, QStringLiteral("埋め込み位置(&P):"));
    textEdit_ = AddEdit(112, QStringLiteral("埋め込み文字(&S):"));
    FinishLayout();
}

// A position of 0 or 32768 is refused with a message naming both limits, and the text is then not
// read.
void EmbedStringDialog::ExchangeFields(DataExchange& dx) {
    dx.IntRange(pos_, value_.position, kRangeMin, kRangeMax);
    dx.Text(textEdit_, value_.text);
}

// ---- serial numbers ----

SerialNumberDialog::SerialNumberDialog(QWidget* parent)
    : ParameterDialogOf(parent, 104, QStringLiteral("連番の埋め込み")) {
    pos_ = AddEdit(111, QStringLiteral("埋め込み位置(&P):"));
    digits_ = AddEdit(105, QStringLiteral("埋め込み桁数(&K):"));
    initial_ = AddEdit(114, QStringLiteral("初期値(&S):"));
    increment_ = AddEdit(115, QStringLiteral("増分(&Z):"));
    spaceFill_ = AddCheck(116, QStringLiteral("先頭の0をスペースに変換(&H)"));
    FinishLayout();
}

// Position and digits must be 1 to 32767; the initial value and the increment may be zero or
// negative.
void SerialNumberDialog::ExchangeFields(DataExchange& dx) {
    dx.IntRange(pos_, value_.position, kRangeMin, kRangeMax);
    dx.IntRange(digits_, value_.digits, kRangeMin, kRangeMax);
    dx.Int(initial_, value_.initial);
    dx.Int(increment_, value_.increment);
    // Check works on an int, so the bool passes through a local. On loading, or after an earlier
    // field has failed, the local comes back unchanged and the flag keeps its value.
    int spaceFill = value_.spaceFill ? 1 : 0;
    dx.Check(spaceFill_, spaceFill);
    value_.spaceFill = spaceFill != 0;
}

// ---- insert string ----

InsertStringDialog::InsertStringDialog(QWidget* parent)
    : ParameterDialogOf(parent, 123, QStringLiteral("文字列の挿入")) {
    pos_ = AddEdit(111, QStringLiteral("埋め込み位置(&P):"));
    textEdit_ = AddEdit(101, QStringLiteral("挿入文字列(&S):"));
    FinishLayout();
}

void InsertStringDialog::ExchangeFields(DataExchange& dx) {
    dx.IntRange(pos_, value_.position, kRangeMin, kRangeMax);
    dx.Text(textEdit_, value_.text);
}

// ---- delete columns ----

DeleteColumnsDialog::DeleteColumnsDialog(QWidget* parent)
    : ParameterDialogOf(parent, 124, QStringLiteral("桁の削除")) {
    first_ = AddEdit(114, QStringLiteral("削除開始桁(&S):"));
    last_ = AddEdit(102, QStringLiteral("削除終了桁(&E):"));
    FinishLayout();
}

void DeleteColumnsDialog::ExchangeFields(DataExchange& dx) {
    // The last column is read and tested first, so an untouched dialog points at it.
    dx.IntRange(last_, value_.last, kRangeMin, kRangeMax);
    // Reached in vain if the last column failed: with 0 in both, the single message concerns the
    // last column and this field is not read.
    dx.IntRange(first_, value_.first, kRangeMin, kRangeMax);
}

// ---- the prompt dialogs ----

InputStringDialog::InputStringDialog(QWidget* parent) : ParameterDialogOf(parent, 121, AppTitle()) {
    // The label stays empty here because prompt_ is assigned only after construction; OnInitDialog
    // fills it.
    promptLabel_ = new QLabel(this);
    promptLabel_->setObjectName(QStringLiteral("105"));
    textEdit_ = new QLineEdit(this);
    textEdit_->setObjectName(QStringLiteral("109"));
    textEdit_->setMinimumWidth(240);
    AddWidgetRow(promptLabel_, nullptr);
    AddWidgetRow(textEdit_, nullptr);
    FinishLayout();
}

// The prompt must be in the label before the base runs, since the base fits the dialog's size to
// its contents and centres it by that size.
void InputStringDialog::OnInitDialog() {
    promptLabel_->setText(prompt_);
    DialogBase::OnInitDialog();
}

void InputStringDialog::ExchangeFields(DataExchange& dx) {
    dx.Text(textEdit_, value_.text);
}

InputNumberDialog::InputNumberDialog(QWidget* parent) : ParameterDialogOf(parent, 122, AppTitle()) {
    promptLabel_ = new QLabel(this);
    promptLabel_->setObjectName(QStringLiteral("105"));
    valueEdit_ = new QLineEdit(this);
    valueEdit_->setObjectName(QStringLiteral("109"));
    AddWidgetRow(promptLabel_, nullptr);
    AddWidgetRow(valueEdit_, nullptr);
    FinishLayout();
}

// Same order as in InputStringDialog: prompt first, then loading, sizing and centring.
void InputNumberDialog::OnInitDialog() {
    promptLabel_->setText(prompt_);
    DialogBase::OnInitDialog();
}

// Zero and negative numbers pass, so a caller that needs a positive count must test it after Get.
void InputNumberDialog::ExchangeFields(DataExchange& dx) {
    dx.Int(valueEdit_, value_.count);
}

// ---- replace ----

ReplaceDialog::ReplaceDialog(QWidget* parent)
    : ParameterDialogOf(parent, 107, QStringLiteral("置換")) {
    searchEdit_ = AddEdit(108, QStringLiteral("検索文字列(&S):"));
    replaceEdit_ = AddEdit(104, QStringLiteral("置換文字列(&R):"));
    searchEdit_->setMinimumWidth(200);
    FinishLayout();
}

// Text does not test for emptiness, so an empty search string is accepted and reaches the caller.
void ReplaceDialog::ExchangeFields(DataExchange& dx) {
    dx.Text(searchEdit_, value_.search);
    dx.Text(replaceEdit_, value_.replacement);
}

RangeReplaceDialog::RangeReplaceDialog(QWidget* parent)
    : ParameterDialogOf(parent, 111, QStringLiteral("複雑な置換")) {
    startEdit_ = AddEdit(114, QStringLiteral("検索開始文字列(&S):"));
    endEdit_ = AddEdit(102, QStringLiteral("検索終了文字列(&E):"));
    replaceEdit_ = AddEdit(116, QStringLiteral("置換後文字列(&A):"));
    startEdit_->setMinimumWidth(200);
    FinishLayout();
}

void RangeReplaceDialog::ExchangeFields(DataExchange& dx) {
    dx.Text(startEdit_, value_.start);
    dx.Text(endEdit_, value_.end);
    dx.Text(replaceEdit_, value_.replacement);
}

// ---- by kind ----

std::unique_ptr<ParameterDialog> MakeParameterDialog(DialogKind kind, QWidget* parent,
                                                     const QString& prompt) {
    // The result is owned by the unique_ptr and is also a Qt child of `parent`. It must be
    // destroyed before the parent, which would otherwise delete it first and leave the pointer to
    // delete it again.
    switch (kind) {
        case DialogKind::EmbedString:
            return std::make_unique<EmbedStringDialog>(parent);
        case DialogKind::SerialNumber:
            return std::make_unique<SerialNumberDialog>(parent);
        case DialogKind::InsertString:
            return std::make_unique<InsertStringDialog>(parent);
        case DialogKind::DeleteColumns:
            return std::make_unique<DeleteColumnsDialog>(parent);
        case DialogKind::InputString: {
            auto dlg = std::make_unique<InputStringDialog>(parent);
            // Setting the prompt now is early enough, as the label reads it at the first show.
            dlg->prompt_ = prompt;
            return dlg;
        }
        case DialogKind::InputNumber: {
            auto dlg = std::make_unique<InputNumberDialog>(parent);
            dlg->prompt_ = prompt;
            return dlg;
        }
        case DialogKind::Replace:
            return std::make_unique<ReplaceDialog>(parent);
        case DialogKind::RangeReplace:
            return std::make_unique<RangeReplaceDialog>(parent);
        // These kinds have no ParameterDialog, so callers must be ready for null.
        // TargetLinesDialog derives straight from DialogBase and is constructed directly.
        case DialogKind::None:
        case DialogKind::TargetLines:
            break;
    }
    return nullptr;
}

// ---- character count ----

CharCountDialog::CharCountDialog(QWidget* parent)
    : DialogBase(parent, 109, QStringLiteral("文字数のカウント")) {
    // Label, number and unit share one widget, so they form a single row across both grid columns.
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
    // Without Cancel, CancelButton() returns null for this dialog.
    FinishLayout(false);
}

// Nothing is read back, so OK cannot fail here; count_ has to be set before the first show to
// appear.
void CharCountDialog::ExchangeFields(DataExchange& dx) {
    if (!dx.Saving()) countEdit_->setText(QString::number(count_));
}

}  // namespace quillory::ui
