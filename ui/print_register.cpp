// Kept apart from the commands themselves so that using them does not pull in the whole
// command table.
#include "ui/command_dispatch.h"
#include "ui/command_table.h"
#include "ui/print_commands.h"
#include "ui/print_format_dlg.h"

namespace quillory {

void RegisterPrintCommands() {
    using ui::CommandContext;
    ui::RegisterCommandHandler(ui::ID_FILE_PRINT_SETUP,
                               [](const CommandContext& c) { OnFilePrintSetup(c.parent); });
    ui::RegisterCommandHandler(ui::ID_FILE_PRINT, [](const CommandContext& c) {
        if (!c.doc) return;
        OnFilePrint(c.parent, *c.doc, c.doc->Profile(), PrintFontFor(c.view, c.doc->Profile()));
    });
    ui::RegisterCommandHandler(ui::ID_FILE_PRINT_PREVIEW, [](const CommandContext& c) {
        if (!c.doc) return;
        OnFilePrintPreview(c.parent, *c.doc, c.doc->Profile(),
                           PrintFontFor(c.view, c.doc->Profile()));
    });
    ui::RegisterCommandHandler(ui::ID_FILE_PRINT_FORMAT, [](const CommandContext& c) {
        if (!c.doc) return;
        OnFilePrintFormat(c.parent, c.doc->Profile(), &PrintFontFor(c.view, c.doc->Profile()));
    });
}

}  // namespace quillory
