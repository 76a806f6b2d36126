/*
 * Supplies the message boxes, the field exchange and the dialog base that the program's dialogs
 * are built on. Showing a DialogBase for the first time runs OnInitDialog, which loads the fields
 * through a DataExchange, sizes the window and centres it. OK runs a second exchange in the saving
 * direction, and a failure there shows a message and keeps the dialog open. Both exchanges share
 * prefill_, which remembers what each text field displayed and the bytes behind it. ShowMessage
 * and RunDialog go through process-wide hooks when these are set.
 */
#include "ui/dialogs_base.h"

#include <limits>

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "convert/code_table.h"
#include "convert/cp932.h"
#include "res/strings.h"

namespace quillory::ui {

namespace {

// Returned by reference so that SetMessageHook can replace it; it is created empty on first use,
// which means the real message box.
MessageHook& Hook() {
    static MessageHook hook;
    return hook;
}

DialogRunner& Runner() {
    static DialogRunner runner;
    return runner;
}

// Qt places a message box before it has its final size, so it ends up above its parent's
// centre, over the very fields it speaks of; it is centred again once it is laid out.
class CenteredMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);
        if (parentWidget()) CenterOverParent(this);
    }
};

int RealMessageBox(QWidget* parent, const QString& text, MessageKind kind) {
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (kind == MessageKind::Question) {
        icon = QMessageBox::Question;
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    } else if (kind == MessageKind::YesNoCancel) {
        // The icon stays at Warning, the initial value, as it does for Exclamation.
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    } else if (kind == MessageKind::YesNo) {
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
    }
    CenteredMessageBox box(icon, QString::fromUtf8(res::kAppTitle), text, buttons, parent);
    ApplyDialogColours(&box);
    switch (box.exec()) {
        case QMessageBox::Ok:
            return kIdOk;
        case QMessageBox::Yes:
            return kIdYes;
        case QMessageBox::No:
            return kIdNo;
        default:
            return kIdCancel;
    }
}

