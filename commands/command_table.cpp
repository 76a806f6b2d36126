/*
 * Joins the rows of the menus' files into one table on first use and derives menus, key lists,
 * batch options and parameters from it. Commands() is the root: the identifier index and both
 * menus are built from it once and kept in statics, so the spans and row pointers handed out stay
 * valid while the program runs. Row order carries meaning throughout, for it sets the order of
 * menu items, key lists and batch choices. Rows added for tests must arrive before the first call
 * that reaches Commands().
 */
#include "commands/command_table.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

#include "commands/rows.h"
#include "core/doc.h"

namespace quillory::commands {

namespace {

using E = MenuEntryKind;

struct TopMenu {
    Menu menu;
    const char* caption;
};
// BuildMenu emits the menus in this order, and kFormatMenuIndex counts on Format standing at index
// 2.
constexpr TopMenu kTopMenus[] = {
    {Menu::File, "ﾌｧｲﾙ(&F)"},     {Menu::Edit, "編集(&E)"}, {Menu::Format, "整形(&F)"},
    {Menu::Convert, "変換(&C)"},  {Menu::View, "表示(&V)"}, {Menu::Options, "ｵﾌﾟｼｮﾝ(&O)"},
    {Menu::Window, "ｳｨﾝﾄﾞｳ(&W)"}, {Menu::Help, "ﾍﾙﾌﾟ(&H)"},
};

// A null submenu becomes an empty view, so BuildMenu can compare names by their text and take
// empty as "directly in the top-level menu".
std::string_view SubmenuOf(const Command& c) {
    return c.menu.submenu ? std::string_view(c.menu.submenu) : std::string_view();
}

// The menu of the rows `shown` takes, in row order. A separator is kept only between two
// items shown at one level (a row left out passes its separator on), and a menu or submenu
// with nothing shown is left out.
template <class Shown>
std::vector<MenuEntry> BuildMenu(Shown shown) {
    std::vector<MenuEntry> out;
    // The state of one menu level. Put runs just before an entry is added and writes the pending
    // separator only if the level already has one. With A shown, B hidden but marked for a
    // separator, and C shown, the mark waits at B and comes out before C. A mark with nothing
    // shown after it is never written.
    struct Level {
        bool any = false, separator = false;
        void Put(std::vector<MenuEntry>& out) {
            if (any && separator) out.push_back({E::Separator, 0, nullptr});
            any = true;
            separator = false;
        }
    };
    for (const TopMenu& top : kTopMenus) {
        std::vector<MenuEntry> entries;
        Level level, sub;
        std::string_view openSub;  // the submenu the rows are in
        bool subShown = false;
        for (const Command& c : Commands()) {
            if (c.menu.menu != top.menu) continue;
            const std::string_view name = SubmenuOf(c);
            // A change of name closes the open submenu and starts a fresh level. The rows of a
            // submenu must therefore stand together: one that comes back after a row from
            // elsewhere would open a second popup with the same caption. This tracking comes
            // before the `shown` test because hidden rows still move separators and submenu
            // boundaries.
            if (name != openSub) {
                if (subShown) entries.push_back({E::End, 0, nullptr});
                subShown = false;
                sub = {};
                openSub = name;
                if (c.separatorBefore) level.separator = true;
            } else if (c.separatorBefore) {
                (name.empty() ? level : sub).separator = true;
            }
            if (!shown(c)) continue;
            // The popup opens at its first shown row, not its first row, so a submenu whose rows
            // are all hidden leaves no empty Popup and End pair.
            if (!name.empty() && !subShown) {
                level.Put(entries);
                entries.push_back({E::Popup, 0, c.menu.submenu});
                subShown = true;
            }
            (name.empty() ? level : sub).Put(entries);
            entries.push_back({E::Item, c.id, nullptr});
        }
        if (subShown) entries.push_back({E::End, 0, nullptr});
        if (entries.empty()) continue;
        out.push_back({E::Popup, 0, top.caption});
        out.insert(out.end(), entries.begin(), entries.end());
        out.push_back({E::End, 0, nullptr});
    }
    return out;
}

// The sixteen entries that are not 0 match kToolbarButtons. They take the button images by
// position, so a command added or moved here needs the same change in the images.
const std::uint16_t kToolbar[] = {
    ID_FILE_OPEN,
    ID_FILE_SAVE,
    0,
    ID_EDIT_COPY,
    ID_EDIT_PASTE,
    0,
    ID_FILE_PRINT,
    0,
    ID_EDIT_TARGET_LINES,
    ID_EDIT_SELECT_ALL_LINES,
    0,
    ID_FORMAT_WRAP,
    ID_FORMAT_INDENT_WRAP,
    0,
    ID_FORMAT_JOIN_LINES,
    0,
    ID_FORMAT_INDENT,
    0,
    ID_FORMAT_DELETE_BLANK_LINES,
    ID_FORMAT_COLLAPSE_BLANK_LINES,
    0,
    ID_FORMAT_TRIM_LEADING,
    ID_FORMAT_TRIM_TRAILING,
    0,
    ID_HELP_INDEX,
};

// Identifier -> row, built once: the dispatch asks for every menu state refresh.
struct Index {
    // One slot for each 16-bit identifier, so a lookup needs no bounds check. Slots hold the row
    // number plus one, which leaves 0 for "no such command": row 0 is stored as 1. If two rows
    // share an identifier, the later one is found.
    std::array<std::uint16_t, 65536> rowPlusOne{};
    std::vector<Accelerator> accelerators;
    std::vector<Accelerator> shortcuts;
    Index() {
        const std::span<const Command> all = Commands();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Command& c = all[i];
            rowPlusOne[c.id] = static_cast<std::uint16_t>(i + 1);
            if (c.accelerator.key != 0) {
                Accelerator a = c.accelerator;
                // The list entry gets the identifier of its row, whatever the row's own
                // accelerator held, so rows need not repeat it.
                a.id = c.id;
                accelerators.push_back(a);
            }
            for (const Accelerator& key : c.shortcuts) {
                if (key.key == 0) continue;
                Accelerator a = key;
                a.id = c.id;
                shortcuts.push_back(a);
            }
        }
    }
};

const Index& TheIndex() {
    // Building the index reads Commands(), so the first lookup also ends the time in which test
    // rows can be added.
    static const auto index = std::make_unique<Index>();
    return *index;
}

std::vector<Command>& RowsForTesting() {
    static std::vector<Command> rows;
    return rows;
}
bool tableBuilt = false;

// What a row leaves to its parameter kind.
Command Completed(Command c) {
    // Only blanks are filled, so a dialog named by the row stays. Kinds and metavars are replaced
    // as a pair when the kinds are empty: a TextAt row gets "pT" with "POS TEXT", and metavars
    // given without kinds are overwritten.
    if (c.dialog == DialogKind::None) c.dialog = DialogFor(c.params);
    if (c.batch.name && c.params != ParameterKind::None && !*c.batch.kinds) {
        c.batch.kinds = BatchKindsFor(c.params);
        c.batch.metavars = BatchMetavarsFor(c.params);
    }
    return c;
}

}  // namespace

