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

class CKeyCustomizeDlg : public QDialog {
    Q_OBJECT
  public:
    enum { IDD = 135 };

    // Works directly on `bindings`; `mainWindow`'s menu bar receives the key texts.
    CKeyCustomizeDlg(CKeycustList& bindings, const CCommandNameTable& commands, QWidget* mainWindow,
                     QWidget* parent = nullptr);

    // The fields the controls show.
    int m_nKeyIndex = -1;
    int m_nCommandIndex = -1;
    int m_bAlt = 0;
    int m_bCtrl = 0;
    int m_bShift = 0;

    QListWidget* KeyList() const { return m_keyList; }
    QListWidget* CommandList() const { return m_commandList; }
    QCheckBox* CtrlBox() const { return m_ctrlBox; }
    QCheckBox* ShiftBox() const { return m_shiftBox; }
    QCheckBox* AltBox() const { return m_altBox; }
    QPushButton* OkButton() const { return m_okButton; }
    QPushButton* SaveButton() const { return m_saveButton; }
    QPushButton* LoadButton() const { return m_loadButton; }

    // Replaces the file dialogs of every instance (tests; empty: the real ones): returns the
    // chosen name, or nullopt for a cancelled dialog. Messages go through ui::ShowMessage.
    static inline std::function<std::optional<QString>(bool forSave)> s_fileNameHook;

  protected:
    // The file dialogs and message boxes; subclasses may replace them.
    virtual std::optional<QString> AskFileName(bool forSave);
    virtual void ShowMessage(const QString& text);

    void showEvent(QShowEvent* e) override;

  private:
    void UpdateData(bool save);
    void FillKeyList();
    void FillCommandList();
    int CurrentCommand();
    void OnCheckModifier();
    void OnSelectKey();
    void OnSelectCommand();
    void OnSave();
    void OnLoad();
    void OnOk();

    CKeycustList& m_bindings;
    const CCommandNameTable& m_commands;
    QWidget* m_pMainWnd;
    bool m_bCentred = false;

    QListWidget* m_keyList = nullptr;
    QListWidget* m_commandList = nullptr;
    QCheckBox* m_ctrlBox = nullptr;
    QCheckBox* m_shiftBox = nullptr;
    QCheckBox* m_altBox = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_loadButton = nullptr;
};

}  // namespace quillory
