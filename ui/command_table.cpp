/*
 * Holds the program's commands, menus, accelerators and toolbar as constant arrays, and hands them
 * out as spans or through a lookup by identifier. The identifier is the link between them: menu
 * items, keys and toolbar slots carry only that number, and the texts, route, kind and operation
 * come from the matching row of kCommands. The rows also drive the registry, whose constructor
 * picks a handler by route and kind. PlainCaption stands apart and turns a menu caption into text
 * without mnemonic marks or a trailing ellipsis. The arrays are never written and last as long as
 * the program, so spans and row pointers can be kept.
 */
#include "ui/command_table.h"

#include <algorithm>
#include <array>

#include "core/doc.h"

namespace quillory::ui {

namespace {

// An operation that takes no arguments from its dialog.
#define QL_OP(body)                              \
    +[](CQuilloryDoc& d, const OpArgs&) -> int { \
        body;                                    \
        return 0;                                \
    }
// For operations that read their arguments or have a result to pass on; the body must return a
// value on every path, whereas QL_OP appends its own return 0. In both macros the unary plus turns
// the lambda into a plain function pointer, which works only while it captures nothing. A comma in
// the body has to sit inside parentheses, as in DeleteColumns(a.first, a.last), or the
// preprocessor splits it into two macro arguments. maybe_unused is there for bodies such as the
// reload, which ignore the arguments.
#define QL_OPA(body) +[](CQuilloryDoc& d, [[maybe_unused]] const OpArgs& a) -> int { body; }

using R = Route;
using K = CommandKind;
using D = DialogKind;

// Used by the cut command alone.
constexpr const char* kPromptColumns = "桁数を指定してください";
// Shared by the plain and the indented wrap, so a change of wording shows in both dialogs.
constexpr const char* kPromptWrap = "折り返す桁数を指定してください";

// The kind decides which columns of a row are filled. Confirmed rows carry the question text after
// the operation's name; Parameter and CountingReplace rows name a dialog instead, and the
// InputNumber and InputString dialogs also need the prompt in the last column. Own, Hooked and
// CharCount rows have a null operation, and so does ID_EDIT_TARGET_LINES although it is a
// Parameter command, so the kind alone does not prove the pointer callable. The scrolling and pane
// commands have no caption, because no menu lists them. Wrap, cut and indent ignore OpArgs: the
// number from their dialog does not reach the operation that way.
const CommandInfo kCommands[] = {
    // ---- the program's own commands ----
    {ID_EDIT_TARGET_LINES, "ID_EDIT_TARGET_LINES", "対象行選択(&T)...",
     "処理の対象となる行の条件を指定します", "対象行選択", R::View, K::Parameter, nullptr,
     "SetTargetConditions", nullptr, D::TargetLines, nullptr},
    {ID_EDIT_EXCLUSIVE, "ID_EDIT_EXCLUSIVE", "排他選択(&H)", nullptr, nullptr, R::View,
     K::Immediate, QL_OP(d.ToggleExclusive()), "ToggleExclusive", nullptr, D::None, nullptr},
    {ID_EDIT_SELECT_ALL_LINES, "ID_EDIT_SELECT_ALL_LINES", "全て選択(&A)",
     "全てのﾃｷｽﾄを処理対象とします", "全て選択", R::View, K::Immediate, QL_OP(d.SelectAllLines()),
     "SelectAllLines", nullptr, D::None, nullptr},
    {ID_FILE_REVERT, "ID_FILE_REVERT", "最初の状態に戻す(&F)",
     "ファイルを再読み込みし、最初の状態に戻します", "最初の状態に戻す", R::View, K::Confirmed,
     // A reload that cannot read the file returns -1, which the handler reports.
     QL_OPA(return d.ReloadFile().ok() ? 0 : -1), "ReloadFile", "最初の状態に戻します", D::None,
     nullptr},
    {ID_FILE_PRINT_FORMAT, "ID_FILE_PRINT_FORMAT", "印刷形式(&I)...", "印刷する形式を設定します",
     "印刷形式", R::View, K::Hooked, nullptr, "CPrintFormatDlg", nullptr, D::None, nullptr},
    {ID_FORMAT_WRAP, "ID_FORMAT_WRAP", "折り返し(&O)...", "指定された桁数で折り返します",
     "折り返し", R::View, K::Parameter, QL_OP(d.WrapLines()), "WrapLines", nullptr, D::InputNumber,
     kPromptWrap},
    {ID_FORMAT_INDENT_WRAP, "ID_FORMAT_INDENT_WRAP", "ｲﾝﾃﾞﾝﾄ折り返し(&J)...",
     "ｲﾝﾃﾞﾝﾄ付きで折り返します", "ｲﾝﾃﾞﾝﾄ折り返し", R::View, K::Parameter,
     QL_OP(d.IndentWrapLines()), "IndentWrapLines", nullptr, D::InputNumber, kPromptWrap},
    {ID_FORMAT_CUT, "ID_FORMAT_CUT", "カット(&K)...", "一行の最大桁数以上の文字を削除します",
     "カット", R::View, K::Parameter, QL_OP(d.CutLines()), "CutLines", nullptr, D::InputNumber,
     kPromptColumns},
    {ID_FORMAT_JOIN_LINES, "ID_FORMAT_JOIN_LINES", "一行化(&T)",
     "すべての改行を削除し、一行にします", "一行化", R::View, K::Confirmed, QL_OP(d.JoinLines()),
     "JoinLines", "選択された行を一行にします", D::None, nullptr},
    {ID_FORMAT_INDENT, "ID_FORMAT_INDENT", "インデント(&I)...", "インデントを指定します",
     "インデント", R::View, K::Parameter, QL_OP(d.IndentLines()), "IndentLines", nullptr,
     D::InputNumber, "インデント桁数を指定してください"},
    {ID_FORMAT_EMBED_STRING, "ID_FORMAT_EMBED_STRING", "文字の埋め込み(&U)...",
     "指定された位置に文字列を埋め込みます", "文字の埋め込み", R::View, K::Parameter,
     QL_OP(d.EmbedString()), "EmbedString", nullptr, D::EmbedString, nullptr},
    {ID_FORMAT_SERIAL_NUMBERS, "ID_FORMAT_SERIAL_NUMBERS", "連番の埋め込み(&R)...",
     "連番を埋め込みます", "連番の埋め込み", R::View, K::Parameter, QL_OP(d.EmbedSerialNumbers()),
     "EmbedSerialNumbers", nullptr, D::SerialNumber, nullptr},
    {ID_FORMAT_INSERT_STRING, "ID_FORMAT_INSERT_STRING", "文字の挿入(&S)...",
     "指定された位置に文字列を挿入します", "文字の挿入", R::View, K::Parameter,
     QL_OP(d.InsertString()), "InsertString", nullptr, D::InsertString, nullptr},
    {ID_FORMAT_DELETE_COLUMNS, "ID_FORMAT_DELETE_COLUMNS", "文字の削除(&D)...",
     "行の指定された桁を削除します", "文字の削除", R::View, K::Parameter,
     QL_OPA(d.DeleteColumns(a.first, a.last); return 0), "DeleteColumns(first, last)", nullptr,
     D::DeleteColumns, nullptr},
    {ID_FORMAT_APPEND_STRING, "ID_FORMAT_APPEND_STRING", "最後に文字を追加(&A)", nullptr, nullptr,
     R::View, K::Parameter, QL_OPA(d.AppendString(a.text1); return 0), "AppendString(text)",
     nullptr, D::InputString, "最後に追加する文字列を入力してください"},
    {ID_FORMAT_DELETE_LINES, "ID_FORMAT_DELETE_LINES", "行の削除", nullptr, nullptr, R::View,
     K::Confirmed, QL_OP(d.DeleteTargetLines()), "DeleteTargetLines", "処理対象行を削除します",
     D::None, nullptr},
    {ID_FORMAT_DELETE_BLANK_LINES, "ID_FORMAT_DELETE_BLANK_LINES", "空白行の削除(&L)",
     "空白行を削除します", "空白行の削除", R::View, K::Confirmed, QL_OP(d.DeleteBlankLines()),
     "DeleteBlankLines", "空白行を削除します", D::None, nullptr},
    {ID_FORMAT_COLLAPSE_BLANK_LINES, "ID_FORMAT_COLLAPSE_BLANK_LINES", "複数空行を1行に(&O)",
     "複数の空白行を一行にします", "複数空行を1行に", R::View, K::Confirmed,
     QL_OP(d.CollapseBlankLines()), "CollapseBlankLines", "複数空白行を１行にします", D::None,
     nullptr},
    {ID_FORMAT_CLEAR_BLANK_ONLY_LINES, "ID_FORMAT_CLEAR_BLANK_ONLY_LINES", "空白のみの行の空白削除",
     "空白のみの行を改行だけにします", nullptr, R::View, K::Confirmed,
     QL_OP(d.ClearBlankOnlyLines()), "ClearBlankOnlyLines", "空白のみの行の空白を削除します",
     D::None, nullptr},
    {ID_FORMAT_TRIM_LEADING, "ID_FORMAT_TRIM_LEADING", "先頭の空白を削除(&F)",
     "先頭の空白を削除します", "先頭の空白を削除", R::View, K::Confirmed,
     QL_OP(d.TrimLeadingBlanks()), "TrimLeadingBlanks", "先頭の空白を削除します", D::None, nullptr},
    {ID_FORMAT_TRIM_TRAILING, "ID_FORMAT_TRIM_TRAILING", "後方の空白を削除(&B)",
     "後方の空白を削除します", "後方の空白を削除", R::View, K::Confirmed,
     QL_OP(d.TrimTrailingBlanks()), "TrimTrailingBlanks", "後方の空白を削除します", D::None,
     nullptr},
    {ID_FORMAT_REPLACE, "ID_FORMAT_REPLACE", "置換(&P)...", "文字列を置換します", "置換", R::View,
     K::CountingReplace, QL_OPA(return d.ReplaceString(a.text1, a.text2)),
     "ReplaceString(search, replacement)", nullptr, D::Replace, nullptr},
    {ID_FORMAT_RANGE_REPLACE, "ID_FORMAT_RANGE_REPLACE", "複雑な置換(&H)...", nullptr, nullptr,
     R::View, K::CountingReplace, QL_OPA(return d.ReplaceRange(a.text1, a.text2, a.text3)),
     "ReplaceRange(start, end, replacement)", nullptr, D::RangeReplace, nullptr},
    {ID_CONVERT_ALL_TO_NARROW, "ID_CONVERT_ALL_TO_NARROW", "全て変換(&H)", "全角を半角に変換します",
     "全て変換", R::View, K::Confirmed, QL_OP(d.ToHalfWidth(WidthMode::All)), "ToHalfWidth(All)",
     "全角を半角に変換します", D::None, nullptr},
    {ID_CONVERT_ALPHA_TO_NARROW, "ID_CONVERT_ALPHA_TO_NARROW", "ｱﾙﾌｧﾍﾞｯﾄ(&A)",
     "全角ｱﾙﾌｧﾍﾞｯﾄを半角に変換します", "ｱﾙﾌｧﾍﾞｯﾄ", R::View, K::Confirmed,
     QL_OP(d.ToHalfWidth(WidthMode::Alphabet)), "ToHalfWidth(Alphabet)",
     "全角ｱﾙﾌｧﾍﾞｯﾄを半角に変換します", D::None, nullptr},
    {ID_CONVERT_DIGITS_TO_NARROW, "ID_CONVERT_DIGITS_TO_NARROW", "数字(&N)",
     "全角数字を半角に変換します", "数字", R::View, K::Confirmed,
     QL_OP(d.ToHalfWidth(WidthMode::Digits)), "ToHalfWidth(Digits)", "全角数字を半角に変換します",
     D::None, nullptr},
    {ID_CONVERT_KANA_TO_NARROW, "ID_CONVERT_KANA_TO_NARROW", "カナ(&K)",
     "全角カナを半角に変換します", "カナ", R::View, K::Confirmed,
     QL_OP(d.ToHalfWidth(WidthMode::Kana)), "ToHalfWidth(Kana)", "全角カナを半角に変換します",
     D::None, nullptr},
    {ID_CONVERT_ALL_TO_WIDE, "ID_CONVERT_ALL_TO_WIDE", "全て変換(&Z)", "半角を全角に変換します",
     "全て変換", R::View, K::Confirmed, QL_OP(d.ToFullWidth(WidthMode::All)), "ToFullWidth(All)",
     "半角を全角に変換します", D::None, nullptr},
    {ID_CONVERT_ALPHA_TO_WIDE, "ID_CONVERT_ALPHA_TO_WIDE", "ｱﾙﾌｧﾍﾞｯﾄ(&A)",
     "半角ｱﾙﾌｧﾍﾞｯﾄを全角に変換", "ｱﾙﾌｧﾍﾞｯﾄ", R::View, K::Confirmed,
     QL_OP(d.ToFullWidth(WidthMode::Alphabet)), "ToFullWidth(Alphabet)",
     "半角ｱﾙﾌｧﾍﾞｯﾄを全角に変換します", D::None, nullptr},
    {ID_CONVERT_DIGITS_TO_WIDE, "ID_CONVERT_DIGITS_TO_WIDE", "数字(&Z)",
     "半角数字を全角に変換します", "数字", R::View, K::Confirmed,
     QL_OP(d.ToFullWidth(WidthMode::Digits)), "ToFullWidth(Digits)", "半角数字を全角に変換します",
     D::None, nullptr},
    {ID_CONVERT_KANA_TO_WIDE, "ID_CONVERT_KANA_TO_WIDE", "カナ(&Z)", "半角カナを全角カナに変換",
     "カナ", R::View, K::Confirmed, QL_OP(d.ToFullWidth(WidthMode::Kana)), "ToFullWidth(Kana)",
     "半角カナを全角に変換します", D::None, nullptr},
    {ID_CONVERT_TO_UPPER, "ID_CONVERT_TO_UPPER", "小文字→大文字(&U)", "小文字を大文字に変換します",
     "小文字→大文字", R::View, K::Confirmed, QL_OP(d.UpperAscii()), "UpperAscii",
     "半角小文字を半角大文字に変換します", D::None, nullptr},
    {ID_CONVERT_TO_LOWER, "ID_CONVERT_TO_LOWER", "大文字→小文字(&L)", "大文字を小文字に変換します",
     "大文字→小文字", R::View, K::Confirmed, QL_OP(d.LowerAscii()), "LowerAscii",
     "半角大文字を半角小文字に変換します", D::None, nullptr},
    {ID_CONVERT_WIDE_TO_UPPER, "ID_CONVERT_WIDE_TO_UPPER", "全角小文字→全角大文字(&V)",
     "全角の小文字を全角の大文字に変換します", "全角小文字→全角大文字", R::View, K::Confirmed,
     QL_OP(d.UpperWide()), "UpperWide", "小文字を大文字に変換します", D::None, nullptr},
    {ID_CONVERT_WIDE_TO_LOWER, "ID_CONVERT_WIDE_TO_LOWER", "全角大文字→全角小文字(&M)",
     "全角の大文字を全角の小文字に変換します", "全角大文字→全角小文字", R::View, K::Confirmed,
     QL_OP(d.LowerWide()), "LowerWide", "大文字を小文字に変換します", D::None, nullptr},
    {ID_CONVERT_HIRAGANA_TO_KATAKANA, "ID_CONVERT_HIRAGANA_TO_KATAKANA", "ひらがな→カタカナ(&K)",
     "ひらがなをカタカナに変換します", "ひらがな→カタカナ", R::View, K::Confirmed,
     QL_OP(d.HiraganaToKatakana()), "HiraganaToKatakana", "ひらがなをカタカナに変換します", D::None,
     nullptr},
    {ID_CONVERT_KATAKANA_TO_HIRAGANA, "ID_CONVERT_KATAKANA_TO_HIRAGANA", "カタカナ→ひらがな(&R)",
     "カタカナをひらがなに変換します", "カタカナ→ひらがな", R::View, K::Confirmed,
     QL_OP(d.KatakanaToHiragana()), "KatakanaToHiragana", "カタカナをひらがなに変換します", D::None,
     nullptr},
    {ID_CONVERT_JIS_TO_SJIS, "ID_CONVERT_JIS_TO_SJIS", "JIS→シフトJIS(&S)",
     "JISコードをシフトJISに変換します", "JIS→シフトJIS", R::View, K::Confirmed,
     QL_OP(d.JisToSjis()), "JisToSjis", "JISをシフトJISに変換します", D::None, nullptr},
    {ID_CONVERT_SJIS_TO_JIS, "ID_CONVERT_SJIS_TO_JIS", "シフトJIS→JIS(&J)",
     "シフトJISをJISに変換します", "シフトJIS→JIS", R::View, K::Confirmed, QL_OP(d.SjisToJis()),
     "SjisToJis", "シフトJISをJISに変換します", D::None, nullptr},
    {ID_CONVERT_EUC_TO_SJIS, "ID_CONVERT_EUC_TO_SJIS", "EUC→シフトJIS(&E)",
     "EUCコードをシフトJISコードに変換します", "EUC→シフトJIS", R::View, K::Confirmed,
     QL_OP(d.EucToSjis()), "EucToSjis", "EUCコードをシフトJISに変換します", D::None, nullptr},
    {ID_CONVERT_SJIS_TO_EUC, "ID_CONVERT_SJIS_TO_EUC", "シフトJIS→EUC(&F)",
     "シフトJISコードをEUCコードに変換します", "シフトJIS→EUC", R::View, K::Confirmed,
     QL_OP(d.SjisToEuc()), "SjisToEuc", "シフトJISをEUCコードに変換します", D::None, nullptr},
    {ID_CONVERT_URL_PERCENT, "ID_CONVERT_URL_PERCENT", "URL形式(%)→シフトJIS(&U)",
     "%区切りのURL形式をシフトJISに変換します", "URL形式", R::View, K::Confirmed,
     QL_OP(d.UrlPercentToSjis()), "UrlPercentToSjis", "URL形式をシフトJISに変換します", D::None,
     nullptr},
    {ID_CONVERT_URL_EQUALS, "ID_CONVERT_URL_EQUALS", "URL形式(=)→シフトJIS(&T)",
     "=区切りのURL形式をシフトJISに変換します", "URL形式", R::View, K::Confirmed,
     QL_OP(d.UrlEqualsToSjis()), "UrlEqualsToSjis", "URL形式をシフトJISに変換します", D::None,
     nullptr},
    {ID_CONVERT_CR_TO_NEWLINE, "ID_CONVERT_CR_TO_NEWLINE", "CR→改行変換(&M)",
     "Macintosh用の改行コードをWindows用に変換します", "CR→改行変換", R::View, K::Confirmed,
     QL_OP(d.CrToLineBreak()), "CrToLineBreak", "Ctrl-Mを改行に変換します", D::None, nullptr},
    {ID_CONVERT_LF_TO_NEWLINE, "ID_CONVERT_LF_TO_NEWLINE", "LF→改行変換(&A)",
     "UNIX用の改行コードをWindows用の改行コードにします", "LF→改行変換", R::View, K::Confirmed,
     QL_OP(d.LfToLineBreak()), "LfToLineBreak", "LFを改行に変換します", D::None, nullptr},
    {ID_CONVERT_TO_CODE, "ID_CONVERT_TO_CODE", "コード化(&C)", "そのままコードを表示します",
     "コード化", R::View, K::Confirmed, QL_OP(d.CharsToHex()), "CharsToHex",
     "文字コード（16進）に変換します", D::None, nullptr},
    {ID_CONVERT_TO_JIS_CODE, "ID_CONVERT_TO_JIS_CODE", "JIS(&D)", "JISコードを表示します", "JIS",
     R::View, K::Confirmed, QL_OP(d.CharsToJisHex()), "CharsToJisHex",
     "JISコード（16進）に変換します", D::None, nullptr},
    {ID_CONVERT_FROM_CODE, "ID_CONVERT_FROM_CODE", "文字化(&S)", "文字コードを文字に変換します",
     "文字化", R::View, K::Confirmed, QL_OP(d.HexToChars()), "HexToChars",
     "文字コード（16進）で変換します", D::None, nullptr},
    {ID_CONVERT_FROM_JIS_CODE, "ID_CONVERT_FROM_JIS_CODE", "JIS(&J)",
     "文字コードを文字に変換します", "JIS", R::View, K::Confirmed, QL_OP(d.JisHexToChars()),
     "JisHexToChars", "JISコード（16進）で変換します", D::None, nullptr},
    {ID_VIEW_COUNT_CHARS, "ID_VIEW_COUNT_CHARS", "文字数のカウント(&C)", "文字数をカウントします",
     "文字数のカウント", R::View, K::CharCount, nullptr, "CountChars", nullptr, D::None, nullptr},
    {ID_OPTIONS_SETTINGS, "ID_OPTIONS_SETTINGS", "設定(&S)...", "各種設定を行います", "設定",
     R::MainFrame, K::Own, nullptr, "CSettingsDlg", nullptr, D::None, nullptr},
    {ID_OPTIONS_EDITOR, "ID_OPTIONS_EDITOR", "エディタの設定(&D)...", "エディタを設定します",
     "エディタの設定", R::MainFrame, K::Hooked, nullptr, "editor settings", nullptr, D::None,
     nullptr},
    {ID_OPTIONS_RUN_EDITOR, "ID_OPTIONS_RUN_EDITOR", "エディタの起動(&E)", "エディタを起動します",
     "エディタの起動", R::MainFrame, K::Hooked, nullptr, "run the editor", nullptr, D::None,
     nullptr},
    {ID_OPTIONS_KEY_CUSTOMIZE, "ID_OPTIONS_KEY_CUSTOMIZE", "キーカスタマイズ(&K)", nullptr, nullptr,
     R::View, K::Hooked, nullptr, "CKeyCustomizeDlg", nullptr, D::None, nullptr},
    {ID_HELP_KEYWORD, "ID_HELP_KEYWORD", "キーワードで検索(&S)",
     "ヘルプを指定された文字列で検索します", "キーワードで検索", R::MainFrame, K::Own, nullptr,
     "keyword search", nullptr, D::None, nullptr},
    {ID_VIEW_LINE_DOWN, "ID_VIEW_LINE_DOWN", nullptr, "一ページ下へ移動します", nullptr, R::View,
     K::Own, nullptr, "scroll one line down", nullptr, D::None, nullptr},
    {ID_VIEW_LINE_UP, "ID_VIEW_LINE_UP", nullptr, "一ページ上へ移動します", nullptr, R::View,
     K::Own, nullptr, "scroll one line up", nullptr, D::None, nullptr},
    {ID_VIEW_PAGE_DOWN, "ID_VIEW_PAGE_DOWN", nullptr, nullptr, nullptr, R::View, K::Own, nullptr,
     "scroll one page down", nullptr, D::None, nullptr},
    {ID_VIEW_PAGE_UP, "ID_VIEW_PAGE_UP", nullptr, nullptr, nullptr, R::View, K::Own, nullptr,
     "scroll one page up", nullptr, D::None, nullptr},

    // ---- the standard commands ----
    {ID_FILE_OPEN, "ID_FILE_OPEN", "開く(&O)...", "保存されているﾌｧｲﾙを開く", "開く",
     R::Application, K::Own, nullptr, "open", nullptr, D::None, nullptr},
    {ID_FILE_CLOSE, "ID_FILE_CLOSE", "閉じる(&C)", "作業中のｳｨﾝﾄﾞｳを閉じる", "閉じる", R::Document,
     K::Own, nullptr, "close", nullptr, D::None, nullptr},
    {ID_FILE_SAVE, "ID_FILE_SAVE", "上書き保存(&S)", "作業中のﾌｧｲﾙを上書きして保存", "上書き保存",
     R::Document, K::Own, nullptr, "save", nullptr, D::None, nullptr},
    {ID_FILE_SAVE_AS, "ID_FILE_SAVE_AS", "名前を付けて保存(&A)...",
     "作業中のﾌｧｲﾙを新しい名前で保存", "名前を付けて保存", R::Document, K::Own, nullptr, "save as",
     nullptr, D::None, nullptr},
    {ID_FILE_PRINT_SETUP, "ID_FILE_PRINT_SETUP", "プリンタの設定(&R)...", "ﾌﾟﾘﾝﾀと印刷の設定変更",
     "プリンタの設定", R::Application, K::Hooked, nullptr, "printer setup", nullptr, D::None,
     nullptr},
    {ID_FILE_PRINT, "ID_FILE_PRINT", "印刷(&P)...", "作業中の文書を印刷", "印刷", R::View,
     K::Hooked, nullptr, "print", nullptr, D::None, nullptr},
    {ID_FILE_PRINT_PREVIEW, "ID_FILE_PRINT_PREVIEW", "印刷プレビュー(&V)",
     "ﾍﾟｰｼﾞ全体を表示して印刷前に確認", "印刷プレビュー", R::View, K::Hooked, nullptr,
     "print preview", nullptr, D::None, nullptr},
    {ID_FILE_MRU_FILE1, "ID_FILE_MRU_FILE1", "以前開いたファイル", "この文書を開く", nullptr,
     R::Application, K::Own, nullptr, "recent file", nullptr, D::None, nullptr},
    {ID_EDIT_COPY, "ID_EDIT_COPY", "コピー(&C)", "選択した範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存", "コピー",
     R::View, K::Own, nullptr, "copy the range", nullptr, D::None, nullptr},
    {ID_EDIT_PASTE, "ID_EDIT_PASTE", "貼り付け(&P)", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容をｶｰｿﾙのある位置に貼り付け",
     "貼り付け", R::MainFrame, K::Own, nullptr, "new document from the clipboard", nullptr, D::None,
     nullptr},
    {ID_EDIT_UNDO, "ID_EDIT_UNDO", "アンドゥ(&U)", "直前に行った動作を戻す", "アンドゥ", R::View,
     K::Immediate, QL_OP(d.RestoreUndo()), "RestoreUndo", nullptr, D::None, nullptr},
    {ID_WINDOW_NEW, "ID_WINDOW_NEW", "新しいウィンドウを開く(&N)", "新しい文書ｳｨﾝﾄﾞｳを開く",
     "新しいウィンドウを開く", R::MainFrame, K::Own, nullptr, "new window", nullptr, D::None,
     nullptr},
    {ID_WINDOW_ARRANGE, "ID_WINDOW_ARRANGE", "アイコンの整列(&A)", "ｳｨﾝﾄﾞｳの下部にｱｲｺﾝを整列",
     "アイコンの整列", R::MainFrame, K::Own, nullptr, "arrange icons", nullptr, D::None, nullptr},
    {ID_WINDOW_CASCADE, "ID_WINDOW_CASCADE", "重ねて表示(&C)", "ｳｨﾝﾄﾞｳを重ねて表示", "重ねて表示",
     R::MainFrame, K::Own, nullptr, "cascade", nullptr, D::None, nullptr},
    {ID_WINDOW_TILE_HORZ, "ID_WINDOW_TILE_HORZ", "上下に並べて表示(&T)", "ｳｨﾝﾄﾞｳを水平に並べて表示",
     "上下に並べて表示", R::MainFrame, K::Own, nullptr, "tile horizontally", nullptr, D::None,
     nullptr},
    {ID_WINDOW_TILE_VERT, "ID_WINDOW_TILE_VERT", "左右に並べて表示(&V)", "ｳｨﾝﾄﾞｳを垂直に並べて表示",
     "左右に並べて表示", R::MainFrame, K::Own, nullptr, "tile vertically", nullptr, D::None,
     nullptr},
    {ID_APP_ABOUT, "ID_APP_ABOUT", "バージョン情報(&A)...", "ﾌﾟﾛｸﾞﾗﾑ情報､ﾊﾞｰｼﾞｮﾝ､版権の表示",
     "バージョン情報", R::Application, K::Own, nullptr, "about box", nullptr, D::None, nullptr},
    {ID_APP_EXIT, "ID_APP_EXIT", "終了(&X)", "QUILLORY を終了し、文書の保存を確認", "終了",
     R::Application, K::Own, nullptr, "exit", nullptr, D::None, nullptr},
    {ID_HELP_INDEX, "ID_HELP_INDEX", "目次(&C)", "ﾍﾙﾌﾟ項目を表示", "目次", R::Application, K::Own,
     nullptr, "help contents", nullptr, D::None, nullptr},
    {ID_NEXT_PANE, "ID_NEXT_PANE", nullptr, "次のｳｨﾝﾄﾞｳに切り替える", nullptr, R::View, K::Own,
     nullptr, "next pane", nullptr, D::None, nullptr},
    {ID_PREV_PANE, "ID_PREV_PANE", nullptr, "前のｳｨﾝﾄﾞｳに切り替える", nullptr, R::View, K::Own,
     nullptr, "previous pane", nullptr, D::None, nullptr},
    {ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR", "ツールバー(&T)", "ﾂｰﾙﾊﾞｰの表示または非表示", "ツールバー",
     R::MainFrame, K::Own, nullptr, "toolbar toggle", nullptr, D::None, nullptr},
    {ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", "ステータス バー(&S)", "ｽﾃｰﾀｽﾊﾞｰの表示または非表示",
     "ステータス バー", R::MainFrame, K::Own, nullptr, "status bar toggle", nullptr, D::None,
     nullptr},
};

#undef QL_OP
#undef QL_OPA

using E = MenuEntryKind;
// The null caption means the text is taken from the command's row, so a caption is changed in one
// place for both menus. An identifier used here therefore needs a row in kCommands with a caption;
// the scrolling and pane commands, whose caption is null, would give an item without text.
constexpr MenuEntry Item(std::uint16_t id) {
    return {E::Item, id, nullptr};
}
// Opens a submenu, and everything up to the matching kEnd belongs to it. Its caption is given here
// because a popup is no command and has no row; the zero identifier is only a filler.
constexpr MenuEntry Popup(const char* caption) {
    return {E::Popup, 0, caption};
}
// One shared value serves all separators, since they carry neither identifier nor caption.
constexpr MenuEntry kSep{E::Separator, 0, nullptr};
// Closes the innermost open popup, not the whole menu. The array has no terminator of its own: a
// reader stops at the end of the span, when each popup has met its kEnd.
constexpr MenuEntry kEnd{E::End, 0, nullptr};

// A tree written flat, in display order, with nesting given only by Popup and kEnd. The conversion
// menu is the one place that goes two levels deep: it holds five submenus, and the two kEnd
// entries in a row at its end close first the code-to-character submenu and then the conversion
// menu itself. With one of them left out, the view menu that follows would become a submenu of the
// conversions, and so would all the menus after it. The file and format popups share the mnemonic
// letter F.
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
    Item(ID_CONVERT_URL_PERCENT),
    Item(ID_CONVERT_URL_EQUALS),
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

// The menu for when no document window is open. Each item in it is routed to the application or
// the main frame, so it has a target without a view or a document; a command routed to View or
// Document would have none here. That is why key customization, routed to the view, is absent
// while the other three option commands stay. Paste remains because it makes a new document from
// the clipboard and needs no open one. Print setup stays too, being routed to the application.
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

// Insert and F6 are each listed twice and differ only in the modifier flags, so a match has to
// compare the flags as well as the key. By key alone, Shift+Insert would stop at the first Insert
// row and copy instead of paste, and Shift+F6 would go to the next pane instead of the previous
// one. The flags must also match where they are false: the arrow and page keys are meant without
// modifiers. For the scrolling and pane commands, which are in neither menu, these keys are the
// way in.
const Accelerator kAccelerators[] = {
    {kVkUp, false, false, false, ID_VIEW_LINE_UP},
    {kVkDown, false, false, false, ID_VIEW_LINE_DOWN},
    {kVkPrior, false, false, false, ID_VIEW_PAGE_UP},
    {kVkNext, false, false, false, ID_VIEW_PAGE_DOWN},
    {kVkInsert, true, false, false, ID_EDIT_COPY},
    {kVkInsert, false, true, false, ID_EDIT_PASTE},
    {kVkF6, false, false, false, ID_NEXT_PANE},
    {kVkF6, false, true, false, ID_PREV_PANE},
};

// The buttons from left to right, where 0 is no command but a gap between two groups: 16 buttons
// and 9 gaps make 25 slots. A reader has to test for 0 before it looks up a row. The gaps stand
// only between buttons, never at either end or side by side, so a button removed from a group of
// one, such as print, should take one neighbouring gap with it. Each command listed has the short
// label in its row, after the longer description.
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

}  // namespace

// Rows come in table order, which carries no meaning for lookups. A new row routed to View with
// one of the existing kinds gets its registry entry from this span without further code; a new
// kind needs a case in the registry's constructor as well, or its commands get no handler there.
std::span<const CommandInfo> Commands() {
    return kCommands;
}

// A linear scan that returns the first match, so with two rows of the same identifier the later
// one would never be found. The loop variable is a reference, which makes the returned address
// that of the table row and not of a copy that ends with the loop. An unknown identifier gives
// null, and callers have to test for it before they read a caption.
const CommandInfo* FindCommand(std::uint16_t id) {
    for (const CommandInfo& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

// Every kind other than Document gets the short menu, so a kind added to the enumeration would
// show that one until it has a branch here.
std::span<const MenuEntry> MenuEntries(MenuKind kind) {
    if (kind == MenuKind::Document) return kDocumentMenu;
    return kNoDocumentMenu;
}

// The span takes its length from the array, so a key added to the table needs no count changed.
std::span<const Accelerator> Accelerators() {
    return kAccelerators;
}

// The gaps are included, so the size of the span is not the number of buttons.
std::span<const std::uint16_t> ToolbarSlots() {
    return kToolbar;
}

// Strips a caption in three steps: the ellipsis, the mnemonic pair at the end, then single
// ampersands. A wrap caption ending in "(&O)..." first loses the three dots and then the four
// characters "(&O)", which leaves the bare words. The caption must not come from a null pointer,
// since a string_view cannot be built from one; rows without a caption have to be sorted out
// first. Working on bytes suits UTF-8 text, where no byte of a multi-byte character equals a dot,
// a bracket or an ampersand.
std::string PlainCaption(std::string_view caption) {
    std::string s(caption);
    // The ellipsis has to go first: while it is there, the last four characters are ")..." and the
    // test for the mnemonic pair fails. The size test comes before the subtraction because size()
    // is unsigned, and for a shorter text size() - 3 would wrap to a huge position. The pair is
    // looked for only at the very end, so the "(%)" in the middle of the URL caption survives.
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0) s.resize(s.size() - 3);
    // "(&X)" at the end is the mnemonic pair; an ampersand elsewhere just marks its letter.
    if (s.size() >= 4 && s[s.size() - 4] == '(' && s[s.size() - 3] == '&' && s.back() == ')')
        s.resize(s.size() - 4);
    // Built as a second string, so dropping a character does not shift the text still to be read.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Drops a single ampersand and lets the next pass copy the letter it marks: "&File"
        // becomes "File". An ampersand at the very end has no letter to mark, so both tests fail
        // and it is kept: "A&" stays "A&".
        if (s[i] == '&' && i + 1 < s.size() && s[i + 1] != '&') continue;
        // Reached with a following character only when that one is an ampersand too. Stepping onto
        // the second and copying it once turns "A&&B" into "A&B"; it also keeps the second from
        // being read as a mnemonic mark for B.
        if (s[i] == '&' && i + 1 < s.size()) ++i;  // "&&" is a literal ampersand
        out += s[i];
    }
    return out;
}

}  // namespace quillory::ui
