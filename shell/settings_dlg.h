// The settings dialog: JIS output form (half-width kana method, kanji designation), whether
// processing commands ask first, and the line ending written on save.
#pragma once

#include <array>

#include "ui/dialogs_base.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace quillory {

class CProfile;

class CSettingsDlg : public ui::CQuilloryDialog {
    Q_OBJECT
  public:
    explicit CSettingsDlg(QWidget* parent = nullptr);
    ~CSettingsDlg() override;

    int m_nJis = -1;    // designation 0-3 ("Jis"/"Jis")
    int m_nKana = -1;   // half-width kana method 0-2 ("Jis"/"Kana")
    int m_bVerify = 0;  // confirm before processing ("System"/"Verify")
    int m_nCrLf = -1;   // output line ending 0-2 ("System"/"CrLf")

  protected:
    void DoDataExchange(ui::CDataExchange& dx) override;

  private:
    std::array<QRadioButton*, 3> m_kana{};
    std::array<QRadioButton*, 4> m_jis{};
    QCheckBox* m_verify = nullptr;
    QComboBox* m_crLf = nullptr;
};

// The main window's settings command: reads the four values, runs the dialog and, on OK only,
// writes all four back (Kana, Jis, Verify, CrLf), changed or not. True when OK was pressed.
bool RunSettingsCommand(CProfile& profile, QWidget* parent);

}  // namespace quillory
