// The print-format dialog: four margins and the lines per page, and the print font button.
#pragma once

#include <QDialog>

#include "core/profile.h"
#include "ui/print.h"

class QLineEdit;
class QPushButton;

namespace quillory {

// The lines per page the dialog accepts.
inline constexpr int kMinLinesPerPage = 1;
inline constexpr int kMaxLinesPerPage = 32767;

class CPrintFormatDlg : public QDialog {
    Q_OBJECT
  public:
    enum { IDD = 115 };
    enum ControlId {
        IDC_LINEMAX = 116,
        IDC_FONT = 165,
        IDC_LEFT = 166,
        IDC_RIGHT = 167,
        IDC_TOP = 168,
        IDC_BOTTOM = 169,
    };

    // `printFont` is the font of the view the command came from; the font button replaces it
    // (null: the button stores the choice only).
    CPrintFormatDlg(CProfile& profile, CPrintFont* printFont, QWidget* parent = nullptr);

    // Fields to controls (false) or controls to fields (true); false when a field holds no
    // integer (or lines per page below 1), after saying so and putting the focus there.
    bool UpdateData(bool saveAndValidate = true);
    // The font button: the platform's font dialog; a choice is used and stored at once.
    void OnFont();
    void accept() override;

    int m_nLeft = 30;
    int m_nTop = 30;
    int m_nRight = 30;
    int m_nBottom = 30;
    int m_nLineMax = 50;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    CProfile& m_profile;
    CPrintFont* m_printFont;
    QLineEdit* m_editLeft;
    QLineEdit* m_editTop;
    QLineEdit* m_editRight;
    QLineEdit* m_editBottom;
    QLineEdit* m_editLineMax;
    bool m_bInitialized = false;
};

// The print-format command: reads "Print", shows the dialog, writes the five values on OK.
void OnFilePrintFormat(QWidget* parent, CProfile& profile, CPrintFont* printFont);

}  // namespace quillory
