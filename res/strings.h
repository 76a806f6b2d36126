// The program's own texts (UTF-8). Front ends show them; the core only returns outcomes.
#pragma once

namespace quillory::res {

inline constexpr const char kAppTitle[] = "Quillory";
inline constexpr const char kMsgFileNotFound[] = "ファイルが見つかりません";
inline constexpr const char kMsgCannotWrite[] = "ファイルに書き込めません";
// A read that failed part-way: nothing of the file is kept.
inline constexpr const char kMsgCannotReadAll[] = "ファイルを最後まで読み込めませんでした";
// The window opens regular files only (a FIFO or a device could block or never end).
inline constexpr const char kMsgNotRegularFile[] = "通常のファイルではないため開けません";
inline constexpr const char kMsgOutOfMemory[] = "メモリが不足しています";
// After a failed save whose old text could not be put back: %1 is the file that holds it.
inline constexpr const char kMsgOldTextKeptIn[] = "元の内容は %1 に残っています";
inline constexpr const char kMsgChangedOnDisk[] =
    "ファイルが他のプログラムによって変更されています。上書きしますか?";
// A conversion that left characters as they were: how many, and the line and byte column of
// the first (1-based).
inline constexpr const char kMsgUnconvertible[] =
    "変換できない文字が %1 個あります (最初は %2 行 %3 桁)";
inline constexpr const char kMsgOpenUtf16[] =
    "UTF-16 のファイルです。シフトJISに変換して開きますか?";
// Saving a document with table codes as Shift-JIS: %1 is how many become 〓.
inline constexpr const char kMsgSaveLosesTableCodes[] =
    "シフトJISで表せない文字が %1 個あります。〓にして保存しますか?";
// Saving as another encoding than Shift-JIS what it lacks: %1 the encoding, %2 how many.
inline constexpr const char kMsgSaveLosesIn[] =
    "%1 で表せない文字が %2 個あります (〓などになります)。保存しますか?";
// A file the load rules cannot keep whole: %1 is the byte offset of the first byte left out.
inline constexpr const char kMsgNulBytes[] =
    "このファイルには NUL バイトがあります (最初はオフセット %1)。NUL からその行の終わりまでは"
    "読み込まれず、保存すると失われます";
inline constexpr const char kMsgEarlyEnd[] =
    "このファイルには途中に終端文字 (0x1A、オフセット %1) があります。その後のバイトは"
    "読み込まれず、保存すると失われます";

// The batch tool refuses input the load rules would cut (%1: the byte offset).
inline constexpr const char kMsgCodeTableFull[] =
    "コード表外の文字が多すぎます (940 種類まで)。何も書き出していません";
inline constexpr const char kMsgBatchNul[] =
    "NUL バイトがあるため読み込みません (オフセット %1)。--allow-cut で切り捨てて読み込むか、"
    "--input-encoding で文字コードを指定してください";
inline constexpr const char kMsgBatchEarlyEnd[] =
    "途中に終端文字 0x1A があるため読み込みません (オフセット %1)。--allow-cut でその後を"
    "切り捨てて読み込みます";

// The external editor that could not be started: its name, then why.
inline constexpr const char kMsgEditorFailed[] = "エディタ「%1」を起動できませんでした: %2";
inline constexpr const char kMsgEditorNotOnPath[] = "プログラムの検索パス (PATH) にありません";
inline constexpr const char kMsgEditorNoSuchFile[] = "ファイルが見つかりませんでした";
inline constexpr const char kMsgEditorNoSuchFolder[] = "パスが見つかりませんでした";
inline constexpr const char kMsgEditorNotExecutable[] = "実行が許可されていません";
inline constexpr const char kMsgEditorIsFolder[] = "フォルダです";
inline constexpr const char kMsgEditorNotAProgram[] = "実行できるプログラムではありません";
inline constexpr const char kMsgNoEditor[] =
    "エディタが設定されていません。エディタの設定で起動するプログラムを指定してください";

// The encoding guess, as the status bar shows it.
inline constexpr const char kEncodingAscii[] = "ASCII";
inline constexpr const char kEncodingShiftJis[] = "シフトJIS";
inline constexpr const char kEncodingEucJp[] = "EUC";
inline constexpr const char kEncodingIso2022Jp[] = "JIS";
inline constexpr const char kEncodingUtf8[] = "UTF-8";
inline constexpr const char kEncodingUtf16Le[] = "UTF-16LE";
inline constexpr const char kEncodingUtf16Be[] = "UTF-16BE";
inline constexpr const char kEncodingBinary[] = "バイナリ";
// A text the guess calls binary that is mostly one encoding: "ほぼEUC".
inline constexpr const char kEncodingMostly[] = "ほぼ%1";
// A file decoded on open: its encoding as guessed ("UTF-8 (推定)") or as the user named it.
inline constexpr const char kEncodingGuessed[] = "%1 (推定)";
inline constexpr const char kEncodingPicked[] = "%1 (指定)";

// The encodings a file is saved in or reopened in, as 名前を付けて保存 and
// 文字コードを指定して開き直す list them.
inline constexpr const char kChoiceShiftJis[] = "シフトJIS";
inline constexpr const char kChoiceUtf8[] = "UTF-8";
inline constexpr const char kChoiceUtf8Bom[] = "UTF-8 (BOM付き)";
inline constexpr const char kChoiceUtf16Le[] = "UTF-16LE";
inline constexpr const char kChoiceUtf16Be[] = "UTF-16BE";
inline constexpr const char kChoiceEucJp[] = "EUC-JP";
inline constexpr const char kChoiceJis[] = "JIS";
// The one the guess names for the file: "UTF-8 (自動判別)".
inline constexpr const char kChoiceGuessed[] = "%1 (自動判別)";
inline constexpr const char kSaveEncodingLabel[] = "文字コード(&E):";
inline constexpr const char kReopenTitle[] = "文字コードを指定して開き直す";
inline constexpr const char kReopenLabel[] = "開き直す文字コード(&E):";
// %1: the file's name.
inline constexpr const char kMsgReopenDiscards[] =
    "%1 への変更は失われます。文字コードを指定して開き直しますか?";
inline constexpr const char kMsgReopenUnnamed[] = "ファイルに保存されていない文書は開き直せません";
// A file, a paste or typed text whose characters beyond code page 932 do not fit the
// document's table.
inline constexpr const char kMsgOpenTableFull[] =
    "コード表外の文字が多すぎるため (940 種類まで) 開けません";
inline constexpr const char kMsgPasteTableFull[] =
    "コード表外の文字が多すぎます (940 種類まで)。貼り付けていません";
inline constexpr const char kMsgTypedTableFull[] = "コード表外の文字が多すぎます (940 種類まで)。";

// 設定's 開くときの文字コード ("System"/"OpenEncoding" 0 and 1).
inline constexpr const char kOpenEncodingLabel[] = "開くときの文字コード";
inline constexpr const char kOpenEncodingAuto[] = "自動判別";
inline constexpr const char kOpenEncodingShiftJis[] = "シフトJIS";

}  // namespace quillory::res
