// The settings dialog: JIS output form (half-width kana method, kanji designation), whether
// processing commands ask first, the line ending written on save, how the view shows 0x5C and
// whether opening guesses a file's encoding.
#pragma once

#include <array>

#include "ui/dialogs_base.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace quillory {

class SettingsStore;

class SettingsDialog : public ui::DialogBase {
    Q_OBJECT
  public:
    explicit SettingsDialog(QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // The values from the store, and back to it (every one, changed or not).
    void ReadFrom(SettingsStore& profile);
    void WriteTo(SettingsStore& profile) const;

  protected:
    void ExchangeFields(ui::DataExchange& dx) override;

  private:
    int jis_ = -1;          // designation 0-3 ("Jis"/"Jis")
    int kana_ = -1;         // half-width kana method 0-2 ("Jis"/"Kana")
    int verify_ = 0;        // confirm before processing ("System"/"Verify")
    int crLf_ = -1;         // output line ending 0-2 ("System"/"CrLf")
    int jisAsciiEol_ = 0;   // JIS lines end in ASCII ("System"/"JisAsciiEol")
    int yenSign_ = 0;       // 0x5C and 0x7E shown as ¥ and ‾ ("System"/"YenSign")
    int openEncoding_ = 0;  // 0 guessed, 1 every file as Shift-JIS bytes ("System"/"OpenEncoding")
    std::array<QRadioButton*, 3> kanaField_{};
    std::array<QRadioButton*, 4> jisField_{};
    QCheckBox* verifyBox_ = nullptr;
    QComboBox* crLfCombo_ = nullptr;
    QCheckBox* jisAsciiEolBox_ = nullptr;
    QCheckBox* yenSignBox_ = nullptr;
    QComboBox* openEncodingCombo_ = nullptr;
};

// The main window's settings command: reads the values, runs the dialog and, on OK only,
// writes them all back (Kana, Jis, Verify, CrLf, JisAsciiEol, YenSign, OpenEncoding), changed
// or not. True
// when OK was pressed.
bool RunSettingsCommand(SettingsStore& profile, QWidget* parent);

}  // namespace quillory
