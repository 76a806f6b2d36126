/*
 * Edits the key bindings in a dialog with a key list, modifier boxes and a command list. The
 * selection lives twice, in the widgets and in member fields: StoreFields copies widgets to
 * fields, LoadFields copies back with the list signals blocked. Each handler stores first, works
 * on the fields and loads last. Picking a command changes the shared bindings and the main
 * window's menu texts at once, so OK only has to write the bindings to their file. Row numbers
 * carry meaning: a key row is an index into the bindings' key table, and command row 0 stands for
 * no command.
 */
#include "ui/key_customize_dlg.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/dialogs_base.h"
#include "ui/menu_key_text.h"

namespace quillory {

namespace {

const char kTitle[] = "キーカスタマイズ";
const char kNoCommand[] = "（なし）";
const char kFileTitle[] = "ｷｰ定義ﾌｧｲﾙ名の入力";
const char kFileFilter[] = "KEYﾌｧｲﾙ(*.KEY) (*.KEY *.key);;全てのﾌｧｲﾙ(*.*) (*)";
const char kMsgCannotSave[] = "保存できません";
const char kMsgCannotLoad[] = "読み込めません";
// How many entries from the start of the key table are offered while no modifier is checked.
constexpr int kFunctionKeys = 12;

std::string LocalPath(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

}  // namespace

KeyCustomizeDialog::KeyCustomizeDialog(KeyBindingList& bindings, const CommandNameTable& commands,
                                       QWidget* mainWindow, QWidget* parent)
    : QDialog(parent), bindings_(bindings), commands_(commands), mainWnd_(mainWindow) {
    setWindowTitle(QString::fromUtf8(kTitle));
    ui::ApplyDialogColours(this);

    keyList_ = new QListWidget(this);
    keyList_->setObjectName(QStringLiteral("159"));
    commandList_ = new QListWidget(this);
    commandList_->setObjectName(QStringLiteral("164"));
    for (QListWidget* l : {keyList_, commandList_}) {
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    ctrlBox_ = new QCheckBox(QStringLiteral("Ctrl(&C)"), this);
    shiftBox_ = new QCheckBox(QStringLiteral("Shift(&S)"), this);
    altBox_ = new QCheckBox(QStringLiteral("Alt(&A)"), this);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setDefault(true);
    saveButton_ = new QPushButton(QString::fromUtf8("保存(&S)"), this);
    loadButton_ = new QPushButton(QString::fromUtf8("読込(&R)"), this);
    // Controls are named by their template identifiers.
    ctrlBox_->setObjectName(QStringLiteral("160"));
    shiftBox_->setObjectName(QStringLiteral("161"));
    altBox_->setObjectName(QStringLiteral("162"));
    okButton_->setObjectName(QStringLiteral("1"));
    saveButton_->setObjectName(QStringLiteral("155"));
    loadButton_->setObjectName(QStringLiteral("156"));
    auto* keyLabel = new QLabel(QString::fromUtf8("キー(&K):"), this);
    keyLabel->setBuddy(keyList_);
    auto* commandLabel = new QLabel(QString::fromUtf8("メニュー(&M):"), this);
    commandLabel->setBuddy(commandList_);

    auto* keyColumn = new QVBoxLayout;
    keyColumn->addWidget(keyLabel);
    keyColumn->addWidget(keyList_, 1);
    auto* boxColumn = new QVBoxLayout;
    boxColumn->addSpacing(keyLabel->sizeHint().height());
    boxColumn->addWidget(ctrlBox_);
    boxColumn->addWidget(shiftBox_);
    boxColumn->addWidget(altBox_);
    boxColumn->addStretch(1);
    auto* commandColumn = new QVBoxLayout;
    commandColumn->addWidget(commandLabel);
    commandColumn->addWidget(commandList_, 1);
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addSpacing(keyLabel->sizeHint().height());
    buttonColumn->addWidget(okButton_);
    buttonColumn->addSpacing(8);
    buttonColumn->addWidget(saveButton_);
    buttonColumn->addWidget(loadButton_);
    buttonColumn->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->addLayout(keyColumn, 3);
    row->addLayout(boxColumn, 0);
    row->addLayout(commandColumn, 5);
    row->addLayout(buttonColumn, 0);

    // Wide enough for the longest key text and command name, at least 248 x 139 dialog units.
    const QFontMetrics fm(font());
    // Room beside the text for the scroll bar, which is always shown, plus frames and some
    // padding. Both lists use it.
    const int bar =
        style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4 * keyList_->frameWidth() + 12;
    keyList_->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Alt+Shift+Ctrl+BackSpace")) +
                              bar);
    int widest = 0;
    for (const std::string& name : commands_.Names())
        widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(name)));
    commandList_->setMinimumWidth(widest + bar);
    const QSize hint = minimumSizeHint();
    // A horizontal dialog unit is a quarter of the average character width, a vertical one an
    // eighth of the font height. With 8 by 16 pixel characters the minimum is 496 by 278 pixels.
    resize(std::max(hint.width(), 248 * fm.averageCharWidth() / 4),
           std::max(hint.height(), 139 * fm.height() / 8));

