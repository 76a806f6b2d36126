#include "shell/settings_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/profile.h"

namespace quillory {

namespace {

// Radio group exchange: into the controls, the button counted `value` is selected and every
// other cleared (so a value no button has leaves none selected); out of them, -1 unless one is
// selected.
template <std::size_t N>
void RadioGroup(ui::CDataExchange& dx, const std::array<QRadioButton*, N>& buttons, int& value) {
    if (dx.Saving()) {
        value = -1;
        for (std::size_t i = 0; i < N; ++i)
            if (buttons[i]->isChecked()) value = static_cast<int>(i);
        return;
    }
    for (std::size_t i = 0; i < N; ++i) {
        // Auto-exclusive buttons cannot be cleared while one of their group is checked.
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(static_cast<int>(i) == value);
    }
    for (QRadioButton* b : buttons) b->setAutoExclusive(true);
}

QRadioButton* Radio(int id, const QString& text, QWidget* parent, QVBoxLayout* layout) {
    auto* b = new QRadioButton(text, parent);
    b->setObjectName(QString::number(id));
    layout->addWidget(b);
    return b;
}

}  // namespace

CSettingsDlg::CSettingsDlg(QWidget* parent)
    : ui::CQuilloryDialog(parent, 108, QStringLiteral("設定")) {
    auto* jisBox = new QGroupBox(QStringLiteral("JIS出力時(&J)"), this);
    auto* jisLayout = new QVBoxLayout(jisBox);

    auto* kanaBox = new QGroupBox(QStringLiteral("半角かな(&K)"), jisBox);
    auto* kanaLayout = new QVBoxLayout(kanaBox);
    m_kana[0] = Radio(105, QStringLiteral("シフト方式を使う"), kanaBox, kanaLayout);
    m_kana[1] = Radio(106, QStringLiteral("ｴｽｹｰﾌﾟｼｰｹﾝｽを使う"), kanaBox, kanaLayout);
    m_kana[2] = Radio(107, QStringLiteral("ｴﾝｺｰﾄﾞしない(8bitJIS)"), kanaBox, kanaLayout);
    jisLayout->addWidget(kanaBox);

    auto* kanjiBox = new QGroupBox(QStringLiteral("2バイト文字(&B)"), jisBox);
    auto* kanjiLayout = new QVBoxLayout(kanjiBox);
    m_jis[0] = Radio(108, QStringLiteral("JIS C 6226-1978(旧JIS) <ESC>$@"), kanjiBox, kanjiLayout);
    m_jis[1] = Radio(109, QStringLiteral("JIS X 0208-1983(新JIS) <ESC>$B"), kanjiBox, kanjiLayout);
    // "&&" is a literal ampersand in a button text.
    m_jis[2] = Radio(110, QStringLiteral("JIS X 0208-1990 <ESC>&&@<ESC>$B"), kanjiBox, kanjiLayout);
    m_jis[3] = Radio(111, QStringLiteral("JIS X 0212-1990 <ESC>$(D"), kanjiBox, kanjiLayout);
    jisLayout->addWidget(kanjiBox);
    AddWidgetRow(jisBox, nullptr);

    FinishLayout();
    m_verify = new QCheckBox(QStringLiteral("確認を行う"), this);
    m_verify->setObjectName(QStringLiteral("112"));
    AddToButtonColumn(m_verify);
    AddToButtonColumn(new QLabel(QStringLiteral("出力改行コード"), this));
    m_crLf = new QComboBox(this);
    m_crLf->setObjectName(QStringLiteral("118"));
    m_crLf->addItem(QStringLiteral("Windows用(CR+LF)"));
    m_crLf->addItem(QStringLiteral("Macintosh用(CR)"));
    m_crLf->addItem(QStringLiteral("UNIX用(LF)"));
    AddToButtonColumn(m_crLf);
}

CSettingsDlg::~CSettingsDlg() = default;

void CSettingsDlg::DoDataExchange(ui::CDataExchange& dx) {
    RadioGroup(dx, m_jis, m_nJis);
    RadioGroup(dx, m_kana, m_nKana);
    if (dx.Saving()) {
        m_bVerify = m_verify->isChecked() ? 1 : 0;
        m_nCrLf = m_crLf->currentIndex();
    } else {
        if (m_bVerify < 0 || m_bVerify > 2) m_bVerify = 0;
        // 2 is the "indeterminate" state, which a two-state box shows as set.
        m_verify->setChecked(m_bVerify != 0);
        m_crLf->setCurrentIndex(m_nCrLf >= 0 && m_nCrLf <= 2 ? m_nCrLf : -1);
    }
}

bool RunSettingsCommand(CProfile& profile, QWidget* parent) {
    CSettingsDlg dlg(parent);
    dlg.m_nKana = profile.GetInt("Jis", "Kana", 0);
    dlg.m_nJis = profile.GetInt("Jis", "Jis", 1);
    dlg.m_bVerify = profile.GetInt("System", "Verify", 1);
    dlg.m_nCrLf = profile.GetInt("System", "CrLf", 0);
    if (ui::RunDialog(dlg) != QDialog::Accepted) return false;
    profile.WriteProfileInt("Jis", "Kana", dlg.m_nKana);
    profile.WriteProfileInt("Jis", "Jis", dlg.m_nJis);
    profile.WriteProfileInt("System", "Verify", dlg.m_bVerify);
    profile.WriteProfileInt("System", "CrLf", dlg.m_nCrLf);
    return true;
}

}  // namespace quillory