std::span<const Command> Commands() {
    // The menus' files in this order keep the batch options in the order --help lists them.
    static const std::vector<Command> all = [] {
        tableBuilt = true;
        std::vector<Command> rows;
        for (auto part : {EditRows, FormatRows, ConvertRows, ViewRows, FileRows, OptionsRows,
                          WindowRows, HelpRows}) {
            for (const Command& c : part()) rows.push_back(Completed(c));
        }
        // Test rows get the same completion as the others. Coming last, one that reuses an
        // identifier wins in FindCommand, while FindBatchOption prefers an earlier row that
        // matches.
        for (const Command& c : RowsForTesting()) rows.push_back(Completed(c));
        return rows;
    }();
    return all;
}

void AddRowsForTesting(std::span<const Command> rows) {
    if (tableBuilt) throw std::logic_error("AddRowsForTesting after the table was first read");
    RowsForTesting().insert(RowsForTesting().end(), rows.begin(), rows.end());
}

Outcome Run(const Command& command, Document& doc, const Parameters& parameters) {
    // A row's own `run` goes before its kernel, which is why PlanStream refuses to stream a row
    // that has one. A row with neither yields a default Outcome and leaves the document alone.
    if (command.run) return command.run(doc, parameters);
    if (command.kernel) return core::RunKernel(doc, *command.kernel, parameters);
    return {};
}