    // clicked comes only from the user, unlike toggled, so LoadFields can set the boxes without
    // running OnCheckModifier.
    connect(ctrlBox_, &QCheckBox::clicked, this, &KeyCustomizeDialog::OnCheckModifier);
    connect(shiftBox_, &QCheckBox::clicked, this, &KeyCustomizeDialog::OnCheckModifier);
    connect(altBox_, &QCheckBox::clicked, this, &KeyCustomizeDialog::OnCheckModifier);
    connect(keyList_, &QListWidget::currentRowChanged, this, &KeyCustomizeDialog::OnSelectKey);
    connect(commandList_, &QListWidget::currentRowChanged, this,
            &KeyCustomizeDialog::OnSelectCommand);
    connect(okButton_, &QPushButton::clicked, this, &KeyCustomizeDialog::OnOk);
    connect(saveButton_, &QPushButton::clicked, this, &KeyCustomizeDialog::OnSave);
    connect(loadButton_, &QPushButton::clicked, this, &KeyCustomizeDialog::OnLoad);

    // The boxes must take the initial modifier fields first, because FillCommandList reads the
    // widgets back through StoreFields and would otherwise replace those fields. The second call
    // selects the command row found for the first key, which needs the filled list.
    LoadFields();
    FillKeyList();
    FillCommandList();
    LoadFields();
}

void KeyCustomizeDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show centres the dialog; a later one leaves it where the user moved it.
    if (centred_) return;
    centred_ = true;
    ui::CenterOverParent(this);
}

// A list without a current row yields -1, which the users of the indices have to check for.
void KeyCustomizeDialog::StoreFields() {
    keyIndex_ = keyList_->currentRow();
    commandIndex_ = commandList_->currentRow();
    alt_ = altBox_->isChecked() ? 1 : 0;
    ctrl_ = ctrlBox_->isChecked() ? 1 : 0;
    shift_ = shiftBox_->isChecked() ? 1 : 0;
}

// Were the lists not blocked, setting the command row would run OnSelectCommand, and merely
// displaying a binding would edit the bindings and menus.
void KeyCustomizeDialog::LoadFields() {
    // Programmatic changes are no user selections.
    const QSignalBlocker b1(keyList_), b2(commandList_);
    keyList_->setCurrentRow(keyIndex_);
    commandList_->setCurrentRow(commandIndex_);
    altBox_->setChecked(alt_ != 0);
    ctrlBox_->setChecked(ctrl_ != 0);
    shiftBox_->setChecked(shift_ != 0);
}

void KeyCustomizeDialog::FillKeyList() {
    const QSignalBlocker block(keyList_);
    keyList_->setUpdatesEnabled(false);
    keyList_->clear();
    const bool any = alt_ || ctrl_ || shift_;
    // Without a modifier the list is just the head of the full one, so row i means KeyCodeAt(i) in
    // both forms and needs no translation.
    const int count = any ? bindings_.KeyCount() : kFunctionKeys;
    const std::string prefix = bindings_.KeyText(0, alt_, shift_, ctrl_);  // 0: no name
    for (int i = 0; i < count; ++i)
        keyList_->addItem(QString::fromStdString(prefix + bindings_.KeyNameAt(i)));
    keyList_->setUpdatesEnabled(true);
    // The signal blocker is still active here, so this does not reach OnSelectKey; the caller has
    // to look up the command of the new first row itself.
    keyList_->setCurrentRow(0);
}

void KeyCustomizeDialog::FillCommandList() {
    {
        const QSignalBlocker block(commandList_);
        commandList_->setUpdatesEnabled(false);
        commandList_->clear();
        commandList_->addItem(QString::fromUtf8(kNoCommand));
        for (const std::string& name : commands_.Names())
            commandList_->addItem(QString::fromStdString(name));
        commandList_->setUpdatesEnabled(true);
    }
    // Filling the list leaves the choice only in the field; a LoadFields call must follow to show
    // it.
    commandIndex_ = CurrentCommand();
}

// Finds the command list row for the selected key and modifiers. It stores the widgets first,
// overwriting commandIndex_ too, so callers assign the result afterwards. Row 0 answers for no
// selected key, an unbound combination and a command absent from the table.
int KeyCustomizeDialog::CurrentCommand() {
    StoreFields();
    if (keyIndex_ < 0 || keyIndex_ >= bindings_.KeyCount()) return 0;
    const std::uint32_t command =
        bindings_.FindCommand(bindings_.KeyCodeAt(keyIndex_), alt_, shift_, ctrl_);
    if (command == 0) return 0;
    const int pos = commands_.IndexOf(command);
    // Row 0 is taken by the "no command" entry, so table position 4 is row 5.
    return pos < 0 ? 0 : pos + 1;
}

