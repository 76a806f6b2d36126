#include "shell/file_dialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QTreeView>

namespace quillory {

namespace {

// Qt names a file's type from the system's MIME descriptions, in the locale's language
// ("Folder" under C.UTF-8); the dialog is Japanese, so its types are too. Qt asks from its
// file information thread: nothing here touches shared state.
class JapaneseTypes : public QFileIconProvider {
  public:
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
        if (role == Qt::DisplayRole && (index.column() == 1 || index.column() == 3))
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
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

}  // namespace

void FitFileDialogColumns(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* types = new JapaneseTypes;
    dialog.setIconProvider(types);
    QObject::connect(&dialog, &QObject::destroyed, [types] { delete types; });
    dialog.setProxyModel(new JapaneseSizesAndDates(&dialog));
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!model || !tree) return;
    // The sizes, types and dates arrive after the names: the columns are fitted once a folder
    // has loaded, the name column keeping what is left.
    QPointer<QTreeView> view(tree);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, [view] {
        if (!view) return;
        for (int column = 1; column < view->header()->count(); ++column)
            view->resizeColumnToContents(column);
    });
}

}  // namespace quillory
