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
class CTargetLinesDlg : public CQuilloryDialog {
    Q_OBJECT
  public:
    explicit CTargetLinesDlg(QWidget* parent = nullptr);
    int m_nStartLine = 1;
    int m_nEndLine = 0;
    std::string m_strSearch;
    int m_nInterval = 1;
    int m_nLineCount = 0;  // the document's number of lines, for "全行(&A)"

    void OnAllLines();

  protected:
    void DoDataExchange(CDataExchange& dx) override;

  private:
    QLineEdit* m_start;
    QLineEdit* m_end;
    QLineEdit* m_search;
    QLineEdit* m_interval;
};

// Template 103.
class CEmbedStringDlg : public CQuilloryDialog {
    Q_OBJECT
  public:
    explicit CEmbedStringDlg(QWidget* parent = nullptr);
    int m_nEmbedPos = 1;
    std::string m_strEmbed;

  protected:
    void DoDataExchange(CDataExchange& dx) override;

  private:
    QLineEdit* m_pos;
    QLineEdit* m_text;
};

// Template 104.
class CSerialNumberDlg : public CQuilloryDialog {
    Q_OBJECT
  public:
    explicit CSerialNumberDlg(QWidget* parent = nullptr);
    int m_nSerialPos = 1;
    int m_nSerialDigits = 1;
    int m_nSerialInitial = 1;
    int m_nSerialIncrement = 1;
    int m_bSerialSpaceFill = 1;

  protected:
    void DoDataExchange(CDataExchange& dx) override;

  private:
    QLineEdit* m_pos;
    QLineEdit* m_digits;
    QLineEdit* m_initial;
    QLineEdit* m_increment;
    QCheckBox* m_spaceFill;
};

// Template 123.
class CInsertStringDlg : public CQuilloryDialog {
    Q_OBJECT
  public:
    explicit CInsertStringDlg(QWidget* parent = nullptr);
    int m_nInsertPos = 1;
    std::string m_strInsert;

  protected:
    void DoDataExchange(CDataExchange& dx) override;

  private:
    QLineEdit* m_pos;
    QLineEdit* m_text;
};

// Template 124. Both columns open at 0, so OK without editing is refused.
class CDeleteColumnsDlg : public CQuilloryDialog {
    Q_OBJECT
  public:
    explicit CDeleteColumnsDlg(QWidget* parent = nullptr);
    int m_nFirstColumn = 0;
    int m_nLastColumn = 0;

  protected:
    void DoDataExchange(CDataExchange& dx) override;

  private:
    QLineEdit* m_first;
    QLineEdit* m_last;
};

// Template 121: one line of text under a prompt the command sets.
class CInputStringDlg : public CQuilloryDialog {
    Q_OBJECT
  public:
    explicit CInputStringDlg(QWidget* parent = nullptr);
    QString m_strPrompt;
    std::string m_strText;

  protected:
    void DoDataExchange(CDataExchange& dx) override;
    void OnInitDialog() override;

  private:
    QLabel* m_prompt;
    QLineEdit* m_text;
};

// Template 122: one integer (no range check) under a prompt the command sets.
class CInputNumberDlg : public CQuilloryDialog {
    Q_OBJECT
  public:
    explicit CInputNumberDlg(QWidget* parent = nullptr);
    QString m_strPrompt;
    int m_nValue = 0;

  protected:
    void DoDataExchange(CDataExchange& dx) override;
    void OnInitDialog() override;

  private:
    QLabel* m_prompt;
    QLineEdit* m_value;
};

// Template 107.
class CReplaceDlg : public CQuilloryDialog {
    Q_OBJECT
  public:
    explicit CReplaceDlg(QWidget* parent = nullptr);
    std::string m_strSearch;
    std::string m_strReplace;

  protected:
    void DoDataExchange(CDataExchange& dx) override;

  private:
    QLineEdit* m_search;
    QLineEdit* m_replace;
};

// Template 111.
class CRangeReplaceDlg : public CQuilloryDialog {
    Q_OBJECT
  public:
    explicit CRangeReplaceDlg(QWidget* parent = nullptr);
    std::string m_strStart;
    std::string m_strEnd;
    std::string m_strReplace;

  protected:
    void DoDataExchange(CDataExchange& dx) override;

  private:
    QLineEdit* m_start;
    QLineEdit* m_end;
    QLineEdit* m_replace;
};

// Template 109: shows the character count; OK only.
class CCharCountDlg : public CQuilloryDialog {
    Q_OBJECT
  public:
    explicit CCharCountDlg(QWidget* parent = nullptr);
    long m_nCount = 0;

  protected:
    void DoDataExchange(CDataExchange& dx) override;

  private:
    QLineEdit* m_count;
};

}  // namespace quillory::ui
