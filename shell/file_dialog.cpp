/*
 * Offers the text encodings for saving and reopening, and gives Qt's file dialog Japanese column
 * texts. An encoding choice travels as an index into kChoices: ChoiceOf and ChoiceOfGuess turn a
 * form or a guess into an index, the combo box and the reopen list show their rows in table order,
 * and FormOfChoice turns the picked index back into an output form. FitFileDialogColumns is
 * independent of that and has to run on a dialog before it is shown.
 */
#include "shell/file_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QTreeView>
#include <QVBoxLayout>

#include <array>

#include "convert/codes.h"
#include "res/strings.h"
#include "settings/settings_store.h"

namespace quillory {

namespace {

// Qt names a file's type from the system's MIME descriptions, in the locale's language
// ("Folder" under C.UTF-8); the dialog is Japanese, so its types are too. Qt asks from its
// file information thread: nothing here touches shared state.
class JapaneseTypes : public QFileIconProvider {
  public:
    // Folders are tested first, since a folder named "old.txt" has a suffix too. Only the last
    // suffix counts: "a.tar.gz" is shown as a "GZ" file.
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("フォルダー");
        const QString suffix = info.suffix();
        if (suffix.isEmpty()) return QStringLiteral("ファイル");
        return QStringLiteral("%1 ファイル").arg(suffix.toUpper());
    }
};

// The sizes and dates in Japanese too: Qt writes them in the system locale ("51 bytes",
// "21 Dec 2026" under C.UTF-8).
class JapaneseSizesAndDates : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        // Columns 1 and 3 of the file system model are size and modification date. Other roles and
        // columns, a folder's size and an invalid date fall through to the model's own data.
        if (role == Qt::DisplayRole && (index.column() == 1 || index.column() == 3))
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
                // The index belongs to this proxy and must be mapped first; the file system model
                // can only look up its own indexes.
                const QFileInfo info = files->fileInfo(mapToSource(index));
                const QLocale japanese(QLocale::Japanese, QLocale::Japan);
                if (index.column() == 3 && info.lastModified().isValid())
                    return japanese.toString(info.lastModified(), QLocale::ShortFormat);
                if (index.column() == 1 && info.isFile())
                    return japanese.formattedDataSize(info.size());
            }
        return QIdentityProxyModel::data(index, role);
    }
};

using codes::Encoding;

// The position in this table is the choice index used by both the combo box and the list, so
// inserting or moving an entry changes what each number means. Entry 0 is also the fallback and
// must stay Shift-JIS.
constexpr std::array<EncodingChoice, 7> kChoices = {{
    {res::kChoiceShiftJis, Encoding::ShiftJis, false},
    {res::kChoiceUtf8, Encoding::Utf8, false},
    {res::kChoiceUtf8Bom, Encoding::Utf8, true},
    {res::kChoiceUtf16Le, Encoding::Utf16Le, true},
    {res::kChoiceUtf16Be, Encoding::Utf16Be, true},
    {res::kChoiceEucJp, Encoding::EucJp, false},
    {res::kChoiceJis, Encoding::Iso2022Jp, false},
}};

// The byte order mark tells entries apart only for UTF-8: with a mark it gives 2, without one 1.
// UTF-16 LE gives 3 either way. An encoding that is not in the table gives 0.
int ChoiceOfEncoding(Encoding e, bool bom) {
    for (std::size_t i = 0; i < kChoices.size(); ++i)
        if (kChoices[i].encoding == e && (e != Encoding::Utf8 || kChoices[i].bom == bom))
            return static_cast<int>(i);
    return 0;
}

}  // namespace

std::span<const EncodingChoice> EncodingChoices() {
    return kChoices;
}

int ChoiceOf(const codes::OutputForm& form) {
    return ChoiceOfEncoding(form.encoding, form.bom);
}

std::optional<int> ChoiceOfGuess(const codes::EncodingGuess& guess) {
    // Binary data has no matching text encoding, so no entry is suggested, rather than falling
    // back to entry 0.
    if (guess.encoding == Encoding::Binary) return std::nullopt;
    // ASCII is Shift-JIS as it stands.
    return ChoiceOfEncoding(guess.encoding, guess.bom);
}

