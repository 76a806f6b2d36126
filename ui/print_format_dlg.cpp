/*
 * Shows the print-format dialog and carries its values between the profile, the member fields and
 * the controls. The command reads the settings, hands them to the dialog with SetValues before it
 * is shown, and writes them back only after OK. The first show copies the fields to the controls,
 * and accepting copies them back through the same Exchange. The font button works apart from this:
 * its choice goes to the view's font and the profile at once, so Cancel does not undo it.
 */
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

// Du(66, 7, 21, 11) becomes a rectangle at (132, 14), 42 wide and 22 high.
QRect Du(int x, int y, int w, int h) {
    return QRect(x * kDu, y * kDu, w * kDu, h * kDu);
}

double ScreenDpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// The font dialog works in screen pixels; the print font's height is taken over as they are.
// The face is the one pages print with: a stored face that is not installed shows its stand-in.
QFont DialogFontFrom(const PrintFontChoice& pf) {
    QFont f(pf.font ? pf.font->family() : QString::fromStdString(pf.desc.faceName));
    // The sign is dropped, so 16 and -16 look the same in the font dialog: at 96 dots per inch
    // both give 16 * 72 / 96 = 12 points.
    const int size = pf.desc.size == 0 ? 10 : PrintFontHeight(pf.desc.size);
    f.setPointSizeF(size * 72.0 / ScreenDpiY());
    // A weight of 0 or less means normal, 400; larger ones are held to the 1 to 1000 that Qt
    // accepts, so 1200 becomes 1000.
    f.setWeight(static_cast<QFont::Weight>(
        pf.desc.weight <= 0 ? 400 : std::clamp(pf.desc.weight, 1, 1000)));
    // Only the low byte of a stored flag counts: 256 reads as off, 1 as on.
    f.setItalic((pf.desc.italic & 0xFF) != 0);
    f.setUnderline((pf.desc.underline & 0xFF) != 0);
    if (pf.font) f.setStrikeOut(pf.font->strikeOut());
    return f;
}

// The reverse of DialogFontFrom. Qt reports a pixel size of -1 for a font set in points, and then
// the height is worked out from the points: 12 points at 96 dots per inch give -16.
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

PrintFormatDialog::PrintFormatDialog(SettingsStore& profile, PrintFontChoice* printFont,
                                     QWidget* parent)
    : QDialog(parent), profile_(profile), printFont_(printFont) {
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    setWindowTitle(QString::fromUtf8("印刷形式"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui::ApplyDialogColours(this);
    setFixedSize(172 * kDu, 95 * kDu);

    // The edits are made first because the labels need them as buddies, and the order of creation
    // is also the tab order: the margins, the line count, then the buttons.
    editLeft_ = AddEdit(this, IDC_LEFT, Du(66, 7, 21, 11));
    editTop_ = AddEdit(this, IDC_TOP, Du(66, 24, 21, 11));
    editRight_ = AddEdit(this, IDC_RIGHT, Du(66, 39, 21, 11));
    editBottom_ = AddEdit(this, IDC_BOTTOM, Du(66, 56, 21, 11));
    editLineMax_ = AddEdit(this, IDC_LINEMAX, Du(84, 76, 28, 10));
    AddLabel(this, "左マージン(&L):", Du(8, 8, 54, 8), editLeft_);
    AddLabel(this, "上マージン(&M):", Du(8, 25, 56, 8), editTop_);
    AddLabel(this, "右マージン(&R):", Du(8, 40, 54, 8), editRight_);
    AddLabel(this, "下マージン(&B):", Du(8, 56, 54, 8), editBottom_);
    for (int y : {8, 24, 40, 56}) AddLabel(this, "mm", Du(88, y, 16, 11));
    AddLabel(this, "１ページの行数(&G):", Du(8, 76, 74, 9), editLineMax_);

    QPushButton* ok = AddButton(this, 1, "OK", Du(112, 4, 50, 14));
    ok->setDefault(true);
    QPushButton* cancel = AddButton(this, 2, "ｷｬﾝｾﾙ", Du(112, 21, 50, 14));
    QPushButton* font = AddButton(this, IDC_FONT, "ﾌｫﾝﾄ(&F)...", Du(112, 40, 50, 16));
    // Without this, Enter would press the font button while it has the focus; now it goes to the
    // default button, OK.
    font->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &PrintFormatDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &PrintFormatDialog::reject);
    connect(font, &QPushButton::clicked, this, &PrintFormatDialog::OnFont);
}

void PrintFormatDialog::showEvent(QShowEvent* event) {
    // The fields are loaded on the first show only, so hiding and showing the dialog again keeps
    // what was typed. SetValues has to come before that show to reach the controls.
    if (!initialized_) {
        LoadFields();
        initialized_ = true;
        ui::CenterOverParent(this);
    }
    QDialog::showEvent(event);
}

void PrintFormatDialog::SetValues(const PrintSettings& s) {
    left_ = s.left;
    top_ = s.top;
    right_ = s.right;
    bottom_ = s.bottom;
    lineMax_ = s.lineMax;
}

void PrintFormatDialog::LoadFields() {
    Exchange(false);
}

bool PrintFormatDialog::StoreFields() {
    return Exchange(true);
}

bool PrintFormatDialog::Exchange(bool save) {
    // Signed margins with no range check; a page takes at least one line, or printing would
    // never reach the end. A failing field keeps the dialog open.
    ui::DataExchange dx(this, save, nullptr);
    dx.Int(editLeft_, left_);
    dx.Int(editTop_, top_);
    dx.Int(editRight_, right_);
    dx.Int(editBottom_, bottom_);
    dx.IntRange(editLineMax_, lineMax_, kMinLinesPerPage, kMaxLinesPerPage);
    return !dx.Failed();
}

void PrintFormatDialog::accept() {
    if (!StoreFields()) return;
    QDialog::accept();
}

void PrintFormatDialog::OnFont() {
    // Works on a copy, so that cancelling the font dialog leaves the view's font as it was.
    PrintFontChoice current;
    if (printFont_)
        current = *printFont_;
    else
        current.CreateFromProfile(profile_);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, DialogFontFrom(current), this);
    if (!ok) return;
    const PrintFontDesc desc = DescFromDialogFont(chosen);
    QFont font = CreatePrintFont(desc);
    // Strike-out applies to this font only; it is not stored.
    font.setStrikeOut(chosen.strikeOut());
    // Font and description are replaced together, since the next opening of the font dialog takes
    // the face and strike-out from the one and the size and weight from the other.
    if (printFont_) {
        printFont_->font = font;
        printFont_->desc = desc;
    }
    WritePrintFontDesc(profile_, desc);
}

void OnFilePrintFormat(QWidget* parent, SettingsStore& profile, PrintFontChoice* printFont) {
    const PrintSettings current = ReadPrintSettings(profile);
    PrintFormatDialog dlg(profile, printFont, parent);
    dlg.SetValues(current);
    if (ui::RunDialog(dlg) != QDialog::Accepted) return;
    WritePrintSettings(profile, dlg.Values());
}

}  // namespace quillory
