// The parameter dialogs of the document commands. Fields are public, as the commands fill them
// before the dialog shows and read them after OK; strings are code page 932 bytes.
#pragma once

#include <string>

#include "ui/dialogs_base.h"

class QLabel;
class QLineEdit;
class QCheckBox;

namespace quillory::ui {

inline constexpr int kRangeMin = 1;
inline constexpr int kRangeMax = 32767;

// Template 102: the target-line conditions.
class TargetLinesDialog : public DialogBase {
    Q_OBJECT
  public:
    explicit TargetLinesDialog(QWidget* parent = nullptr);
    int startLine_ = 1;
    int endLine_ = 0;
    std::string search_;
    int interval_ = 1;
    int lineCount_ = 0;  // the document's number of lines, for "全行(&A)"

    void OnAllLines();

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    QLineEdit* startEdit_;
    QLineEdit* endEdit_;
    QLineEdit* searchEdit_;
    QLineEdit* intervalEdit_;
};

// Template 103.
class EmbedStringDialog : public DialogBase {
    Q_OBJECT
  public:
    explicit EmbedStringDialog(QWidget* parent = nullptr);
    int embedPos_ = 1;
    std::string embed_;

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    QLineEdit* pos_;
    QLineEdit* textEdit_;
};

// Template 104.
class SerialNumberDialog : public DialogBase {
    Q_OBJECT
  public:
    explicit SerialNumberDialog(QWidget* parent = nullptr);
    int serialPos_ = 1;
    int serialDigits_ = 1;
    int serialInitial_ = 1;
    int serialIncrement_ = 1;
    int serialSpaceFill_ = 1;

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    QLineEdit* pos_;
    QLineEdit* digits_;
    QLineEdit* initial_;
    QLineEdit* increment_;
    QCheckBox* spaceFill_;
};

// Template 123.
class InsertStringDialog : public DialogBase {
    Q_OBJECT
  public:
    explicit InsertStringDialog(QWidget* parent = nullptr);
    int insertPos_ = 1;
    std::string insert_;

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    QLineEdit* pos_;
    QLineEdit* textEdit_;
};

// Template 124. Both columns open at 0, so OK without editing is refused.
class DeleteColumnsDialog : public DialogBase {
    Q_OBJECT
  public:
    explicit DeleteColumnsDialog(QWidget* parent = nullptr);
    int firstColumn_ = 0;
    int lastColumn_ = 0;

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    QLineEdit* first_;
    QLineEdit* last_;
};

// Template 121: one line of text under a prompt the command sets.
class InputStringDialog : public DialogBase {
    Q_OBJECT
  public:
    explicit InputStringDialog(QWidget* parent = nullptr);
    QString prompt_;
    std::string text_;

  protected:
    void DoDataExchange(DataExchange& dx) override;
    void OnInitDialog() override;

  private:
    QLabel* promptLabel_;
    QLineEdit* textEdit_;
};

// Template 122: one integer (no range check) under a prompt the command sets.
class InputNumberDialog : public DialogBase {
    Q_OBJECT
  public:
    explicit InputNumberDialog(QWidget* parent = nullptr);
    QString prompt_;
    int value_ = 0;

  protected:
    void DoDataExchange(DataExchange& dx) override;
    void OnInitDialog() override;

  private:
    QLabel* promptLabel_;
    QLineEdit* valueEdit_;
};

// Template 107.
class ReplaceDialog : public DialogBase {
    Q_OBJECT
  public:
    explicit ReplaceDialog(QWidget* parent = nullptr);
    std::string search_;
    std::string replace_;

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    QLineEdit* searchEdit_;
    QLineEdit* replaceEdit_;
};

// Template 111.
class RangeReplaceDialog : public DialogBase {
    Q_OBJECT
  public:
    explicit RangeReplaceDialog(QWidget* parent = nullptr);
    std::string start_;
    std::string end_;
    std::string replace_;

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    QLineEdit* startEdit_;
    QLineEdit* endEdit_;
    QLineEdit* replaceEdit_;
};

// Template 109: shows the character count; OK only.
class CharCountDialog : public DialogBase {
    Q_OBJECT
  public:
    explicit CharCountDialog(QWidget* parent = nullptr);
    long count_ = 0;

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    QLineEdit* countEdit_;
};

}  // namespace quillory::ui