const Command* FindCommand(std::uint16_t id) {
    const std::uint16_t row = TheIndex().rowPlusOne[id];
    return row ? &Commands()[row - 1] : nullptr;
}

DialogKind DialogFor(ParameterKind kind) {
    switch (kind) {
        case ParameterKind::Columns:
            return DialogKind::InputNumber;
        case ParameterKind::Serial:
            return DialogKind::SerialNumber;
        case ParameterKind::ColumnRange:
            return DialogKind::DeleteColumns;
        case ParameterKind::Text:
            return DialogKind::InputString;
        case ParameterKind::ReplaceText:
            return DialogKind::Replace;
        case ParameterKind::ReplaceBetween:
            return DialogKind::RangeReplace;
        case ParameterKind::TextAt:  // embed or insert: the row says which
        case ParameterKind::None:
            break;
    }
    return DialogKind::None;
}

// The letters must agree with what ParametersFromArguments reads: "ppii" supplies numbers 0 to 3,
// while "pT" supplies number 0 and text 0, since the two lists are counted apart.
const char* BatchKindsFor(ParameterKind kind) {
    switch (kind) {
        case ParameterKind::Columns:
            return "i";
        case ParameterKind::TextAt:
            return "pT";
        case ParameterKind::Serial:
            return "ppii";
        case ParameterKind::ColumnRange:
            return "pp";
        case ParameterKind::Text:
            return "T";
        case ParameterKind::ReplaceText:
            return "TT";
        case ParameterKind::ReplaceBetween:
            return "TTT";
        case ParameterKind::None:
            break;
    }
    return "";
}

// One word for each letter of BatchKindsFor, in the same order.
const char* BatchMetavarsFor(ParameterKind kind) {
    switch (kind) {
        case ParameterKind::Columns:
            return "N";
        case ParameterKind::TextAt:
            return "POS TEXT";
        case ParameterKind::Serial:
            return "POS DIGITS INITIAL INCREMENT";
        case ParameterKind::ColumnRange:
            return "FIRST LAST";
        case ParameterKind::Text:
            return "TEXT";
        case ParameterKind::ReplaceText:
            return "SEARCH REPLACEMENT";
        case ParameterKind::ReplaceBetween:
            return "START END REPLACEMENT";
        case ParameterKind::None:
            break;
    }
    return "";
}

std::span<const MenuEntry> MenuEntries(MenuKind kind) {
    static const std::vector<MenuEntry> document =
        BuildMenu([](const Command& c) { return c.menu.menu != Menu::None; });
    // The mark alone is not enough: BuildMenu also needs the row to name one of the top-level
    // menus.
    static const std::vector<MenuEntry> noDocument =
        BuildMenu([](const Command& c) { return c.noDocumentMenu; });
    if (kind == MenuKind::Document) return document;
    return noDocument;
}

std::span<const Accelerator> Accelerators() {
    return TheIndex().accelerators;
}

bool IsAcceleratorKey(unsigned key, bool alt, bool shift, bool ctrl) {
    // The modifiers must match exactly, so Ctrl+Shift with a key is not taken for Ctrl with that
    // key. Shortcuts are not looked at here.
    for (const Accelerator& a : Accelerators())
        if (a.key == key && a.alt == alt && a.shift == shift && a.ctrl == ctrl) return true;
    return false;
}

std::span<const Accelerator> Shortcuts() {
    return TheIndex().shortcuts;
}

std::span<const std::uint16_t> ToolbarSlots() {
    return kToolbar;
}

