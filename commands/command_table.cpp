#include "commands/command_table.h"

#include <algorithm>
#include <array>
#include <memory>

#include "commands/rows.h"
#include "core/doc.h"

namespace quillory::commands {

namespace {

using E = MenuEntryKind;
constexpr MenuEntry Item(std::uint16_t id) {
    return {E::Item, id, nullptr};
}
constexpr MenuEntry Popup(const char* caption) {
    return {E::Popup, 0, caption};
}
constexpr MenuEntry kSep{E::Separator, 0, nullptr};
constexpr MenuEntry kEnd{E::End, 0, nullptr};

const MenuEntry kDocumentMenu[] = {
    Popup("ﾌｧｲﾙ(&F)"),
    Item(ID_FILE_OPEN),
    Item(ID_FILE_CLOSE),
    Item(ID_FILE_SAVE),
    Item(ID_FILE_SAVE_AS),
    kSep,
    Item(ID_FILE_REVERT),
    kSep,
    Item(ID_FILE_PRINT),
    Item(ID_FILE_PRINT_PREVIEW),
    Item(ID_FILE_PRINT_SETUP),
    Item(ID_FILE_PRINT_FORMAT),
    kSep,
    Item(ID_FILE_MRU_FILE1),
    kSep,
    Item(ID_APP_EXIT),
    kEnd,

    Popup("編集(&E)"),
    Item(ID_EDIT_UNDO),
    kSep,
    Item(ID_EDIT_COPY),
    Item(ID_EDIT_PASTE),
    kSep,
    Item(ID_EDIT_TARGET_LINES),
    Item(ID_EDIT_EXCLUSIVE),
    Item(ID_EDIT_SELECT_ALL_LINES),
    kEnd,

    Popup("整形(&F)"),
    Item(ID_FORMAT_WRAP),
    Item(ID_FORMAT_INDENT_WRAP),
    kSep,
    Item(ID_FORMAT_CUT),
    kSep,
    Item(ID_FORMAT_JOIN_LINES),
    kSep,
    Item(ID_FORMAT_INDENT),
    kSep,
    Item(ID_FORMAT_EMBED_STRING),
    Item(ID_FORMAT_SERIAL_NUMBERS),
    kSep,
    Item(ID_FORMAT_INSERT_STRING),
    Item(ID_FORMAT_DELETE_COLUMNS),
    Item(ID_FORMAT_APPEND_STRING),
    Item(ID_FORMAT_DELETE_LINES),
    kSep,
    Item(ID_FORMAT_DELETE_BLANK_LINES),
    Item(ID_FORMAT_COLLAPSE_BLANK_LINES),
    Item(ID_FORMAT_CLEAR_BLANK_ONLY_LINES),
    kSep,
    Item(ID_FORMAT_TRIM_LEADING),
    Item(ID_FORMAT_TRIM_TRAILING),
    kSep,
    Item(ID_FORMAT_REPLACE),
    Item(ID_FORMAT_RANGE_REPLACE),
    kEnd,

    Popup("変換(&C)"),
    Popup("全角→半角"),
    Item(ID_CONVERT_ALL_TO_NARROW),
    Item(ID_CONVERT_ALPHA_TO_NARROW),
    Item(ID_CONVERT_DIGITS_TO_NARROW),
    Item(ID_CONVERT_KANA_TO_NARROW),
    kEnd,
    Popup("半角→全角"),
    Item(ID_CONVERT_ALL_TO_WIDE),
    Item(ID_CONVERT_ALPHA_TO_WIDE),
    Item(ID_CONVERT_DIGITS_TO_WIDE),
    Item(ID_CONVERT_KANA_TO_WIDE),
    kEnd,
    kSep,
    Popup("大文字小文字変換(&L)"),
    Item(ID_CONVERT_TO_UPPER),
    Item(ID_CONVERT_TO_LOWER),
    kSep,
    Item(ID_CONVERT_WIDE_TO_UPPER),
    Item(ID_CONVERT_WIDE_TO_LOWER),
    kEnd,
    kSep,
    Item(ID_CONVERT_HIRAGANA_TO_KATAKANA),
    Item(ID_CONVERT_KATAKANA_TO_HIRAGANA),
    kSep,
    Item(ID_CONVERT_JIS_TO_SJIS),
    Item(ID_CONVERT_SJIS_TO_JIS),
    kSep,
    Item(ID_CONVERT_EUC_TO_SJIS),
    Item(ID_CONVERT_SJIS_TO_EUC),
    kSep,
    Item(ID_CONVERT_UTF8_TO_SJIS),
    Item(ID_CONVERT_SJIS_TO_UTF8),
    Item(ID_CONVERT_AUTO_TO_SJIS),
    kSep,
    Item(ID_CONVERT_URL_PERCENT),
    Item(ID_CONVERT_URL_EQUALS),
    Item(ID_CONVERT_URL_PERCENT_UTF8),
    kSep,
    Item(ID_CONVERT_MIME_TO_SJIS),
    Item(ID_CONVERT_SJIS_TO_MIME),
    Item(ID_CONVERT_QP_TO_BYTES),
    Item(ID_CONVERT_BASE64_TO_BYTES),
    kSep,
    Item(ID_CONVERT_CR_TO_NEWLINE),
    Item(ID_CONVERT_LF_TO_NEWLINE),
    kSep,
    Popup("文字→コード"),
    Item(ID_CONVERT_TO_CODE),
    Item(ID_CONVERT_TO_JIS_CODE),
    kEnd,
    Popup("コード→文字"),
    Item(ID_CONVERT_FROM_CODE),
    Item(ID_CONVERT_FROM_JIS_CODE),
    kEnd,
    kEnd,

    Popup("表示(&V)"),
    Item(ID_VIEW_COUNT_CHARS),
    kSep,
    Item(ID_VIEW_TOOLBAR),
    Item(ID_VIEW_STATUS_BAR),
    kEnd,

    Popup("ｵﾌﾟｼｮﾝ(&O)"),
    Item(ID_OPTIONS_SETTINGS),
    Item(ID_OPTIONS_EDITOR),
    kSep,
    Item(ID_OPTIONS_RUN_EDITOR),
    Item(ID_OPTIONS_KEY_CUSTOMIZE),
    kEnd,

    Popup("ｳｨﾝﾄﾞｳ(&W)"),
    Item(ID_WINDOW_NEW),
    kSep,
    Item(ID_WINDOW_CASCADE),
    Item(ID_WINDOW_TILE_HORZ),
    Item(ID_WINDOW_TILE_VERT),
    kSep,
    Item(ID_WINDOW_ARRANGE),
    kEnd,

    Popup("ﾍﾙﾌﾟ(&H)"),
    Item(ID_HELP_INDEX),
    Item(ID_HELP_KEYWORD),
    kSep,
    Item(ID_APP_ABOUT),
    kEnd,
};

const MenuEntry kNoDocumentMenu[] = {
    Popup("ﾌｧｲﾙ(&F)"),
    Item(ID_FILE_OPEN),
    kSep,
    Item(ID_FILE_PRINT_SETUP),
    kSep,
    Item(ID_FILE_MRU_FILE1),
    kSep,
    Item(ID_APP_EXIT),
    kEnd,

    Popup("編集(&E)"),
    Item(ID_EDIT_PASTE),
    kEnd,

    Popup("表示(&V)"),
    Item(ID_VIEW_TOOLBAR),
    Item(ID_VIEW_STATUS_BAR),
    kEnd,

    Popup("ｵﾌﾟｼｮﾝ(&O)"),
    Item(ID_OPTIONS_SETTINGS),
    Item(ID_OPTIONS_EDITOR),
    kSep,
    Item(ID_OPTIONS_RUN_EDITOR),
    kEnd,

    Popup("ﾍﾙﾌﾟ(&H)"),
    Item(ID_HELP_INDEX),
    Item(ID_HELP_KEYWORD),
    kSep,
    Item(ID_APP_ABOUT),
    kEnd,
};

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
    std::array<std::uint8_t, 65536> rowPlusOne{};
    std::vector<Accelerator> accelerators;
    std::vector<Accelerator> shortcuts;
    Index() {
        const std::span<const Command> all = Commands();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Command& c = all[i];
            rowPlusOne[c.id] = static_cast<std::uint8_t>(i + 1);
            if (c.accelerator.key != 0) {
                Accelerator a = c.accelerator;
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
    static const auto index = std::make_unique<Index>();
    return *index;
}

std::vector<Command>& TestRows() {
    static std::vector<Command> rows;
    return rows;
}

}  // namespace

void AddRowsForTesting(std::span<const Command> rows) {
    TestRows().insert(TestRows().end(), rows.begin(), rows.end());
}

std::span<const Command> Commands() {
    // The menus' files in this order keep the batch options in the order --help lists them.
    static const std::vector<Command> all = [] {
        std::vector<Command> rows;
        for (auto part : {EditRows, FormatRows, ConvertRows, ViewRows, FileRows, OptionsRows,
                          WindowRows, HelpRows}) {
            const std::span<const Command> r = part();
            rows.insert(rows.end(), r.begin(), r.end());
        }
        rows.insert(rows.end(), TestRows().begin(), TestRows().end());
        return rows;
    }();
    return all;
}

Outcome Run(const Command& command, Document& doc, const Parameters& parameters) {
    if (command.run) return command.run(doc, parameters);
    if (command.kernel) return core::RunKernel(doc, *command.kernel, parameters);
    return {};
}

const Command* FindCommand(std::uint16_t id) {
    const std::uint8_t row = TheIndex().rowPlusOne[id];
    return row ? &Commands()[row - 1] : nullptr;
}

std::span<const MenuEntry> MenuEntries(MenuKind kind) {
    if (kind == MenuKind::Document) return kDocumentMenu;
    return kNoDocumentMenu;
}

std::span<const Accelerator> Accelerators() {
    return TheIndex().accelerators;
}

bool IsAcceleratorKey(unsigned key, bool alt, bool shift, bool ctrl) {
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
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0) s.resize(s.size() - 3);
    // "(&X)" at the end is the mnemonic pair; an ampersand elsewhere just marks its letter.
    if (s.size() >= 4 && s[s.size() - 4] == '(' && s[s.size() - 3] == '&' && s.back() == ')')
        s.resize(s.size() - 4);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] != '&') continue;
        if (s[i] == '&' && i + 1 < s.size()) ++i;  // "&&" is a literal ampersand
        out += s[i];
    }
    return out;
}

