// Everything the command table puts before the user, built from the library the way each
// consumer builds it (menus, toolbar, accelerators, key customization list, the batch tool's
// --help) and checked against one file of the texts the program shows today.
#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/batch_args.h"
#include "cli/locale_text.h"
#include "commands/command_table.h"
#include "keys/command_names.h"
#include "keys/keycust.h"

namespace quillory::commands {
namespace {

// Null becomes "-", which keeps a missing text apart from an empty one: an empty text prints
// nothing between the separators.
std::string Or(const char* s) {
    return s ? s : "-";
}

// What the item shows after its caption while no key is bound: a tab and its shortcut.
std::string KeyColumn(const Command& c) {
    // Only the first shortcut counts. Key 0 means there is none, and the empty result leaves out
    // the tab as well.
    const Accelerator& k = c.shortcuts[0];
    if (k.key == 0) return {};
    static const KeyBindingList names;
    return "\t" + names.KeyText(k.key, k.alt, k.shift, k.ctrl);
}

// A popup is printed at the current depth and then raises it; its end lowers it and prints
// nothing. The two must balance, since a negative depth would turn into a huge indent when cast to
// size_t.
void Menu(std::ostringstream& out, MenuKind kind) {
    out << "[menu " << static_cast<int>(kind) << "]\n";
    int depth = 0;
    for (const MenuEntry& e : MenuEntries(kind)) {
        const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
        switch (e.kind) {
            case MenuEntryKind::Popup:
                out << indent << ">" << e.caption << "\n";
                ++depth;
                break;
            case MenuEntryKind::End:
                --depth;
                break;
            case MenuEntryKind::Separator:
                out << indent << "-\n";
                break;
            case MenuEntryKind::Item: {
                const Command* c = FindCommand(e.id);
                // "?" marks an id without a command, whereas "-" from Or marks a command whose
                // text is null.
                out << indent << (c ? Or(c->caption) : "?") << (c ? KeyColumn(*c) : "") << " | "
                    << e.id << " | " << (c ? Or(c->prompt) : "?") << "\n";
                break;
            }
        }
    }
}

// Modifiers come in a fixed order and the key in at least two hex digits: key 9 with ctrl and
// shift gives "Ctrl+Shift+VK09".
std::string Key(const Accelerator& a) {
    char vk[8];
    std::snprintf(vk, sizeof vk, "%02X", a.key);
    return std::string(a.ctrl ? "Ctrl+" : "") + (a.shift ? "Shift+" : "") + (a.alt ? "Alt+" : "") +
           "VK" + vk;
}

// Section order and headings are part of the comparison, so a change to either needs the same
// change in the expected file.
std::string Shown() {
    std::ostringstream out;
    Menu(out, MenuKind::NoDocument);
    Menu(out, MenuKind::Document);
    out << "[toolbar]\n";
    for (std::uint16_t id : ToolbarSlots()) {
        // Id 0 is a gap between buttons and has no command to look up.
        if (id == 0) {
            out << "-\n";
            continue;
        }
        const Command* c = FindCommand(id);
        out << id << " | " << (c ? Or(c->tooltip) : "?") << " | " << (c ? Or(c->prompt) : "?")
            << "\n";
    }
    out << "[accelerators]\n";
    for (const Accelerator& a : Accelerators()) out << Key(a) << " | " << a.id << "\n";
    out << "[shortcuts]\n";
    for (const Accelerator& a : Shortcuts()) out << Key(a) << " | " << a.id << "\n";
    out << "[prompts of commands in no menu]\n";
    // Chosen by a null caption, not by a search through the menus.
    for (const Command& c : Commands())
        if (!c.caption) out << c.id << " | " << Or(c.prompt) << "\n";
    out << "[key customization]\n";
    CommandNameTable names;
    names.AppendStandardCommands();
    // Names and ids are parallel lists read by one index.
    for (int i = 0; i < names.GetSize(); ++i)
        out << names.Names()[static_cast<std::size_t>(i)] << " | "
            << names.Ids()[static_cast<std::size_t>(i)] << "\n";
    out << "[batch --help]\n" << cli::HelpText();
    return out.str();
}

TEST(CommandTexts, EveryConsumerShowsTheTextsOfToday) {
    // Binary mode here and for the dump keeps line endings untranslated, as the comparison is byte
    // for byte.
    std::ifstream in(QUILLORY_TEXTS_FILE, std::ios::binary);
    ASSERT_TRUE(in) << QUILLORY_TEXTS_FILE;
    std::stringstream expected;
    expected << in.rdbuf();
    const std::string shown = Shown();
    if (shown == expected.str()) return;
    // The first line that differs, then the whole text for a side-by-side look.
    std::istringstream a(expected.str()), b(shown);
    std::string la, lb;
    int line = 0;
    while (true) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreB = static_cast<bool>(std::getline(b, lb));
        ++line;
        if (!moreA && !moreB) break;
        if (la != lb || moreA != moreB) {
            ADD_FAILURE() << "line " << line << ": expected '" << la << "', shown '" << lb << "'";
            break;
        }
    }
    const std::string dump = ::testing::TempDir() + "command_texts.shown";
    std::ofstream(dump, std::ios::binary) << shown;
    // Fails the test even when the loop found nothing, as when only the final newline differs.
    ADD_FAILURE() << "the whole text as shown: " << dump;
}

}  // namespace
}  // namespace quillory::commands
