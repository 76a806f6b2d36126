#include "keys/command_names.h"

namespace quillory {

namespace {

struct Entry {
    const char* name;
    std::uint32_t id;
};

// The menu items without their mnemonics. Some names occur twice (items of different
// submenus); their position tells them apart. The key customization and paging commands are
// left out on purpose.
constexpr Entry kStandardCommands[] = {
    {"開く", 57601},
    {"閉じる", 57602},
    {"上書き保存", 57603},
    {"名前を付けて保存", 57604},
    {"最初の状態に戻す", 32807},
    {"印刷", 57607},
    {"印刷プレビュー", 57608},
    {"プリンタの設定", 57606},
    {"印刷形式", 32811},
    {"以前開いたファイル", 57616},
    {"終了", 57665},
    {"アンドゥ", 57643},
    {"コピー", 57634},
    {"貼り付け", 57637},
    {"対象行選択", 32769},
    {"排他選択", 32826},
    {"全て選択", 32802},
    {"折り返し", 32784},
    {"ｲﾝﾃﾞﾝﾄ折り返し", 32801},
    {"カット", 32772},
    {"一行化", 32791},
    {"インデント", 32773},
    {"文字の埋め込み", 32770},
    {"連番の埋め込み", 32771},
    {"文字の挿入", 32775},
    {"文字の削除", 32776},
    {"最後に文字を追加", 32825},
    {"行の削除", 32824},
    {"空白行の削除", 32799},
    {"複数空行を1行に", 32800},
    {"空白のみの行の空白削除", 32822},
    {"先頭の空白を削除", 32797},
    {"後方の空白を削除", 32798},
    {"置換", 32783},
    {"複雑な置換", 32827},
    {"全て変換", 32829},
    {"ｱﾙﾌｧﾍﾞｯﾄ", 32817},
    {"数字", 32820},
    {"カナ", 32821},
    {"全て変換", 32830},
    {"ｱﾙﾌｧﾍﾞｯﾄ", 32818},
    {"数字", 32819},
    {"カナ", 32816},
    {"小文字→大文字", 32777},
    {"大文字→小文字", 32778},
    {"全角小文字→全角大文字", 32779},
    {"全角大文字→全角小文字", 32780},
    {"ひらがな→カタカナ", 32781},
    {"カタカナ→ひらがな", 32782},
    {"JIS→シフトJIS", 32785},
    {"シフトJIS→JIS", 32786},
    {"EUC→シフトJIS", 32794},
    {"シフトJIS→EUC", 32795},
    {"URL形式", 32787},
    {"URL形式", 32796},
    {"CR→改行変換", 32808},
    {"LF→改行変換", 32823},
    {"コード化", 32789},
    {"JIS", 32790},
    {"文字化", 32804},
    {"JIS", 32805},
    {"文字数のカウント", 32809},
    {"ツールバー", 59392},
    {"ステータス バー", 59393},
    {"設定", 32806},
    {"エディタの設定", 32792},
    {"エディタの起動", 32793},
    {"新しいウィンドウを開く", 57648},
    {"重ねて表示", 57650},
    {"上下に並べて表示", 57651},
    {"左右に並べて表示", 57652},
    {"アイコンの整列", 57649},
    {"目次", 57666},
    {"キーワードで検索", 32810},
    {"バージョン情報", 57664},
};

}  // namespace

void CCommandNameTable::AppendCommand(const std::string& name, std::uint32_t id) {
    m_names.push_back(name);
    m_ids.push_back(id);
}

void CCommandNameTable::AppendStandardCommands() {
    for (const auto& e : kStandardCommands) AppendCommand(e.name, e.id);
}

int CCommandNameTable::IndexOf(std::uint32_t id) const {
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id) return static_cast<int>(i);
    return -1;
}

}  // namespace quillory