std::string PlainCaption(std::string_view caption) {
    std::string s(caption);
    // The dots go first, because the mnemonic pair is looked for at the very end of what remains.
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0) s.resize(s.size() - 3);
    // "(&X)" at the end is the mnemonic pair; an ampersand elsewhere just marks its letter.
    if (s.size() >= 4 && s[s.size() - 4] == '(' && s[s.size() - 3] == '&' && s.back() == ')')
        s.resize(s.size() - 4);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An ampersand is dropped when it marks the next character and kept when it is the last
        // one: "a&bc&&d&" gives "abc&d&".
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] != '&') continue;
        if (s[i] == '&' && i + 1 < s.size()) ++i;  // "&&" is a literal ampersand
        out += s[i];
    }
    return out;
}

std::vector<KeyBindingName> KeyBindingNames() {
    std::vector<KeyBindingName> names;
    // Walking the menu instead of the rows gives menu order and leaves out commands that are in no
    // menu.
    for (const MenuEntry& e : MenuEntries(MenuKind::Document)) {
        if (e.kind != MenuEntryKind::Item) continue;
        const Command* c = FindCommand(e.id);
        if (!c || !c->bindable) continue;
        // A bindable row in the menu needs a key name or a caption, as PlainCaption cannot take a
        // null one.
        names.push_back({c->keyName ? c->keyName : PlainCaption(c->caption), c->id});
    }
    return names;
}

std::vector<std::string> MenuPath(std::uint16_t id) {
    // Used as a stack of the open popups. BuildMenu closes each popup it opens, so pop_back always
    // finds an entry.
    std::vector<std::string> path;
    for (const MenuEntry& e : MenuEntries(MenuKind::Document)) {
        switch (e.kind) {
            case MenuEntryKind::Popup:
                path.push_back(PlainCaption(e.caption));
                break;
            case MenuEntryKind::End:
                path.pop_back();
                break;
            case MenuEntryKind::Item:
                if (e.id == id) return path;
                break;
            case MenuEntryKind::Separator:
                break;
        }
    }
    return {};
}

const Command* FindBatchOption(std::string_view name, std::string_view choice) {
    for (const Command& c : Commands()) {
        if (!c.batch.name || name != c.batch.name) continue;
        // The first match wins. A row without a choice word matches whatever `choice` holds.
        if (choice.empty() || !c.batch.choice || choice == c.batch.choice) return &c;
    }
    return nullptr;
}

std::vector<std::string> BatchChoices(std::string_view name) {
    std::vector<std::string> words;
    for (const Command& c : Commands())
        if (c.batch.name && name == c.batch.name && c.batch.choice) words.push_back(c.batch.choice);
    return words;
}

Parameters ParametersFromArguments(const Command& command, const std::vector<int>& numbers,
                                   const std::vector<std::string>& texts) {
    // A missing argument reads as 0 or as empty text, so a short list still gives a complete
    // parameter object.
    auto n = [&numbers](std::size_t i) { return i < numbers.size() ? numbers[i] : 0; };
    auto t = [&texts](std::size_t i) { return i < texts.size() ? texts[i] : std::string(); };
    switch (command.params) {
        case ParameterKind::Columns:
            return Columns{n(0)};
        case ParameterKind::TextAt:
            return TextAt{n(0), t(0)};
        case ParameterKind::Serial:
            // Arguments 5 3 1 10 mean position 5, 3 digits, initial value 1 and increment 10. The
            // final true is the space fill, which PlanStream replaces with the run's own choice.
            return format::SerialFormat{n(0), n(1), n(2), n(3), true};
        case ParameterKind::ColumnRange:
            return ColumnRange{n(0), n(1)};
        case ParameterKind::Text:
            return Text{t(0)};
        case ParameterKind::ReplaceText:
            return ReplaceText{t(0), t(1)};
        case ParameterKind::ReplaceBetween:
            return ReplaceBetween{t(0), t(1), t(2)};
        case ParameterKind::None:
            break;
    }
    return {};
}

}  // namespace quillory::commands