void KeyCustomizeDialog::OnCheckModifier() {
    // The new modifier state must be in the fields before FillKeyList, which takes the list length
    // and the key prefix from them.
    StoreFields();
    FillKeyList();
    commandIndex_ = CurrentCommand();
    LoadFields();
}

void KeyCustomizeDialog::OnSelectKey() {
    StoreFields();
    commandIndex_ = CurrentCommand();
    LoadFields();
}

void KeyCustomizeDialog::OnSelectCommand() {
    StoreFields();
    // The upper bound for the command is inclusive, as the list has one row more than the table.
    // An unusable selection changes no binding.
    if (keyIndex_ < 0 || keyIndex_ >= keyList_->count() || commandIndex_ < 0 ||
        commandIndex_ > commands_.GetSize()) {
        LoadFields();
        return;
    }
    const std::uint32_t key = bindings_.KeyCodeAt(keyIndex_);
    const int b = bindings_.FindBinding(key, alt_, shift_, ctrl_);
    std::uint32_t newCommand = 0;
    // Undoes the shift by the extra first row: row 3 is the id at index 2. Row 0 leaves the id at
    // 0.
    if (commandIndex_ > 0) newCommand = commands_.Ids()[static_cast<size_t>(commandIndex_ - 1)];

    if (b != -1) {
        // Read before the binding is removed or overwritten, since the menu item of the former
        // command has to be corrected afterwards.
        const std::uint32_t oldCommand = bindings_.GetAt(b).command();
        if (commandIndex_ == 0)
            bindings_.RemoveAt(b);
        else
            bindings_.SetCommand(b, newCommand);
        // The old command's item shows another key of it, or none.
        const int other = bindings_.FindByCommand(oldCommand);
        // The search runs after the change, so it cannot return the combination just taken away.
        // Example: a command bound to two combinations loses one, and its menu item then shows the
        // other; with none left it gets no key text.
        if (other != -1)
            SetMenuKeyText(mainWnd_,
                           QString::fromStdString(bindings_.KeyText(bindings_.GetAt(other))),
                           oldCommand);
        else
            SetMenuKeyText(mainWnd_, std::nullopt, oldCommand);
    } else if (commandIndex_ > 0) {
        // Reached only for an unbound combination, so it never gets a second entry. Choosing "no
        // command" for an unbound one adds nothing.
        bindings_.Add(KeyBinding(key, alt_, shift_, ctrl_, newCommand));
    }
    // The row's text already holds modifiers and key name. The newly picked combination is shown
    // even if the command has other keys as well.
    if (commandIndex_ > 0) SetMenuKeyText(mainWnd_, keyList_->item(keyIndex_)->text(), newCommand);
    // A shortcut the combination took or gave back shows where it now works.
    UpdateShortcutTexts(bindings_, mainWnd_);
    LoadFields();
}

void KeyCustomizeDialog::OnSave() {
    const std::optional<QString> name = AskFileName(true);
    if (!name) return;
    if (!bindings_.Save(LocalPath(*name))) ShowMessage(QString::fromUtf8(kMsgCannotSave));
    LoadFields();
}

void KeyCustomizeDialog::OnLoad() {
    const std::optional<QString> name = AskFileName(false);
    if (!name) return;
    // The selected key may be bound differently in the loaded set, so its command is looked up
    // again; after a failure the old row stays.
    if (bindings_.Load(LocalPath(*name)))
        commandIndex_ = CurrentCommand();
    else
        ShowMessage(QString::fromUtf8(kMsgCannotLoad));
    LoadFields();
}

void KeyCustomizeDialog::OnOk() {
    StoreFields();
    if (!bindings_.Save()) ShowMessage(QString::fromUtf8(kMsgCannotSave));
    accept();
}

std::optional<QString> KeyCustomizeDialog::AskFileName(bool forSave) {
    // A hook, when set, answers in place of the dialog, and its empty result counts as cancelling.
    if (g_fileNameHook) return g_fileNameHook(forSave);
    QString dir;
    if (!bindings_.GetPath().empty())
        dir = QFileInfo(QFile::decodeName(QByteArray::fromStdString(bindings_.GetPath())))
                  .absolutePath();
    QFileDialog dlg(this, QString::fromUtf8(kFileTitle), dir, QString::fromUtf8(kFileFilter));
    // Appended to a typed name that has no suffix.
    dlg.setDefaultSuffix(QStringLiteral("KEY"));
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // Opening accepts the name of a file that does not exist (the load then reports it).
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setAcceptMode(forSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().constFirst();
}

void KeyCustomizeDialog::ShowMessage(const QString& text) {
    ui::ShowMessage(this, text, ui::MessageKind::Exclamation);
}

}  // namespace quillory
