// The one command table: every command's identifier, symbol, menu caption, status prompt,
// tooltip, accelerator, how it is handled (confirmation, dialog, immediate), the document
// operation it runs with its typed parameters, whether a key may be bound to it and its batch
// option. Menus, toolbar, accelerators, key-binding names, the batch tool's parser and --help
// and the window's dispatch are all built from it, so no command is described anywhere else.
// Plain C++: the window and the batch tool both read it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/kernels.h"
#include "core/last_parameters.h"
#include "core/outcome.h"
#include "core/parameters.h"
#include "format/format.h"

namespace quillory {
class Document;
}

namespace quillory::commands {

// ---- identifiers (stored in key-definition files: never renumber) ----
// The program's own commands.
inline constexpr std::uint16_t ID_EDIT_TARGET_LINES = 32769;
inline constexpr std::uint16_t ID_FORMAT_EMBED_STRING = 32770;
inline constexpr std::uint16_t ID_FORMAT_SERIAL_NUMBERS = 32771;
inline constexpr std::uint16_t ID_FORMAT_CUT = 32772;
inline constexpr std::uint16_t ID_FORMAT_INDENT = 32773;
inline constexpr std::uint16_t ID_FORMAT_INSERT_STRING = 32775;
inline constexpr std::uint16_t ID_FORMAT_DELETE_COLUMNS = 32776;
inline constexpr std::uint16_t ID_CONVERT_TO_UPPER = 32777;
inline constexpr std::uint16_t ID_CONVERT_TO_LOWER = 32778;
inline constexpr std::uint16_t ID_CONVERT_WIDE_TO_UPPER = 32779;
inline constexpr std::uint16_t ID_CONVERT_WIDE_TO_LOWER = 32780;
inline constexpr std::uint16_t ID_CONVERT_HIRAGANA_TO_KATAKANA = 32781;
inline constexpr std::uint16_t ID_CONVERT_KATAKANA_TO_HIRAGANA = 32782;
inline constexpr std::uint16_t ID_FORMAT_REPLACE = 32783;
inline constexpr std::uint16_t ID_FORMAT_WRAP = 32784;
inline constexpr std::uint16_t ID_CONVERT_JIS_TO_SJIS = 32785;
inline constexpr std::uint16_t ID_CONVERT_SJIS_TO_JIS = 32786;
inline constexpr std::uint16_t ID_CONVERT_URL_PERCENT = 32787;
inline constexpr std::uint16_t ID_CONVERT_TO_CODE = 32789;
inline constexpr std::uint16_t ID_CONVERT_TO_JIS_CODE = 32790;
inline constexpr std::uint16_t ID_FORMAT_JOIN_LINES = 32791;
inline constexpr std::uint16_t ID_OPTIONS_EDITOR = 32792;
inline constexpr std::uint16_t ID_OPTIONS_RUN_EDITOR = 32793;
inline constexpr std::uint16_t ID_CONVERT_EUC_TO_SJIS = 32794;
inline constexpr std::uint16_t ID_CONVERT_SJIS_TO_EUC = 32795;
inline constexpr std::uint16_t ID_CONVERT_URL_EQUALS = 32796;
inline constexpr std::uint16_t ID_FORMAT_TRIM_LEADING = 32797;
inline constexpr std::uint16_t ID_FORMAT_TRIM_TRAILING = 32798;
inline constexpr std::uint16_t ID_FORMAT_DELETE_BLANK_LINES = 32799;
inline constexpr std::uint16_t ID_FORMAT_COLLAPSE_BLANK_LINES = 32800;
inline constexpr std::uint16_t ID_FORMAT_INDENT_WRAP = 32801;
inline constexpr std::uint16_t ID_EDIT_SELECT_ALL_LINES = 32802;
inline constexpr std::uint16_t ID_CONVERT_FROM_CODE = 32804;
inline constexpr std::uint16_t ID_CONVERT_FROM_JIS_CODE = 32805;
inline constexpr std::uint16_t ID_OPTIONS_SETTINGS = 32806;
inline constexpr std::uint16_t ID_FILE_REVERT = 32807;
inline constexpr std::uint16_t ID_CONVERT_CR_TO_NEWLINE = 32808;
inline constexpr std::uint16_t ID_VIEW_COUNT_CHARS = 32809;
inline constexpr std::uint16_t ID_HELP_KEYWORD = 32810;
inline constexpr std::uint16_t ID_FILE_PRINT_FORMAT = 32811;
inline constexpr std::uint16_t ID_VIEW_LINE_DOWN = 32812;
inline constexpr std::uint16_t ID_VIEW_LINE_UP = 32813;
inline constexpr std::uint16_t ID_VIEW_PAGE_DOWN = 32814;
inline constexpr std::uint16_t ID_VIEW_PAGE_UP = 32815;
inline constexpr std::uint16_t ID_CONVERT_KANA_TO_WIDE = 32816;
inline constexpr std::uint16_t ID_CONVERT_ALPHA_TO_NARROW = 32817;
inline constexpr std::uint16_t ID_CONVERT_ALPHA_TO_WIDE = 32818;
inline constexpr std::uint16_t ID_CONVERT_DIGITS_TO_WIDE = 32819;
inline constexpr std::uint16_t ID_CONVERT_DIGITS_TO_NARROW = 32820;
inline constexpr std::uint16_t ID_CONVERT_KANA_TO_NARROW = 32821;
inline constexpr std::uint16_t ID_FORMAT_CLEAR_BLANK_ONLY_LINES = 32822;
inline constexpr std::uint16_t ID_CONVERT_LF_TO_NEWLINE = 32823;
inline constexpr std::uint16_t ID_FORMAT_DELETE_LINES = 32824;
inline constexpr std::uint16_t ID_FORMAT_APPEND_STRING = 32825;
inline constexpr std::uint16_t ID_EDIT_EXCLUSIVE = 32826;
inline constexpr std::uint16_t ID_FORMAT_RANGE_REPLACE = 32827;
inline constexpr std::uint16_t ID_OPTIONS_KEY_CUSTOMIZE = 32828;
inline constexpr std::uint16_t ID_CONVERT_ALL_TO_NARROW = 32829;
inline constexpr std::uint16_t ID_CONVERT_ALL_TO_WIDE = 32830;
inline constexpr std::uint16_t ID_VIEW_TOP = 32831;
inline constexpr std::uint16_t ID_VIEW_BOTTOM = 32832;
inline constexpr std::uint16_t ID_CONVERT_UTF8_TO_SJIS = 32833;
inline constexpr std::uint16_t ID_CONVERT_SJIS_TO_UTF8 = 32834;
inline constexpr std::uint16_t ID_CONVERT_AUTO_TO_SJIS = 32835;
inline constexpr std::uint16_t ID_CONVERT_MIME_TO_SJIS = 32836;
inline constexpr std::uint16_t ID_CONVERT_SJIS_TO_MIME = 32837;
inline constexpr std::uint16_t ID_CONVERT_QP_TO_BYTES = 32838;
inline constexpr std::uint16_t ID_CONVERT_BASE64_TO_BYTES = 32839;
inline constexpr std::uint16_t ID_CONVERT_URL_PERCENT_UTF8 = 32840;
inline constexpr std::uint16_t ID_FILE_REOPEN_ENCODING = 32841;
// The standard commands, with the numbers every key-definition file already uses.
inline constexpr std::uint16_t ID_FILE_NEW = 57600;
inline constexpr std::uint16_t ID_FILE_OPEN = 57601;
inline constexpr std::uint16_t ID_FILE_CLOSE = 57602;
inline constexpr std::uint16_t ID_FILE_SAVE = 57603;
inline constexpr std::uint16_t ID_FILE_SAVE_AS = 57604;
inline constexpr std::uint16_t ID_FILE_PRINT_SETUP = 57606;
inline constexpr std::uint16_t ID_FILE_PRINT = 57607;
inline constexpr std::uint16_t ID_FILE_PRINT_PREVIEW = 57608;
inline constexpr std::uint16_t ID_FILE_MRU_FILE1 = 57616;
inline constexpr std::uint16_t ID_EDIT_COPY = 57634;
inline constexpr std::uint16_t ID_EDIT_PASTE = 57637;
inline constexpr std::uint16_t ID_EDIT_UNDO = 57643;
inline constexpr std::uint16_t ID_WINDOW_NEW = 57648;
inline constexpr std::uint16_t ID_WINDOW_ARRANGE = 57649;
inline constexpr std::uint16_t ID_WINDOW_CASCADE = 57650;
inline constexpr std::uint16_t ID_WINDOW_TILE_HORZ = 57651;
inline constexpr std::uint16_t ID_WINDOW_TILE_VERT = 57652;
inline constexpr std::uint16_t ID_APP_ABOUT = 57664;
inline constexpr std::uint16_t ID_APP_EXIT = 57665;
inline constexpr std::uint16_t ID_HELP_INDEX = 57666;
inline constexpr std::uint16_t ID_HELP_USING = 57667;
inline constexpr std::uint16_t ID_CONTEXT_HELP = 57668;
inline constexpr std::uint16_t ID_HELP = 57669;
inline constexpr std::uint16_t ID_DEFAULT_HELP = 57670;
inline constexpr std::uint16_t ID_NEXT_PANE = 57680;
inline constexpr std::uint16_t ID_PREV_PANE = 57681;
inline constexpr std::uint16_t ID_VIEW_TOOLBAR = 59392;
inline constexpr std::uint16_t ID_VIEW_STATUS_BAR = 59393;

// Where a command is handled (the routing goes view, document, document window, main window,
// application).
enum class Route { View, Document, Frame, MainFrame, Application };

enum class CommandKind {
    Confirmed,        // asks with the confirmation text while "System"/"Verify" is on
    Parameter,        // a dialog first; runs only on OK
    CountingReplace,  // a dialog, then reports the replacement count
    Immediate,        // no confirmation, no dialog
    CharCount,        // shows the character count
    Own,              // the handling class's own code (scrolling, copy, bars, paste, files...)
    Hooked,           // registered at start-up by the part that owns it (print, editor, keys)
};

enum class DialogKind {
    None,
    TargetLines,
    EmbedString,
    SerialNumber,
    InsertString,
    DeleteColumns,
    InputString,
    InputNumber,
    Replace,
    RangeReplace,
};

// ---- the parameters an operation takes (core/parameters.h) ----
using core::ColumnRange;
using core::Columns;
using core::Parameters;
using core::ReplaceBetween;
using core::ReplaceText;
using core::Text;
using core::TextAt;

using Operation = Outcome (*)(Document& doc, const Parameters& parameters);

// Which of the Parameters a row's operation takes. It picks the row's dialog and its batch
// arguments, so a row names a dialog only where two share a kind (embed and insert).
enum class ParameterKind {
    None,
    Columns,         // one number: "i" N
    TextAt,          // "pT" POS TEXT
    Serial,          // "ppii" POS DIGITS INITIAL INCREMENT
    ColumnRange,     // "pp" FIRST LAST
    Text,            // "T" TEXT
    ReplaceText,     // "TT" SEARCH REPLACEMENT
    ReplaceBetween,  // "TTT" START END REPLACEMENT
};

// The top-level menus of the document menu, in menu-bar order.
enum class Menu { None, File, Edit, Format, Convert, View, Options, Window, Help };

// Where a row sits in the menus: its top-level menu and, inside it, the submenu (by caption)
// that holds it. Rows of one menu show in row order; a submenu opens at its first row.
struct MenuPlace {
    Menu menu = Menu::None;
    const char* submenu = nullptr;
};

// Key codes are the virtual-key numbers the key-definition files use.
// Letters and digits are their upper-case ASCII codes.
inline constexpr unsigned kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
                          kVkUp = 0x26, kVkDown = 0x28, kVkInsert = 0x2D, kVkF1 = 0x70,
                          kVkF6 = 0x75;
struct Accelerator {
    unsigned key = 0;  // 0: none
    bool ctrl = false, shift = false, alt = false;
    std::uint16_t id = 0;
};

// How the batch tool offers a command. Argument kinds: T text (to code page 932), i any 32-bit
// integer, p 1 to 32767, m a MODE word: the rows sharing an option name are told apart by
// their `choice` word.
struct BatchOption {
    const char* name = nullptr;  // "--wrap"; null: not in the batch tool
    const char* kinds = "";
    const char* metavars = "";
    const char* choice = nullptr;
    const char* note = "";  // an extra word for --help
};

struct Command {
    std::uint16_t id;
    const char* symbol;             // "ID_FORMAT_WRAP"
    const char* caption = nullptr;  // menu caption with its & mnemonic; null: in no menu
    const char* prompt = nullptr;   // status-bar prompt; null: none
    const char* tooltip = nullptr;  // toolbar tooltip; null: none
    Route route;
    CommandKind kind;
    Operation run = nullptr;  // null for Own and Hooked commands and the target-lines dialog
    const core::Kernel* kernel = nullptr;  // the operation as a kernel both engines run
    const char* operation = nullptr;       // the operation's name and mode, for people and tests
    const char* confirm = nullptr;         // confirmation text (Confirmed only)
    DialogKind dialog = DialogKind::None;
    const char* dialogPrompt = nullptr;  // the prompt of the number and string dialogs
    ParameterKind params = ParameterKind::None;
    MenuPlace menu{};
    // A separator above the item; on the first row of a submenu, above the submenu.
    bool separatorBefore = false;
    // Also in the short menu shown while no document window is open.
    bool noDocumentMenu = false;
    Accelerator accelerator{};
    bool bindable = true;           // offered in the key customization list (when in a menu)
    const char* keyName = nullptr;  // the name there; null: the plain caption
    BatchOption batch{};
    // The keys a desktop user expects for it (Ctrl+O, Ctrl+C, Home). Unlike the accelerator
    // they yield: where the user's key-definition file binds the same key, the binding runs.
    // The first one shows in the menu item.
    Accelerator shortcuts[2]{};
};

// Every row, as the consumers see it: a row's dialog and batch argument kinds filled in from
// its parameter kind where it leaves them out.
std::span<const Command> Commands();
// Runs the row's operation on the document: its kernel, or its own `run`.
Outcome Run(const Command& command, Document& doc, const Parameters& parameters);
// One lookup in a table indexed by identifier; null for an unknown one.
const Command* FindCommand(std::uint16_t id);

// Rows a test adds to the table: call before anything reads the table (it throws
// std::logic_error after). They join the end of the table, and so the end of their menus.
void AddRowsForTesting(std::span<const Command> rows);

// The dialog a parameter kind asks with; None for TextAt, which names its own.
DialogKind DialogFor(ParameterKind kind);
// The batch argument kinds and their names on --help for a parameter kind ("pT", "POS TEXT").
const char* BatchKindsFor(ParameterKind kind);
const char* BatchMetavarsFor(ParameterKind kind);

// ---- menus as data ----
enum class MenuKind {
    NoDocument = 2,  // shown while no document window is open
    Document = 3,    // shown while a document window is active
};

enum class MenuEntryKind { Item, Separator, Popup, End };

// A flat list built from the rows' places: Popup opens a (sub)menu with `caption`, End closes
// it; Item names a command whose caption comes from the command table. The no-document menu
// takes the rows marked for it, with the separators between them.
struct MenuEntry {
    MenuEntryKind kind;
    std::uint16_t id;     // Item
    const char* caption;  // Popup
};

std::span<const MenuEntry> MenuEntries(MenuKind kind);
// The third top-level menu of the document menu: the view's context menu.
inline constexpr int kFormatMenuIndex = 2;

// ---- accelerators ----
// Every row's accelerator, in table order: the main window takes these keys before any view.
std::span<const Accelerator> Accelerators();
bool IsAcceleratorKey(unsigned key, bool alt, bool shift, bool ctrl);

// ---- the desktop's usual keys ----
// Every row's shortcuts, in table order. The main window takes them unless the view has the
// keyboard and the user bound the key there.
std::span<const Accelerator> Shortcuts();

// ---- toolbar ----
// 0 is a separator; the others take the button images in order.
std::span<const std::uint16_t> ToolbarSlots();
inline constexpr int kToolbarButtons = 16;
inline constexpr int kToolbarImageWidth = 16, kToolbarImageHeight = 15;

// The menu caption without its mnemonic and trailing dots ("折り返し(&O)..." -> "折り返し";
// "開く(&O)..." -> "開く"), as key-binding lists name commands.
std::string PlainCaption(std::string_view caption);

// ---- names and placements derived from the rows and menus ----

// The commands a key can be bound to, named as the customization dialog lists them: the
// document menu's items in menu order, by their plain captions.
struct KeyBindingName {
    std::string name;  // UTF-8
    std::uint16_t id;
};
std::vector<KeyBindingName> KeyBindingNames();

// The document menu's popups above an item, outermost first, as plain captions; empty for a
// command in no menu.
std::vector<std::string> MenuPath(std::uint16_t id);

// The row of a batch option: for a MODE option the row its choice word names, or with an empty
// `choice` the option's first row; null when there is none.
const Command* FindBatchOption(std::string_view name, std::string_view choice = {});
// The choice words of a MODE option in table order.
std::vector<std::string> BatchChoices(std::string_view name);
// The parameters of `command` from its batch arguments, by its parameter kind, in the order its
// kinds list them (numbers and texts counted apart). A serial format takes space fill; the
// caller sets it.
Parameters ParametersFromArguments(const Command& command, const std::vector<int>& numbers,
                                   const std::vector<std::string>& texts);

}  // namespace quillory::commands
