/*
 * Builds the settings dialog's controls and carries each value between the store, an int field and
 * its control. RunSettingsCommand drives the sequence: ReadFrom fills the ints, ExchangeFields
 * copies them into the controls or back, depending on the direction, and WriteTo stores them. The
 * ints are the sole link between store and controls, so the two sides never meet directly. For the
 * radio groups and the line ending the number kept is a position in the group or list, not the
 * control's id.
 */
#include "shell/settings_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/settings_store.h"
#include "res/strings.h"
#include "ui/display.h"

namespace quillory {

namespace {

// Radio group exchange: into the controls, the button counted `value` is selected and every
// other cleared (so a value no button has leaves none selected); out of them, -1 unless one is
// selected.
template <std::size_t N>
void RadioGroup(ui::DataExchange& dx, const std::array<QRadioButton*, N>& buttons, int& value) {
    if (dx.Saving()) {
        value = -1;
        // With the third kana button (id 107) checked, this leaves 2 in value: the index, not the
        // id.
        for (std::size_t i = 0; i < N; ++i)
            if (buttons[i]->isChecked()) value = static_cast<int>(i);
        return;
    }
    // A value of 7 matches no index, so the whole group ends cleared, and saving it untouched
    // gives -1.
    for (std::size_t i = 0; i < N; ++i) {
        // Auto-exclusive buttons cannot be cleared while one of their group is checked.
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(static_cast<int>(i) == value);
    }
    for (QRadioButton* b : buttons) b->setAutoExclusive(true);
}

// The parent matters beyond ownership: Qt makes auto-exclusive buttons with the same parent
// exclude each other, so a separate box for each group keeps a kana choice from clearing a kanji
// choice. The id becomes the object name, by which findChild can reach the button.
QRadioButton* Radio(int id, const QString& text, QWidget* parent, QVBoxLayout* layout) {
    auto* b = new QRadioButton(text, parent);
    b->setObjectName(QString::number(id));
    layout->addWidget(b);
    return b;
}

}  // namespace

// The order of the buttons in the arrays and of the items in the combo boxes defines the numbers
// that are stored. Inserting one in the middle would change the meaning of settings already saved,
// so new choices belong at the end.
SettingsDialog::SettingsDialog(QWidget* parent)
    : ui::DialogBase(parent, 108, QStringLiteral("設定")) {
    auto* jisBox = new QGroupBox(QStringLiteral("JIS出力時(&J)"), this);
    auto* jisLayout = new QVBoxLayout(jisBox);

    auto* kanaBox = new QGroupBox(QStringLiteral("半角かな(&K)"), jisBox);
    auto* kanaLayout = new QVBoxLayout(kanaBox);
    kanaField_[0] = Radio(105, QStringLiteral("シフト方式を使う"), kanaBox, kanaLayout);
    kanaField_[1] = Radio(106, QStringLiteral("ｴｽｹｰﾌﾟｼｰｹﾝｽを使う"), kanaBox, kanaLayout);
    kanaField_[2] = Radio(107, QStringLiteral("ｴﾝｺｰﾄﾞしない(8bitJIS)"), kanaBox, kanaLayout);
    jisLayout->addWidget(kanaBox);

    auto* kanjiBox = new QGroupBox(QStringLiteral("2バイト文字(&B)"), jisBox);
    auto* kanjiLayout = new QVBoxLayout(kanjiBox);
    jisField_[0] =
        Radio(108, QStringLiteral("JIS C 6226-1978(旧JIS) <ESC>$@"), kanjiBox, kanjiLayout);
    jisField_[1] =
        Radio(109, QStringLiteral("JIS X 0208-1983(新JIS) <ESC>$B"), kanjiBox, kanjiLayout);
    // "&&" is a literal ampersand in a button text.
    jisField_[2] =
        Radio(110, QStringLiteral("JIS X 0208-1990 <ESC>&&@<ESC>$B"), kanjiBox, kanjiLayout);
    jisField_[3] = Radio(111, QStringLiteral("JIS X 0212-1990 <ESC>$(D"), kanjiBox, kanjiLayout);
    jisLayout->addWidget(kanjiBox);
    // Mail wants every line back in ASCII before its end (RFC 1468).
    jisAsciiEolBox_ = new QCheckBox(QStringLiteral("行末でASCIIに戻す(&A)"), jisBox);
    jisAsciiEolBox_->setObjectName(QStringLiteral("119"));
    jisLayout->addWidget(jisAsciiEolBox_);
    AddWidgetRow(jisBox, nullptr);

    FinishLayout();
    verifyBox_ = new QCheckBox(QStringLiteral("確認を行う"), this);
    verifyBox_->setObjectName(QStringLiteral("112"));
    AddToButtonColumn(verifyBox_);
    AddToButtonColumn(new QLabel(QStringLiteral("出力改行コード"), this));
    crLfCombo_ = new QComboBox(this);
    crLfCombo_->setObjectName(QStringLiteral("118"));
    // The position is stored as it is: 0 for CR+LF, 1 for CR, 2 for LF.
    crLfCombo_->addItem(QStringLiteral("Windows用(CR+LF)"));
    crLfCombo_->addItem(QStringLiteral("Macintosh用(CR)"));
    crLfCombo_->addItem(QStringLiteral("UNIX用(LF)"));
    AddToButtonColumn(crLfCombo_);
    AddToButtonColumn(new QLabel(QStringLiteral("表示"), this));
    yenSignBox_ = new QCheckBox(QStringLiteral("0x5C を ¥ で表示"), this);
    yenSignBox_->setObjectName(QStringLiteral("120"));
    AddToButtonColumn(yenSignBox_);
    auto* openLabel = new QLabel(QString::fromUtf8(res::kOpenEncodingLabel), this);
    AddToButtonColumn(openLabel);
    openEncodingCombo_ = new QComboBox(this);
    openEncodingCombo_->setObjectName(QStringLiteral("121"));
    openEncodingCombo_->addItem(QString::fromUtf8(res::kOpenEncodingAuto));
    openEncodingCombo_->addItem(QString::fromUtf8(res::kOpenEncodingShiftJis));
    openLabel->setBuddy(openEncodingCombo_);
    AddToButtonColumn(openEncodingCombo_);
}

SettingsDialog::~SettingsDialog() = default;

// Both directions sit in one function so that each field stays paired with its control. The range
// checks are on the way into the controls, because the store's numbers arrive unchecked.
void SettingsDialog::ExchangeFields(ui::DataExchange& dx) {
    RadioGroup(dx, jisField_, jis_);
    RadioGroup(dx, kanaField_, kana_);
    if (dx.Saving()) {
        verify_ = verifyBox_->isChecked() ? 1 : 0;
        crLf_ = crLfCombo_->currentIndex();
        jisAsciiEol_ = jisAsciiEolBox_->isChecked() ? 1 : 0;
        yenSign_ = yenSignBox_->isChecked() ? 1 : 0;
        // A box with no selection reports -1, which this comparison turns into 0.
        openEncoding_ = openEncodingCombo_->currentIndex() == 1 ? 1 : 0;
    } else {
        jisAsciiEolBox_->setChecked(jisAsciiEol_ != 0);
        yenSignBox_->setChecked(yenSign_ != 0);
        // This corrects the field itself, so a stored 5 shows as unchecked. A stored 2 shows as
        // checked and comes back as 1 when saved.
        if (verify_ < 0 || verify_ > 2) verify_ = 0;
        // 2 is the "indeterminate" state, which a two-state box shows as set.
        verifyBox_->setChecked(verify_ != 0);
        // Index -1 leaves the box without a selection, so a stored 5 shows blank and is saved as
        // -1 unless an item is picked.
        crLfCombo_->setCurrentIndex(crLf_ >= 0 && crLf_ <= 2 ? crLf_ : -1);
        // Opening reads bytes for 1 only: anything else guesses.
        openEncodingCombo_->setCurrentIndex(openEncoding_ == 1 ? 1 : 0);
    }
}

// Touches the ints alone, so it has to run before the dialog copies them into the controls.
void SettingsDialog::ReadFrom(SettingsStore& profile) {
    kana_ = profile.ReadInt("Jis", "Kana", 0);
    // The fallback 1 is jisField_[1], the JIS X 0208-1983 button.
    jis_ = profile.ReadInt("Jis", "Jis", 1);
    verify_ = profile.ReadInt("System", "Verify", 1);
    crLf_ = profile.ReadInt("System", "CrLf", 0);
    jisAsciiEol_ = profile.ReadInt("System", "JisAsciiEol", 0);
    yenSign_ = profile.ReadInt("System", display::kYenSignKey, 0);
    openEncoding_ = profile.ReadInt("System", "OpenEncoding", 0);
}

// Writes what the last exchange left in the ints. Sections and keys must match those in ReadFrom,
// or a setting would not come back on the next run.
void SettingsDialog::WriteTo(SettingsStore& profile) const {
    profile.WriteInt("Jis", "Kana", kana_);
    profile.WriteInt("Jis", "Jis", jis_);
    profile.WriteInt("System", "Verify", verify_);
    profile.WriteInt("System", "CrLf", crLf_);
    profile.WriteInt("System", "JisAsciiEol", jisAsciiEol_);
    profile.WriteInt("System", display::kYenSignKey, yenSign_);
    profile.WriteInt("System", "OpenEncoding", openEncoding_);
}

bool RunSettingsCommand(SettingsStore& profile, QWidget* parent) {
    SettingsDialog dlg(parent);
    dlg.ReadFrom(profile);
    // Any other result returns before WriteTo, so the store keeps its values and the edited copies
    // go away with dlg.
    if (ui::RunDialog(dlg) != QDialog::Accepted) return false;
    dlg.WriteTo(profile);
    return true;
}

}  // namespace quillory
