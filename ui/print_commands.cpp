/*
 * Runs page setup, printing and preview on one printer that lives as long as the program. Printing
 * and preview meet in PrintWithRange, which turns the printer's page range into arguments for
 * PrintDocument. Print fonts sit in a table keyed by view, filled from the profile when a view
 * attaches or first asks for its font.
 */
#include "ui/print_commands.h"

#include <map>

#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "ui/dialogs_base.h"

namespace quillory {

namespace {

// Entries are handed out by reference; std::map keeps a reference valid while other views come and
// go, until the entry's own view is destroyed.
std::map<const QObject*, PrintFontChoice>& PrintFonts() {
    static std::map<const QObject*, PrintFontChoice> fonts;
    return fonts;
}

// The job and the preview carry the document's name: its file's, or NewTxt3 for a paste.
void NameJob(QPrinter& printer, const Document& doc) {
    QString name = QString::fromStdString(doc.GetTitle());
    if (name.isEmpty()) name = QFileInfo(QString::fromStdString(doc.GetPathName())).fileName();
    printer.setDocName(name.isEmpty() ? QString::fromUtf8("無題") : name);
}

}  // namespace

QPrinter& SharedPrinter() {
    // Never destroyed: it must not outlive the application object's teardown.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

void OnFilePrintSetup(QWidget* parent) {
    QPageSetupDialog dialog(&SharedPrinter(), parent);
    ui::RunDialog(dialog);
}

PrintOutcome PrintWithRange(QWidget* parent, const Document& doc, SettingsStore& profile,
                            const PrintFontChoice& font, QPrinter& printer) {
    // 1 and 0 ask for the whole document. A chosen range of 3 to 5 passes 3 and 5; a range
    // starting at page 0 is ignored.
    int from = 1;
    int to = 0;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    const PrintOutcome outcome =
        PrintDocument(doc, profile, font.font ? &*font.font : nullptr, printer, from, to);
    if (!outcome.started)
        ui::ShowMessage(parent, QString::fromUtf8(kMsgPrintNotStarted),
                        ui::MessageKind::Exclamation);
    return outcome;
}

void OnFilePrint(QWidget* parent, const Document& doc, SettingsStore& profile,
                 const PrintFontChoice& font) {
    QPrinter& printer = SharedPrinter();
    NameJob(printer, doc);
    QPrintDialog dialog(&printer, parent);
    // The number of pages is known only while printing.
    dialog.setMinMax(1, 65535);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (ui::RunDialog(dialog) != QDialog::Accepted) return;
    PrintWithRange(parent, doc, profile, font, printer);
}

void OnFilePrintPreview(QWidget* parent, const Document& doc, SettingsStore& profile,
                        const PrintFontChoice& font) {
    QPrinter& printer = SharedPrinter();
    NameJob(printer, doc);
    // The preview always shows every page; printing from it takes the range its dialog sets.
    printer.setPrintRange(QPrinter::AllPages);
    QPrintPreviewDialog dialog(&printer, parent);
    // The signal can come more than once, for instance after a change of orientation, and each
    // time the pages are laid out afresh on the printer it passes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        PrintWithRange(&dialog, doc, profile, font, *target);
    });
    ui::RunDialog(dialog);
}

PrintFontChoice& AttachPrintFont(QWidget* view, SettingsStore& profile) {
    // Attaching the same view again reads the profile over its entry but does not connect the
    // erasing handler twice.
    auto [it, inserted] = PrintFonts().try_emplace(view);
    if (inserted && view)
        QObject::connect(view, &QObject::destroyed, [view] { PrintFonts().erase(view); });
    it->second.CreateFromProfile(profile);
    return it->second;
}

PrintFontChoice& PrintFontFor(QWidget* view, SettingsStore& profile) {
    // A found entry is returned without reading the profile, so a font set in it stays in use even
    // if the stored one changes.
    auto it = PrintFonts().find(view);
    if (it != PrintFonts().end()) return it->second;
    return AttachPrintFont(view, profile);
}

}  // namespace quillory
