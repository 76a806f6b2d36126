// What every dialog and message box of the program shares: the message boxes (replaceable, so
// tests never block), the dialog colours, the placement over the parent, and the field exchange
// with its checks ("整数を入力してください。", the range message, typed text to code page 932).
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include "convert/code_table.h"

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QVBoxLayout;
class QPushButton;
class QWidget;

namespace quillory::ui {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

inline constexpr const char kMsgEnterInteger[] = "整数を入力してください。";
inline constexpr const char kMsgEnterIntegerRange[] = "%1 から %2 迄の整数を入力してください。";

enum class MessageKind {
    Exclamation,  // OK only, exclamation icon
    Question,     // OK and Cancel, question icon
    YesNoCancel,  // Yes, No and Cancel, exclamation icon
    YesNo,        // Yes and No, question icon
};

// The program's one message box, captioned "Quillory"; returns kIdOk, kIdCancel, kIdYes or
// kIdNo.
int ShowMessage(QWidget* parent, const QString& text, MessageKind kind);

// Replaces how message boxes are shown (tests record them instead); returns the previous hook.
// An empty hook restores the real message box.
using MessageHook = std::function<int(QWidget* parent, const QString& text, MessageKind kind)>;
MessageHook SetMessageHook(MessageHook hook);

// Runs a modal dialog; returns QDialog::Accepted or Rejected. Tests replace the runner to drive
// the dialog without a nested event loop. An empty runner restores exec().
using DialogRunner = std::function<int(QDialog& dialog)>;
DialogRunner SetDialogRunner(DialogRunner runner);
int RunDialog(QDialog& dialog);

// The program's dialog colours: grey background (192, 192, 192), black text.
void ApplyDialogColours(QWidget* widget);

// Moves a dialog so that it is centred over its parent's client area (integer halves), or over
// the desktop when it has no parent. Its size is kept; nothing keeps it on the screen.
void CenterOverParent(QWidget* dialog);

// The exchange between a dialog's fields and its controls. Loading never fails; saving stops at
// the first field that fails: its message is shown, the focus goes back to its control and the
// dialog stays open.
class DataExchange {
  public:
    DataExchange(QWidget* dialog, bool save,
                 std::map<QLineEdit*, std::pair<QString, std::string>>* prefill,
                 codes::CodeTable* table = nullptr)
        : dialog_(dialog), save_(save), prefill_(prefill), table_(table) {}
    bool Saving() const { return save_; }
    bool Failed() const { return failed_; }

    // A signed decimal integer.
    void Int(QLineEdit* edit, int& value);
    // The same, then checked against lo..hi.
    void IntRange(QLineEdit* edit, int& value, int lo, int hi);
    // Code page 932 bytes shown as Unicode; typed text is converted back on save. Text that was
    // not edited keeps its original bytes, also bytes that have no Unicode form. With the
    // document's table, characters beyond code page 932 take its codes (an emoji finds emoji).
    void Text(QLineEdit* edit, std::string& bytes);
    void Check(QCheckBox* box, int& value);

  private:
    void Fail(QWidget* control, const QString& message);
    QWidget* dialog_;
    bool save_;
    bool failed_ = false;
    std::map<QLineEdit*, std::pair<QString, std::string>>* prefill_;
    codes::CodeTable* table_;
};

// The base of the parameter dialogs: fields are moved into the controls when the dialog first
// shows, then it centres itself; OK moves them back and closes only when every field passes.
class DialogBase : public QDialog {
    Q_OBJECT
  public:
    // The dialog's object name is "dialog" and its template number; controls are named by their
    // numbers ("114"), OK "1" and Cancel "2".
    DialogBase(QWidget* parent, int templateId, const QString& title);

    // Moves the fields into the controls.
    void LoadFields();
    // Moves them back out of the controls; false when a field failed.
    bool StoreFields();
    void setVisible(bool visible) override;
    void accept() override;

    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    // The table of the document the typed text is for; without one, only code page 932.
    void SetCodeTable(codes::CodeTable* table) { table_ = table; }

  protected:
    virtual void ExchangeFields(DataExchange& dx) = 0;
    // The framework's initialisation (fields into controls), then the placement.
    virtual void OnInitDialog();

    // Builders for the usual layout: labelled fields on the left, OK and Cancel on the right.
    QLineEdit* AddEdit(int id, const QString& label);
    QCheckBox* AddCheck(int id, const QString& label);
    void AddWidgetRow(QWidget* left, QWidget* right);
    QPushButton* AddButton(int id, const QString& text);
    void AddToButtonColumn(QWidget* widget);
    void FinishLayout(bool withCancel = true);

  private:
    bool initDone_ = false;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QGridLayout* fields_ = nullptr;
    QVBoxLayout* buttons_ = nullptr;
    int row_ = 0;
    std::map<QLineEdit*, std::pair<QString, std::string>> prefill_;
    codes::CodeTable* table_ = nullptr;
};

// "「X」(U+XXXX) はシフトJISで表せない文字です。"
QString UnencodableMessage(char32_t c);

}  // namespace quillory::ui