// A signed decimal number with optional surrounding blanks, as the framework's exchange reads
// it; false for anything else, also for numbers that do not fit.
bool ParseInt(const QString& text, int& value) {
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return false;
    std::size_t i = 0;
    // A sign alone is refused: for "-" i is 1, which equals the size.
    if (s[0] == '+' || s[0] == '-') i = 1;
    if (i == s.size()) return false;
    // strtoll would stop at the first other character and accept "12a" as 12, so every character
    // is checked beforehand.
    for (std::size_t j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9') return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    // 2147483648 fits a long long but not an int, so it is refused here; `value` is left
    // untouched.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

int ShowMessage(QWidget* parent, const QString& text, MessageKind kind) {
    if (Hook()) return Hook()(parent, text, kind);
    return RealMessageBox(parent, text, kind);
}

MessageHook SetMessageHook(MessageHook hook) {
    // The old hook is handed back so that a caller can put it in again when done.
    MessageHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

DialogRunner SetDialogRunner(DialogRunner runner) {
    DialogRunner old = std::move(Runner());
    Runner() = std::move(runner);
    return old;
}

// A replacement runner may get a dialog that has not been shown; its controls stay unfilled until
// the runner shows it or calls LoadFields.
int RunDialog(QDialog& dialog) {
    if (Runner()) return Runner()(dialog);
    return dialog.exec();
}

void ApplyDialogColours(QWidget* widget) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    widget->setPalette(pal);
    // A child widget paints its Window colour only with this set; top-level windows do so anyway.
    widget->setAutoFillBackground(true);
}

void CenterOverParent(QWidget* dialog) {
    QRect area;
    if (QWidget* parent = dialog->parentWidget()) {
        area = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->geometry();
    } else {
        return;
    }
    const QSize own = dialog->frameGeometry().size();
    // A parent at x 100, 800 wide, and a frame 301 wide give 100 + 499 / 2 = 349. A dialog larger
    // than its parent gets a negative offset and overhangs on both sides.
    dialog->move(area.left() + (area.width() - own.width()) / 2,
                 area.top() + (area.height() - own.height()) / 2);
}

QString UnencodableMessage(char32_t c) {
    std::string ch;
    cp932::AppendUtf8(ch, c);
    // Four digits are a minimum: é gives 00E9, while an emoji such as U+1F600 keeps its five.
    const QString code =
        QStringLiteral("%1").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("「%1」(U+%2) はシフトJISで表せない文字です。")
        .arg(QString::fromStdString(ch), code);
}

// ---- field exchange ----

void DataExchange::Fail(QWidget* control, const QString& message) {
    // Once set, the remaining calls of this exchange return at once, so the user sees one message
    // and the focus stays on the first bad field.
    failed_ = true;
    ShowMessage(dialog_, message, MessageKind::Exclamation);
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void DataExchange::Int(QLineEdit* edit, int& value) {
    IntRange(edit, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void DataExchange::IntRange(QLineEdit* edit, int& value, int lo, int hi) {
    if (failed_) return;
    if (!save_) {
        edit->setText(QString::number(value));
        return;
    }
    int v = 0;
    if (!ParseInt(edit->text(), v)) {
        Fail(edit, QString::fromUtf8(kMsgEnterInteger));
        return;
    }
    // The framework stores the value before its range is tested.
    value = v;
    // An out-of-range number is therefore already in the field when the message appears; callers
    // should use the values only after OK.
    if (v < lo || v > hi) Fail(edit, QString::fromUtf8(kMsgEnterIntegerRange).arg(lo).arg(hi));
}

void DataExchange::Text(QLineEdit* edit, std::string& bytes) {
    if (failed_) return;
    if (!save_) {
        const QString shown = QString::fromStdString(table_ ? codes::LineToUtf8(bytes, table_)
                                                            : cp932::ToUtf8(bytes));
        edit->setText(shown);
        // Recorded on each load, so a later save compares with what was last put into the control.
        if (prefill_) (*prefill_)[edit] = {shown, bytes};
        return;
    }
    const QString typed = edit->text();
    // Converting shown text back could change bytes that have no Unicode form. If the text equals
    // what was loaded, even when retyped, the original bytes are returned.
    if (prefill_) {
        auto it = prefill_->find(edit);
        if (it != prefill_->end() && it->second.first == typed) {
            bytes = it->second.second;
            return;
        }
    }
    if (table_) {
        // Overflowed() may be true from earlier text; only an overflow that begins with this
        // conversion counts as this field's failure.
        const bool wasFull = table_->Overflowed();
        codes::Unconvertible u;
        std::string line = codes::Utf8ToLine(typed.toStdString(), *table_, &u);
        if (u.count != 0 || (!wasFull && table_->Overflowed())) {
            // No code was left for a character: the text would not be what was typed.
            Fail(edit, QString::fromUtf8(res::kMsgTypedTableFull));
            return;
        }
        bytes = std::move(line);
        return;
    }
    // Without a table the first character that cannot be encoded is named in the message, and
    // `bytes` keeps its old value.
    cp932::EncodeResult r = cp932::FromUtf8(typed.toStdString());
    if (!r.unencodable.empty()) {
        Fail(edit, UnencodableMessage(r.unencodable.front()));
        return;
    }
    bytes = std::move(r.bytes);
}

void DataExchange::Check(QCheckBox* box, int& value) {
    if (failed_) return;
    if (!save_) {
        box->setChecked(value != 0);
        return;
    }
    value = box->isChecked() ? 1 : 0;
}

// ---- the dialog base ----

DialogBase::DialogBase(QWidget* parent, int templateId, const QString& title) : QDialog(parent) {
    setObjectName(QStringLiteral("dialog%1").arg(templateId));
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ApplyDialogColours(this);
    auto* outer = new QHBoxLayout(this);
    fields_ = new QGridLayout;
    buttons_ = new QVBoxLayout;
    outer->addLayout(fields_, 1);
    outer->addLayout(buttons_);
}

// Each exchange starts with a fresh failure flag. The table must be set before the first show if
// the loaded text is to be decoded with it.
void DialogBase::LoadFields() {
    DataExchange dx(this, false, &prefill_, table_);
    ExchangeFields(dx);
}

bool DialogBase::StoreFields() {
    DataExchange dx(this, true, &prefill_, table_);
    ExchangeFields(dx);
    return !dx.Failed();
}

void DialogBase::setVisible(bool visible) {
    if (visible && !initDone_) {
        // Set before the call so that a nested show cannot initialise twice. Later shows keep what
        // the controls hold; new field values then need LoadFields.
        initDone_ = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void DialogBase::OnInitDialog() {
    LoadFields();
    // The size must follow the loaded contents and be settled before centring uses it.
    adjustSize();
    // The frame's size is known once the window exists; centring counts the whole window.
    if (!windowHandle()) create();
    CenterOverParent(this);
}

void DialogBase::accept() {
    // On failure the fields before the bad one have already been stored, though the dialog stays
    // open.
    if (!StoreFields()) return;
    QDialog::accept();
}

QLineEdit* DialogBase::AddEdit(int id, const QString& label) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    auto* text = new QLabel(label, this);
    // The buddy makes the label's & shortcut move the focus to the edit.
    text->setBuddy(edit);
    fields_->addWidget(text, row_, 0);
    fields_->addWidget(edit, row_, 1);
    ++row_;
    return edit;
}

QCheckBox* DialogBase::AddCheck(int id, const QString& label) {
    auto* box = new QCheckBox(label, this);
    box->setObjectName(QString::number(id));
    fields_->addWidget(box, row_, 0, 1, 2);
    ++row_;
    return box;
}

void DialogBase::AddWidgetRow(QWidget* left, QWidget* right) {
    if (right) {
        fields_->addWidget(left, row_, 0);
        fields_->addWidget(right, row_, 1);
    } else {
        fields_->addWidget(left, row_, 0, 1, 2);
    }
    ++row_;
}

QPushButton* DialogBase::AddButton(int id, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::number(id));
    // Otherwise the button would take over Enter while it has the focus, instead of leaving it to
    // OK.
    button->setAutoDefault(false);
    buttons_->addWidget(button);
    return button;
}

// ok_ is set by FinishLayout, so it tells whether the stretch exists. With OK, Cancel and the
// stretch, count() is 3 and the widget goes in at index 2.
void DialogBase::AddToButtonColumn(QWidget* widget) {
    // Above the closing stretch once the layout is finished, so the column stays together.
    if (ok_)
        buttons_->insertWidget(buttons_->count() - 1, widget);
    else
        buttons_->addWidget(widget);
}

// Call it once, after the last field row: row_ is then the first empty row, and its stretch takes
// the spare height so the fields stay at the top.
void DialogBase::FinishLayout(bool withCancel) {
    // OK and Cancel head the button column; buttons added before stay below them.
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("1"));
    ok_->setDefault(true);
    buttons_->insertWidget(0, ok_);
    // accept is virtual, so the click runs DialogBase::accept with its checks.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    if (withCancel) {
        cancel_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
        cancel_->setObjectName(QStringLiteral("2"));
        cancel_->setAutoDefault(false);
        buttons_->insertWidget(1, cancel_);
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    }
    buttons_->addStretch(1);
    fields_->setRowStretch(row_, 1);
}

}  // namespace quillory::ui