codes::OutputForm FormOfChoice(int index, const codes::OutputForm& current,
                               SettingsStore& settings) {
    // An index out of range, such as the -1 of a combo box with nothing selected, counts as
    // Shift-JIS.
    if (index < 0 || index >= static_cast<int>(kChoices.size())) index = 0;
    const EncodingChoice& c = kChoices[static_cast<std::size_t>(index)];
    if (c.encoding == Encoding::ShiftJis) return codes::OutputForm();
    // Choosing the encoding already in use returns the current form whole, so details the table
    // does not hold survive, such as its JIS options or a UTF-16 form without a mark.
    if (current.encoding == c.encoding && (c.encoding != Encoding::Utf8 || current.bom == c.bom))
        return current;
    codes::OutputForm form(c.encoding, c.bom);
    // The settings are read only on a change to JIS from another encoding; a form that is already
    // JIS was returned above with its own options.
    if (c.encoding == Encoding::Iso2022Jp) {
        form.jis.kana = codes::KanaMethodFromSetting(settings.ReadInt("Jis", "Kana", 0));
        form.jis.designation = settings.ReadInt("Jis", "Jis", 1);
        form.jis.asciiAtLineEnd = settings.ReadInt("System", "JisAsciiEol", 0) != 0;
    }
    return form;
}

QComboBox* AddEncodingChoice(QFileDialog& dialog, const codes::OutputForm& current) {
    auto* combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("encodingCombo"));
    for (const EncodingChoice& c : kChoices) combo->addItem(QString::fromUtf8(c.name));
    // Set from the current form, so leaving the box untouched keeps the encoding. The caller reads
    // the index back for FormOfChoice; the dialog owns the box.
    combo->setCurrentIndex(ChoiceOf(current));
    auto* label = new QLabel(QString::fromUtf8(res::kSaveEncodingLabel), &dialog);
    label->setBuddy(combo);
    // Qt's own dialog lays its rows out in a grid: the encoding goes below the file type.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // Taken once, before anything is added: adding the label raises the row count, and a
        // second call would put the box one row lower.
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(combo, row, 1);
    } else if (dialog.layout()) {
        dialog.layout()->addWidget(label);
        dialog.layout()->addWidget(combo);
    }
    return combo;
}

std::optional<int> AskReopenEncoding(QWidget* parent, int current, std::optional<int> guessed) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("reopenEncoding"));
    dialog.setWindowTitle(QString::fromUtf8(res::kReopenTitle));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("encodingList"));
    for (std::size_t i = 0; i < kChoices.size(); ++i) {
        QString name = QString::fromUtf8(kChoices[i].name);
        // Marks the guessed entry in its text only. The row number still equals the table index,
        // which is what gets returned.
        if (guessed && *guessed == static_cast<int>(i))
            name = QString::fromUtf8(res::kChoiceGuessed).arg(name);
        list->addItem(name);
    }
    list->setCurrentRow(current);
    auto* label = new QLabel(QString::fromUtf8(res::kReopenLabel), &dialog);
    label->setBuddy(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // Needs the items in place, since the height comes from row 0. Seven choices get the height of
    // eight rows, so the list shows them without scrolling.
    list->setMinimumHeight(list->sizeHintForRow(0) * static_cast<int>(kChoices.size() + 1));
    // Cancelling and accepting with no row selected both come back as no choice.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
    return list->currentRow();
}

void FitFileDialogColumns(QFileDialog& dialog) {
    // Comes first because the proxy model and the tree view looked up below belong to Qt's own
    // widget dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* types = new JapaneseTypes;
    dialog.setIconProvider(types);
    // The dialog does not take ownership of an icon provider, and this one is no QObject that
    // could have a parent, so it is deleted when the dialog goes.
    QObject::connect(&dialog, &QObject::destroyed, [types] { delete types; });
    // A file dialog holds one proxy model at a time; setting another one later would replace these
    // texts.
    dialog.setProxyModel(new JapaneseSizesAndDates(&dialog));
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    // If Qt's inner widgets are not found, only the column fitting is dropped; the Japanese texts
    // stay in place.
    if (!model || !tree) return;
    // The sizes, types and dates arrive after the names: the columns are fitted once a folder
    // has loaded, the name column keeping what is left.
    QPointer<QTreeView> view(tree);
    // Fires for each folder that finishes loading, so the widths follow the user from folder to
    // folder. The loop starts at 1 to leave out the name column.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, [view] {
        if (!view) return;
        for (int column = 1; column < view->header()->count(); ++column)
            view->resizeColumnToContents(column);
    });
}

}  // namespace quillory
