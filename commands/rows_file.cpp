// The rows of the ﾌｧｲﾙ menu: files, printing, quitting.
#include "commands/rows.h"

namespace quillory::commands {

namespace {
using namespace rows;

// Lists the file, printing and exit commands as constant data for FileRows(). Only the revert row
// carries code to run, and it alone has a .confirm text to go with its Confirmed kind. That code
// uses QL_OPA, though it reads no parameters, because it must return an Outcome of its own where
// QL_OP would end with an empty one. Its steps depend on their order: ReloadFile gets the address
// of u, so NotConverted(u) must come after it, and r is moved into o.file last and is not to be
// read afterwards. The remaining rows are of kind Own or Hooked and have no .run.
constexpr Command kRows[] = {
    {
        .id = ID_FILE_REVERT,
        .symbol = "ID_FILE_REVERT",
        .caption = "最初の状態に戻す(&F)",
        .prompt = "ファイルを再読み込みし、最初の状態に戻します",
        .tooltip = "最初の状態に戻す",
        .route = R::View,
        .kind = K::Confirmed,
        // A reload that cannot read the file returns -1, which the handler reports.
        .run = QL_OPA(codes::UnconvertibleInText u; FileResult r = d.ReloadFile(&u);
                      Outcome o = Outcome::NotConverted(u); o.file = std::move(r); return o;),
        .operation = "ReloadFile",
        .confirm = "最初の状態に戻します",
    },
    {
        .id = ID_FILE_REOPEN_ENCODING,
        .symbol = "ID_FILE_REOPEN_ENCODING",
        .caption = "文字コードを指定して開き直す(&E)...",
        .prompt = "文字コードを指定してﾌｧｲﾙを読み込み直します",
        .tooltip = "文字コードを指定して開き直す",
        .route = R::Document,
        .kind = K::Own,
        .operation = "reopen in encoding",
    },
    {
        .id = ID_FILE_PRINT_FORMAT,
        .symbol = "ID_FILE_PRINT_FORMAT",
        .caption = "印刷形式(&I)...",
        .prompt = "印刷する形式を設定します",
        .tooltip = "印刷形式",
        .route = R::View,
        .kind = K::Hooked,
        .operation = "CPrintFormatDlg",
    },
    {
        .id = ID_FILE_OPEN,
        .symbol = "ID_FILE_OPEN",
        .caption = "開く(&O)...",
        .prompt = "保存されているﾌｧｲﾙを開く",
        .tooltip = "開く",
        .route = R::Application,
        .kind = K::Own,
        .operation = "open",
        .shortcuts = {{.key = 'O', .ctrl = true}},
    },
    {
        .id = ID_FILE_CLOSE,
        .symbol = "ID_FILE_CLOSE",
        .caption = "閉じる(&C)",
        .prompt = "作業中のｳｨﾝﾄﾞｳを閉じる",
        .tooltip = "閉じる",
        .route = R::Document,
        .kind = K::Own,
        .operation = "close",
        .shortcuts = {{.key = 'W', .ctrl = true}},
    },
    {
        .id = ID_FILE_SAVE,
        .symbol = "ID_FILE_SAVE",
        .caption = "上書き保存(&S)",
        .prompt = "作業中のﾌｧｲﾙを上書きして保存",
        .tooltip = "上書き保存",
        .route = R::Document,
        .kind = K::Own,
        .operation = "save",
        .shortcuts = {{.key = 'S', .ctrl = true}},
    },
    {
        .id = ID_FILE_SAVE_AS,
        .symbol = "ID_FILE_SAVE_AS",
        .caption = "名前を付けて保存(&A)...",
        .prompt = "作業中のﾌｧｲﾙを新しい名前で保存",
        .tooltip = "名前を付けて保存",
        .route = R::Document,
        .kind = K::Own,
        .operation = "save as",
    },
    {
        .id = ID_FILE_PRINT_SETUP,
        .symbol = "ID_FILE_PRINT_SETUP",
        .caption = "プリンタの設定(&R)...",
        .prompt = "ﾌﾟﾘﾝﾀと印刷の設定変更",
        .tooltip = "プリンタの設定",
        .route = R::Application,
        .kind = K::Hooked,
        .operation = "printer setup",
    },
    {
        .id = ID_FILE_PRINT,
        .symbol = "ID_FILE_PRINT",
        .caption = "印刷(&P)...",
        .prompt = "作業中の文書を印刷",
        .tooltip = "印刷",
        .route = R::View,
        .kind = K::Hooked,
        .operation = "print",
        .shortcuts = {{.key = 'P', .ctrl = true}},
    },
    {
        .id = ID_FILE_PRINT_PREVIEW,
        .symbol = "ID_FILE_PRINT_PREVIEW",
        .caption = "印刷プレビュー(&V)",
        .prompt = "ﾍﾟｰｼﾞ全体を表示して印刷前に確認",
        .tooltip = "印刷プレビュー",
        .route = R::View,
        .kind = K::Hooked,
        .operation = "print preview",
    },
    {
        .id = ID_FILE_MRU_FILE1,
        .symbol = "ID_FILE_MRU_FILE1",
        .caption = "以前開いたファイル",
        .prompt = "この文書を開く",
        .route = R::Application,
        .kind = K::Own,
        .operation = "recent file",
    },
    {
        .id = ID_APP_EXIT,
        .symbol = "ID_APP_EXIT",
        .caption = "終了(&X)",
        .prompt = "QUILLORY を終了し、文書の保存を確認",
        .tooltip = "終了",
        .route = R::Application,
        .kind = K::Own,
        .operation = "exit",
        .shortcuts = {{.key = 'Q', .ctrl = true}},
    },
};

}  // namespace

// Callers get a view of the twelve constant rows, not a copy, and can't change them through it.
// The table is constant-initialized, so this may be called even while other files' static objects
// are being set up. The letters after & in the captions are the menu's mnemonics and none repeats
// here: F, E, I, O, C, S, A, R, P, V and X are taken, so a new row needs another letter. The
// recent-file row has none, and is also the one row without a tooltip.
std::span<const Command> FileRows() {
    return kRows;
}

}  // namespace quillory::commands
