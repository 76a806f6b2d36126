#include "ui/print_format_dlg.h"

#include <algorithm>
#include <cmath>

#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "ui/dialogs_base.h"

namespace quillory {

namespace {

// The dialog's layout is given in dialog units of its 10-point system font.
constexpr int kDu = 2;

QRect Du(int x, int y, int w, int h) {
    return QRect(x * kDu, y * kDu, w * kDu, h * kDu);
}

double ScreenDpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// The font dialog works in screen pixels; the print font's height is taken over as they are.
// The face is the one pages print with: a stored face that is not installed shows its stand-in.
QFont DialogFontFrom(const CPrintFont& pf) {
    QFont f(pf.font ? pf.font->family() : QString::fromStdString(pf.desc.faceName));
    const int size = pf.desc.size == 0 ? 10 : PrintFontHeight(pf.desc.size);
    f.setPointSizeF(size * 72.0 / ScreenDpiY());
    f.setWeight(static_cast<QFont::Weight>(
        pf.desc.weight <= 0 ? 400 : std::clamp(pf.desc.weight, 1, 1000)));
    f.setItalic((pf.desc.italic & 0xFF) != 0);
    f.setUnderline((pf.desc.underline & 0xFF) != 0);
    if (pf.font) f.setStrikeOut(pf.font->strikeOut());
    return f;
}

PrintFontDesc DescFromDialogFont(const QFont& f) {
    PrintFontDesc d;
    d.faceName = f.family().toStdString();
    // Negative: a character height, the way the platform's font dialogs describe a choice.
    d.size = f.pixelSize() > 0
                 ? -f.pixelSize()
                 : -static_cast<int>(std::lround(f.pointSizeF() * ScreenDpiY() / 72.0));
    d.weight = f.weight();
    d.italic = f.italic() ? 1 : 0;
    d.underline = f.underline() ? 1 : 0;
    return d;
}

QLineEdit* AddEdit(QDialog* dlg, int id, const QRect& r) {
    auto* edit = new QLineEdit(dlg);
    edit->setObjectName(QString::number(id));
    edit->setGeometry(r);
    return edit;
}

QLabel* AddLabel(QDialog* dlg, const char* text, const QRect& r, QWidget* buddy = nullptr) {
    auto* label = new QLabel(QString::fromUtf8(text), dlg);
    label->setGeometry(r);
    if (buddy) label->setBuddy(buddy);
    return label;
}

QPushButton* AddButton(QDialog* dlg, int id, const char* text, const QRect& r) {
    auto* button = new QPushButton(QString::fromUtf8(text), dlg);
    button->setObjectName(QString::number(id));
    button->setGeometry(r);
    return button;
}

}  // namespace

CPrintFormatDlg::CPrintFormatDlg(CProfile& profile, CPrintFont* printFont, QWidget* parent)
    : QDialog(parent), m_profile(profile), m_printFont(printFont) {
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    setWindowTitle(QString::fromUtf8("印刷形式"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui::ApplyDialogColours(this);
    setFixedSize(172 * kDu, 95 * kDu);

    m_editLeft = AddEdit(this, IDC_LEFT, Du(66, 7, 21, 11));
    m_editTop = AddEdit(this, IDC_TOP, Du(66, 24, 21, 11));
    m_editRight = AddEdit(this, IDC_RIGHT, Du(66, 39, 21, 11));
    m_editBottom = AddEdit(this, IDC_BOTTOM, Du(66, 56, 21, 11));
    m_editLineMax = AddEdit(this, IDC_LINEMAX, Du(84, 76, 28, 10));
    AddLabel(this, "左マージン(&L):", Du(8, 8, 54, 8), m_editLeft);
    AddLabel(this, "上マージン(&M):", Du(8, 25, 56, 8), m_editTop);
    AddLabel(this, "右マージン(&R):", Du(8, 40, 54, 8), m_editRight);
    AddLabel(this, "下マージン(&B):", Du(8, 56, 54, 8), m_editBottom);
    for (int y : {8, 24, 40, 56}) AddLabel(this, "mm", Du(88, y, 16, 11));
    AddLabel(this, "１ページの行数(&G):", Du(8, 76, 74, 9), m_editLineMax);

    QPushButton* ok = AddButton(this, 1, "OK", Du(112, 4, 50, 14));
    ok->setDefault(true);
    QPushButton* cancel = AddButton(this, 2, "ｷｬﾝｾﾙ", Du(112, 21, 50, 14));
    QPushButton* font = AddButton(this, IDC_FONT, "ﾌｫﾝﾄ(&F)...", Du(112, 40, 50, 16));
    font->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CPrintFormatDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPrintFormatDlg::reject);
    connect(font, &QPushButton::clicked, this, &CPrintFormatDlg::OnFont);
}

void CPrintFormatDlg::showEvent(QShowEvent* event) {
    if (!m_bInitialized) {
        UpdateData(false);
        m_bInitialized = true;
        ui::CenterOverParent(this);
    }
    QDialog::showEvent(event);
}

bool CPrintFormatDlg::UpdateData(bool saveAndValidate) {
    // Signed margins with no range check; a page takes at least one line, or printing would
    // never reach the end. A failing field keeps the dialog open.
    ui::CDataExchange dx(this, saveAndValidate, nullptr);
    dx.Int(m_editLeft, m_nLeft);
    dx.Int(m_editTop, m_nTop);
    dx.Int(m_editRight, m_nRight);
    dx.Int(m_editBottom, m_nBottom);
    dx.IntRange(m_editLineMax, m_nLineMax, kMinLinesPerPage, kMaxLinesPerPage);
    return !dx.Failed();
}

void CPrintFormatDlg::accept() {
    if (!UpdateData(true)) return;
    QDialog::accept();
}

void CPrintFormatDlg::OnFont() {
    CPrintFont current;
    if (m_printFont)
        current = *m_printFont;
    else
        current.CreateFromProfile(m_profile);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, DialogFontFrom(current), this);
    if (!ok) return;
    const PrintFontDesc desc = DescFromDialogFont(chosen);
    QFont font = CreatePrintFont(desc);
    // Strike-out applies to this font only; it is not stored.
    font.setStrikeOut(chosen.strikeOut());
    if (m_printFont) {
        m_printFont->font = font;
        m_printFont->desc = desc;
    }
    WritePrintFontDesc(m_profile, desc);
}

void OnFilePrintFormat(QWidget* parent, CProfile& profile, CPrintFont* printFont) {
    const PrintSettings current = ReadPrintSettings(profile);
    CPrintFormatDlg dlg(profile, printFont, parent);
    dlg.m_nLeft = current.left;
    dlg.m_nTop = current.top;
    dlg.m_nRight = current.right;
    dlg.m_nBottom = current.bottom;
    dlg.m_nLineMax = current.lineMax;
    if (ui::RunDialog(dlg) != QDialog::Accepted) return;
    WritePrintSettings(profile,
                       {dlg.m_nLeft, dlg.m_nTop, dlg.m_nRight, dlg.m_nBottom, dlg.m_nLineMax});
}

}  // namespace quillory
