// The printing commands of a document window: printer setup, print, print preview. The view
// keeps the print font; the printer (its choice and paper) is shared by every window.
#pragma once

#include <QString>

#include "core/doc.h"
#include "core/settings_store.h"
#include "ui/print.h"

namespace quillory::ui {
class CommandRegistry;
}

class QPrinter;
class QWidget;

namespace quillory {

inline constexpr char kMsgPrintNotStarted[] = "印刷を開始できませんでした。";

// The program's printer, made on first use.
QPrinter& SharedPrinter();

// 57606: the page setup of the shared printer.
void OnFilePrintSetup(QWidget* parent);
// 57607: the print dialog (page range 1 to 65535), then the pages asked for.
void OnFilePrint(QWidget* parent, const Document& doc, SettingsStore& profile,
                 const PrintFontChoice& font);
// 57608: the preview, laid out by the same rules as printing.
void OnFilePrintPreview(QWidget* parent, const Document& doc, SettingsStore& profile,
                        const PrintFontChoice& font);
// The print font of a view, kept beside it for as long as the view lives. Attach at the view's
// initial update (it reads "PFont" then); a view that never attached gets one at first use.
PrintFontChoice& AttachPrintFont(QWidget* view, SettingsStore& profile);
PrintFontChoice& PrintFontFor(QWidget* view, SettingsStore& profile);

// Adds 57606, 57607, 57608 and 32811 to `commands`.
void RegisterPrintCommands(ui::CommandRegistry& commands);

// Prints with the printer's own page range (every page when it has none); reports a printer
// that would not start.
PrintOutcome PrintWithRange(QWidget* parent, const Document& doc, SettingsStore& profile,
                            const PrintFontChoice& font, QPrinter& printer);

}  // namespace quillory
