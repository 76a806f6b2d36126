#include "shell/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace quillory {

bool InstallQtTranslations() {
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    // The whole program speaks Japanese, whatever the locale says.
    auto* t = new QTranslator(app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!t->load(QStringLiteral("qtbase_ja"), dir) && !t->load(QStringLiteral("qt_ja"), dir)) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
#ifdef QUILLORY_HAVE_QT_JA_EXTRA
    // Ours after Qt's: the translator installed last is asked first, and it holds only what
    // qtbase_ja lacks.
    auto* extra = new QTranslator(app);
    if (extra->load(QStringLiteral(":/translations/quillory_qt_ja.qm")))
        QCoreApplication::installTranslator(extra);
    else
        delete extra;
#endif
    return true;
}

}  // namespace quillory
