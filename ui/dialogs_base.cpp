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

#include "convert/cp932.h"
#include "res/strings.h"

namespace quillory::ui {

namespace {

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
class CCenteredMessageBox : public QMessageBox {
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
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    } else if (kind == MessageKind::YesNo) {
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
    }
    CCenteredMessageBox box(icon, QString::fromUtf8(res::kAppTitle), text, buttons, parent);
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
    if (s[0] == '+' || s[0] == '-') i = 1;
    if (i == s.size()) return false;
    for (std::size_t j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9') return false;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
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
    MessageHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

DialogRunner SetDialogRunner(DialogRunner runner) {
    DialogRunner old = std::move(Runner());
    Runner() = std::move(runner);
    return old;
}

int RunDialog(QDialog& dialog) {
    if (Runner()) return Runner()(dialog);
    return dialog.exec();
}

void ApplyDialogColours(QWidget* widget) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    widget->setPalette(pal);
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
    dialog->move(area.left() + (area.width() - own.width()) / 2,
                 area.top() + (area.height() - own.height()) / 2);
}

QString UnencodableMessage(char32_t c) {
    std::string ch;
    cp932::AppendUtf8(ch, c);
    const QString code =
        QStringLiteral("%1").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("「%1」(U+%2) はシフトJISで表せない文字です。")
        .arg(QString::fromStdString(ch), code);
}

// ---- field exchange ----

void CDataExchange::Fail(QWidget* control, const QString& message) {
    m_failed = true;
    ShowMessage(m_dialog, message, MessageKind::Exclamation);
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void CDataExchange::Int(QLineEdit* edit, int& value) {
    IntRange(edit, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void CDataExchange::IntRange(QLineEdit* edit, int& value, int lo, int hi) {
    if (m_failed) return;
    if (!m_save) {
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
    if (v < lo || v > hi) Fail(edit, QString::fromUtf8(kMsgEnterIntegerRange).arg(lo).arg(hi));
}

void CDataExchange::Text(QLineEdit* edit, std::string& bytes) {
    if (m_failed) return;
    if (!m_save) {
        const QString shown = QString::fromStdString(cp932::ToUtf8(bytes));
        edit->setText(shown);
        if (m_prefill) (*m_prefill)[edit] = {shown, bytes};
        return;
    }
    const QString typed = edit->text();
    if (m_prefill) {
        auto it = m_prefill->find(edit);
        if (it != m_prefill->end() && it->second.first == typed) {
            bytes = it->second.second;
            return;
        }
    }
    cp932::EncodeResult r = cp932::FromUtf8(typed.toStdString());
    if (!r.unencodable.empty()) {
        Fail(edit, UnencodableMessage(r.unencodable.front()));
        return;
    }
    bytes = std::move(r.bytes);
}

void CDataExchange::Check(QCheckBox* box, int& value) {
    if (m_failed) return;
    if (!m_save) {
        box->setChecked(value != 0);
        return;
    }
    value = box->isChecked() ? 1 : 0;
}

// ---- the dialog base ----

CQuilloryDialog::CQuilloryDialog(QWidget* parent, int templateId, const QString& title)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dialog%1").arg(templateId));
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ApplyDialogColours(this);
    auto* outer = new QHBoxLayout(this);
    m_fields = new QGridLayout;
    m_buttons = new QVBoxLayout;
    outer->addLayout(m_fields, 1);
    outer->addLayout(m_buttons);
}

bool CQuilloryDialog::UpdateData(bool save) {
    CDataExchange dx(this, save, &m_prefill);
    DoDataExchange(dx);
    return !dx.Failed();
}

void CQuilloryDialog::setVisible(bool visible) {
    if (visible && !m_initDone) {
        m_initDone = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CQuilloryDialog::OnInitDialog() {
    UpdateData(false);
    adjustSize();
    // The frame's size is known once the window exists; centring counts the whole window.
    if (!windowHandle()) create();
    CenterOverParent(this);
}

void CQuilloryDialog::accept() {
    if (!UpdateData(true)) return;
    QDialog::accept();
}

QLineEdit* CQuilloryDialog::AddEdit(int id, const QString& label) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    auto* text = new QLabel(label, this);
    text->setBuddy(edit);
    m_fields->addWidget(text, m_row, 0);
    m_fields->addWidget(edit, m_row, 1);
    ++m_row;
    return edit;
}

QCheckBox* CQuilloryDialog::AddCheck(int id, const QString& label) {
    auto* box = new QCheckBox(label, this);
    box->setObjectName(QString::number(id));
    m_fields->addWidget(box, m_row, 0, 1, 2);
    ++m_row;
    return box;
}

void CQuilloryDialog::AddWidgetRow(QWidget* left, QWidget* right) {
    if (right) {
        m_fields->addWidget(left, m_row, 0);
        m_fields->addWidget(right, m_row, 1);
    } else {
        m_fields->addWidget(left, m_row, 0, 1, 2);
    }
    ++m_row;
}

QPushButton* CQuilloryDialog::AddButton(int id, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    m_buttons->addWidget(button);
    return button;
}

void CQuilloryDialog::AddToButtonColumn(QWidget* widget) {
    // Above the closing stretch once the layout is finished, so the column stays together.
    if (m_ok)
        m_buttons->insertWidget(m_buttons->count() - 1, widget);
    else
        m_buttons->addWidget(widget);
}

void CQuilloryDialog::FinishLayout(bool withCancel) {
    // OK and Cancel head the button column; buttons added before stay below them.
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    m_buttons->insertWidget(0, m_ok);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    if (withCancel) {
        m_cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
        m_cancel->setObjectName(QStringLiteral("2"));
        m_cancel->setAutoDefault(false);
        m_buttons->insertWidget(1, m_cancel);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    m_buttons->addStretch(1);
    m_fields->setRowStretch(m_row, 1);
}

}  // namespace quillory::ui