std::vector<KeyBindingName> KeyBindingNames() {
    std::vector<KeyBindingName> names;
    for (const MenuEntry& e : MenuEntries(MenuKind::Document)) {
        if (e.kind != MenuEntryKind::Item) continue;
        const Command* c = FindCommand(e.id);
        if (!c || !c->bindable) continue;
        names.push_back({c->keyName ? c->keyName : PlainCaption(c->caption), c->id});
    }
    return names;
}

std::vector<std::string> MenuPath(std::uint16_t id) {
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
    auto n = [&numbers](std::size_t i) { return i < numbers.size() ? numbers[i] : 0; };
    auto t = [&texts](std::size_t i) { return i < texts.size() ? texts[i] : std::string(); };
    switch (command.dialog) {
        case DialogKind::InputNumber:
            return Columns{n(0)};
        case DialogKind::EmbedString:
        case DialogKind::InsertString:
            return TextAt{n(0), t(0)};
        case DialogKind::SerialNumber:
            return format::SerialFormat{n(0), n(1), n(2), n(3), true};
        case DialogKind::DeleteColumns:
            return ColumnRange{n(0), n(1)};
        case DialogKind::InputString:
            return Text{t(0)};
        case DialogKind::Replace:
            return ReplaceText{t(0), t(1)};
        case DialogKind::RangeReplace:
            return ReplaceBetween{t(0), t(1), t(2)};
        case DialogKind::None:
        case DialogKind::TargetLines:
            break;
    }
    return {};
}

}  // namespace quillory::commands
