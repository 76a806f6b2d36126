// The parameter dialogs of the document commands. Each takes the Parameters of its kind to
// open on and gives them back after OK; strings are code page 932 bytes.
#pragma once

#include <memory>
#include <string>

#include "ui/command_table.h"
#include "ui/dialogs_base.h"

class QLabel;
class QLineEdit;
class QCheckBox;

namespace quillory::ui {

inline constexpr int kRangeMin = 1;
inline constexpr int kRangeMax = 32767;

// A dialog that asks for an operation's parameters: it opens on what Set gave it (values of
// another kind leave it at its defaults) and after OK Get gives what the user entered.
class ParameterDialog : public DialogBase {
  public:
    using DialogBase::DialogBase;
    virtual void Set(const Parameters& parameters) = 0;
    virtual Parameters Get() const = 0;
};

template <class Value>
class ParameterDialogOf : public ParameterDialog {
  public:
    using ParameterDialog::ParameterDialog;
    void Set(const Parameters& parameters) override {
        if (const Value* v = std::get_if<Value>(&parameters)) value_ = *v;
    }
    Parameters Get() const override { return value_; }

  protected:
    Value value_{};
};

// The dialog of `kind` (null for None and TargetLines); `prompt` is the number and string
// dialogs' question.
std::unique_ptr<ParameterDialog> MakeParameterDialog(DialogKind kind, QWidget* parent,
                                                     const QString& prompt = {});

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
    void ExchangeFields(DataExchange& dx) override;

  private:
    QLineEdit* startEdit_;
    QLineEdit* endEdit_;
    QLineEdit* searchEdit_;
    QLineEdit* intervalEdit_;
};

// Template 103.
class EmbedStringDialog : public ParameterDialogOf<TextAt> {
    Q_OBJECT
  public:
    explicit EmbedStringDialog(QWidget* parent = nullptr);

  protected:
    void ExchangeFields(DataExchange& dx) override;

  private:
    QLineEdit* pos_;
    QLineEdit* textEdit_;
};

// Template 104.
class SerialNumberDialog : public ParameterDialogOf<format::SerialFormat> {
    Q_OBJECT
  public:
    explicit SerialNumberDialog(QWidget* parent = nullptr);

  protected:
    void ExchangeFields(DataExchange& dx) override;

  private:
    QLineEdit* pos_;
    QLineEdit* digits_;
    QLineEdit* initial_;
    QLineEdit* increment_;
    QCheckBox* spaceFill_;
};

// Template 123.
class InsertStringDialog : public ParameterDialogOf<TextAt> {
    Q_OBJECT
  public:
    explicit InsertStringDialog(QWidget* parent = nullptr);

  protected:
    void ExchangeFields(DataExchange& dx) override;

  private:
    QLineEdit* pos_;
    QLineEdit* textEdit_;
};

// Template 124. Both columns open at 0, so OK without editing is refused.
class DeleteColumnsDialog : public ParameterDialogOf<ColumnRange> {
    Q_OBJECT
  public:
    explicit DeleteColumnsDialog(QWidget* parent = nullptr);

  protected:
    void ExchangeFields(DataExchange& dx) override;

  private:
    QLineEdit* first_;
    QLineEdit* last_;
};

// Template 121: one line of text under a prompt the command sets.
class InputStringDialog : public ParameterDialogOf<Text> {
    Q_OBJECT
  public:
    explicit InputStringDialog(QWidget* parent = nullptr);
    QString prompt_;

  protected:
    void ExchangeFields(DataExchange& dx) override;
    void OnInitDialog() override;

  private:
    QLabel* promptLabel_;
    QLineEdit* textEdit_;
};

// Template 122: one integer (no range check) under a prompt the command sets.
class InputNumberDialog : public ParameterDialogOf<Columns> {
    Q_OBJECT
  public:
    explicit InputNumberDialog(QWidget* parent = nullptr);
    QString prompt_;

  protected:
    void ExchangeFields(DataExchange& dx) override;
    void OnInitDialog() override;

  private:
    QLabel* promptLabel_;
    QLineEdit* valueEdit_;
};

// Template 107.
class ReplaceDialog : public ParameterDialogOf<ReplaceText> {
    Q_OBJECT
  public:
    explicit ReplaceDialog(QWidget* parent = nullptr);

  protected:
    void ExchangeFields(DataExchange& dx) override;

  private:
    QLineEdit* searchEdit_;
    QLineEdit* replaceEdit_;
};

// Template 111.
class RangeReplaceDialog : public ParameterDialogOf<ReplaceBetween> {
    Q_OBJECT
  public:
    explicit RangeReplaceDialog(QWidget* parent = nullptr);

  protected:
    void ExchangeFields(DataExchange& dx) override;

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
    void ExchangeFields(DataExchange& dx) override;

  private:
    QLineEdit* countEdit_;
};

}  // namespace quillory::ui
