// The key customization dialog: pick a key with modifiers, then a command; picking the command
// creates, changes or removes the binding at once and updates the menu key texts.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "keys/command_names.h"
#include "keys/keycust.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace quillory {

class KeyCustomizeDialog : public QDialog {
    Q_OBJECT
  public:
    enum { IDD = 135 };

    // Works directly on `bindings`; `mainWindow`'s menu bar receives the key texts.
    KeyCustomizeDialog(KeyBindingList& bindings, const CommandNameTable& commands,
                       QWidget* mainWindow, QWidget* parent = nullptr);

    QListWidget* KeyList() const { return keyList_; }
    QListWidget* CommandList() const { return commandList_; }
    QCheckBox* CtrlBox() const { return ctrlBox_; }
    QCheckBox* ShiftBox() const { return shiftBox_; }
    QCheckBox* AltBox() const { return altBox_; }
    QPushButton* OkButton() const { return okButton_; }
    QPushButton* SaveButton() const { return saveButton_; }
    QPushButton* LoadButton() const { return loadButton_; }

    // Replaces the file dialogs of every instance (tests; empty: the real ones): returns the
    // chosen name, or nullopt for a cancelled dialog. Messages go through ui::ShowMessage.
    static inline std::function<std::optional<QString>(bool forSave)> g_fileNameHook;

  protected:
    // The file dialogs and message boxes; subclasses may replace them.
    virtual std::optional<QString> AskFileName(bool forSave);
    virtual void ShowMessage(const QString& text);

    void showEvent(QShowEvent* e) override;

  private:
    // The fields the controls show.
    int keyIndex_ = -1;
    int commandIndex_ = -1;
    int alt_ = 0;
    int ctrl_ = 0;
    int shift_ = 0;

    void LoadFields();
    void StoreFields();
    void FillKeyList();
    void FillCommandList();
    int CurrentCommand();
    void OnCheckModifier();
    void OnSelectKey();
    void OnSelectCommand();
    void OnSave();
    void OnLoad();
    void OnOk();

    KeyBindingList& bindings_;
    const CommandNameTable& commands_;
    QWidget* mainWnd_;
    bool centred_ = false;

    QListWidget* keyList_ = nullptr;
    QListWidget* commandList_ = nullptr;
    QCheckBox* ctrlBox_ = nullptr;
    QCheckBox* shiftBox_ = nullptr;
    QCheckBox* altBox_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
};

}  // namespace quillory
