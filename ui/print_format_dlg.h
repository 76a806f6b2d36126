// The print-format dialog: four margins and the lines per page, and the print font button.
#pragma once

#include <QDialog>

#include "core/settings_store.h"
#include "ui/print.h"

class QLineEdit;
class QPushButton;

namespace quillory {

// The lines per page the dialog accepts.
inline constexpr int kMinLinesPerPage = 1;
inline constexpr int kMaxLinesPerPage = 32767;

class PrintFormatDialog : public QDialog {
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
    PrintFormatDialog(SettingsStore& profile, PrintFontChoice* printFont,
                      QWidget* parent = nullptr);

    // Fields to controls.
    void LoadFields();
    // Controls to fields; false when a field holds no integer (or lines per page below 1),
    // after saying so and putting the focus there.
    bool StoreFields();
    // The font button: the platform's font dialog; a choice is used and stored at once.
    void OnFont();
    void accept() override;

    PrintSettings Values() const { return {left_, top_, right_, bottom_, lineMax_}; }
    void SetValues(const PrintSettings& s);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool Exchange(bool save);

    int left_ = 30;
    int top_ = 30;
    int right_ = 30;
    int bottom_ = 30;
    int lineMax_ = 50;

    SettingsStore& profile_;
    PrintFontChoice* printFont_;
    QLineEdit* editLeft_;
    QLineEdit* editTop_;
    QLineEdit* editRight_;
    QLineEdit* editBottom_;
    QLineEdit* editLineMax_;
    bool initialized_ = false;
};

// The print-format command: reads "Print", shows the dialog, writes the five values on OK.
void OnFilePrintFormat(QWidget* parent, SettingsStore& profile, PrintFontChoice* printFont);

}  // namespace quillory
