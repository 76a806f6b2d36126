// Kept apart from the commands themselves so that using them does not pull in the whole
// command table.
#include "ui/command_registry.h"
#include "ui/command_table.h"
#include "ui/print_commands.h"
#include "ui/print_format_dlg.h"

namespace quillory {

void RegisterPrintCommands(ui::CommandRegistry& commands) {
    using ui::CommandContext;
    // The view's commands open their dialogs over the view they came from.
    auto over = [](const CommandContext& c) { return c.view ? c.view : c.parent; };
    commands.Add(ui::ID_FILE_PRINT_SETUP,
                 [](const CommandContext& c) { OnFilePrintSetup(c.parent); });
    commands.Add(ui::ID_FILE_PRINT, [over](const CommandContext& c) {
        if (!c.doc) return;
        OnFilePrint(over(c), *c.doc, c.doc->Profile(), PrintFontFor(c.view, c.doc->Profile()));
    });
    commands.Add(ui::ID_FILE_PRINT_PREVIEW, [over](const CommandContext& c) {
        if (!c.doc) return;
        OnFilePrintPreview(over(c), *c.doc, c.doc->Profile(),
                           PrintFontFor(c.view, c.doc->Profile()));
    });
    commands.Add(ui::ID_FILE_PRINT_FORMAT, [over](const CommandContext& c) {
        if (!c.doc) return;
        OnFilePrintFormat(over(c), c.doc->Profile(), &PrintFontFor(c.view, c.doc->Profile()));
    });
}

}  // namespace quillory
