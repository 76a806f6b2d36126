// The editor settings dialog: the program to start, typed or browsed for.
#pragma once

#include <string>
#include <utility>

#include <QDialog>

class QLineEdit;

namespace quillory {

class EditorDialog : public QDialog {
    Q_OBJECT
  public:
    enum { IDD = 125 };
    enum ControlId { IDC_EDITOR = 105, IDC_BROWSE = 106 };

    explicit EditorDialog(QWidget* parent = nullptr);

    // The field into its control, and back.
    void LoadFields();
    void StoreFields();
    // The browse button: an existing file's full path replaces the field.
    void OnBrowse();
    void accept() override;

    // The editor's command line the field shows.
    const std::string& Editor() const { return editor_; }
    void SetEditor(std::string editor) { editor_ = std::move(editor); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::string editor_;
    QLineEdit* edit_;
    bool initialized_ = false;
};

}  // namespace quillory
