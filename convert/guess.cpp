#include "convert/guess.h"

#include <uchardet.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "convert/code_table.h"
#include "convert/code_tables.h"
#include "convert/cp932.h"
#include "convert/cp932_tables.h"
#include "convert/simd.h"
#include "convert/sjis.h"

namespace quillory::codes {

namespace {

// ---- strict UTF-8 ----

// A deterministic automaton over bytes with its states packed as bit offsets into one 64-bit
// row per byte (the next state of state s sits at bits [s, s + 6) of the row), so a step is
// one load and one shift. The error state leads to itself.
enum : unsigned {
    kOk = 0,
    kErr = 6,
    kTail1 = 12,  // one continuation byte to come
    kTail2 = 18,
    kTail3 = 24,
    kE0 = 30,  // after E0: A0-BF, then one more
    kED = 36,  // after ED: 80-9F, then one more
    kF0 = 42,  // after F0: 90-BF, then two more
    kF4 = 48,  // after F4: 80-8F, then two more
};

constexpr unsigned NextState(unsigned s, unsigned b) {
    const bool cont = b >= 0x80 && b <= 0xBF;
    switch (s) {
        case kOk:
            if (b < 0x80) return kOk;
            if (b >= 0xC2 && b <= 0xDF) return kTail1;
            if (b == 0xE0) return kE0;
            if (b == 0xED) return kED;
            if (b >= 0xE1 && b <= 0xEF) return kTail2;
            if (b == 0xF0) return kF0;
            if (b >= 0xF1 && b <= 0xF3) return kTail3;
            if (b == 0xF4) return kF4;
            return kErr;
        case kTail1:
            return cont ? kOk : kErr;
        case kTail2:
            return cont ? kTail1 : kErr;
        case kTail3:
            return cont ? kTail2 : kErr;
        case kE0:
            return b >= 0xA0 && b <= 0xBF ? kTail1 : kErr;
        case kED:
            return b >= 0x80 && b <= 0x9F ? kTail1 : kErr;
        case kF0:
            return b >= 0x90 && b <= 0xBF ? kTail2 : kErr;
        case kF4:
            return b >= 0x80 && b <= 0x8F ? kTail2 : kErr;
        default:
            return kErr;
    }
}

constexpr std::array<std::uint64_t, 256> kUtf8Rows = [] {
    std::array<std::uint64_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned s = 0; s <= kF4; s += 6) t[b] |= std::uint64_t{NextState(s, b)} << s;
    return t;
}();

inline unsigned Step(unsigned state, unsigned char b) {
    return static_cast<unsigned>(kUtf8Rows[b] >> state) & 63;
}

// Start of the character that holds s[at], searching back at most three bytes; npos when four
// continuation bytes in a row make it ill-formed anyway.
std::size_t CharStart(const unsigned char* s, std::size_t at) {
    for (std::size_t k = 0; k < 4 && at >= k; ++k)
        if ((s[at - k] & 0xC0) != 0x80) return at - k;
    return std::string_view::npos;
}

bool HasHighByte(const unsigned char* s, std::size_t n) {
    std::size_t i = 0;
#if QUILLORY_SSE2
    for (const bool sse = simd::Enabled(); sse && n - i >= 64; i += 64) {
        const auto* v = reinterpret_cast<const __m128i*>(s + i);
        const __m128i any =
            _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                         _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
        if (_mm_movemask_epi8(any)) return true;
    }
#endif
    for (; i < n; ++i)
        if (s[i] >= 0x80) return true;
    return false;
}

// Whether valid UTF-8 reads as text rather than as Shift-JIS half-width katakana that pair up
// by chance (ﾊｲ is CA B2, ʲ). Japanese in UTF-8 is three-byte sequences, which Shift-JIS
// hardly ever forms; two-byte sequences alone are taken for text when two thirds of them are
// letters inside words: Latin letters in a word that has ASCII letters too (café, Łódź), Greek
// or Cyrillic next to letters of their own, four of them at least.
bool Utf8ReadsAsText(const unsigned char* s, std::size_t n) {
    enum Kind { kOther, kAsciiLetter, kLatin, kGreekCyrillic };
    auto kindAt = [&](std::size_t i, std::size_t* len) {
        const unsigned b = s[i];
        *len = 1;
        if (b < 0x80) return ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') ? kAsciiLetter : kOther;
        *len = 2;
        const unsigned c = (b & 0x1F) << 6 | (s[i + 1] & 0x3F);
        if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) return kLatin;
        if (c >= 0x386 && c <= 0x4FF) return kGreekCyrillic;
        return kOther;
    };
    std::size_t two = 0, latin = 0, other = 0;
    // The Latin letters of the word being read, and whether it has an ASCII letter.
    std::size_t wordLatin = 0;
    bool wordAscii = false;
    auto endWord = [&] {
        if (wordAscii) latin += wordLatin;
        wordLatin = 0;
        wordAscii = false;
    };
    Kind before = kOther;
    for (std::size_t i = 0; i < n;) {
        if (s[i] >= 0xE0) return true;
        std::size_t len;
        const Kind k = kindAt(i, &len);
        if (k == kAsciiLetter || k == kLatin) {
            wordAscii |= k == kAsciiLetter;
            wordLatin += k == kLatin;
        } else {
            endWord();
        }
        if (len == 2) {
            ++two;
            std::size_t unused;
            const Kind after = i + len < n ? kindAt(i + len, &unused) : kOther;
            if (k == kGreekCyrillic && (before == k || after == k)) ++other;
        }
        before = k;
        i += len;
    }
    endWord();
    if (other < 4) other = 0;
    return two > 0 && 3 * (latin + other) >= 2 * two;
}

// ---- code page 932 and EUC-JP readings ----

// How well a stretch of bytes reads in one encoding: characters above ASCII, the ones that do
// not decode, and a plausibility score (common Japanese characters score high, rare rows and
// half-width katakana low).
struct Reading {
    std::size_t chars = 0;
    std::size_t errors = 0;
    std::size_t score = 0;
};

// The kanji that make up most of everyday Japanese text (names, places, office and news
// words). Short texts are told apart by them: the EUC bytes of 斎藤 are also four half-width
// katakana in code page 932, and only how common the two readings' characters are decides.
constexpr std::string_view kCommonKanji =
    "日一国会人年大十二本中長出三同時政事自行社見月分議後前民生連五発間対上部東者党地合市業内"
    "相方四定今回新場金員九入選立開手米力学問高代明実円関決子動京全目表戦経通外最言氏現理調体"
    "化田当八六約主題下首意法不来作性的要用制治度務強気小七成期公持野協取都和統以機平総加山思"
    "家話世受区領多県続進正安設保改数記院女初北午指権心界支第産結百派点教報済書府活原先共得解"
    "名交資予川向際査勝面委告軍文反元重近千考判認画海参売利組知案道信策集在件団別物側任引使求"
    "所次水半品昨論計死官増係感特情投示変打男基私各始島直両朝革価式確村提運終挙果西勢減台広容"
    "必応演電歳住争談能無再位置企真流格有疑口過局少放税検藤町常校料沢裁状工建語球営空職証土与"
    "急止送援供可役構木割聞身費付施切由説転食比難防補車優夫研収断井何南石足違消境神番規術護展"
    "態導鮮備宅害配副算視条幹独警宮究育席輸訪楽起万着乗店述残想線率病農州武声質念待試族象銀域"
    "助労例衛然早張映限親額監環験追審商葉義伝働形景落欧担好退準賞訴辺造英被株頭技低毎医復仕去"
    "姿味負閣渡失移差衆個門写評課末守若脳極種美岡影命含福蔵量望松非撃佐核観察整段横融型白深字"
    "答夜製票況音申様財港識注呼渉達良響阪帰針専推谷古候史天階程満敗管値歌買突兵接請器士光討路"
    "悪科攻崎督授催細効図週積丸他及湾録処省旧室憲太橋歩離岸客風紙激否周師摘材登系批郎母易健黒"
    "火戸速存花春飛殺央券赤号単盟座青破編捜竹除完降超責並療従右修捕隊危採織森競拡故館振給屋介"
    "読弁根色友苦就迎走販園具左異歴辞将秋因献厳馬愛幅休維富浜父遺彼般未塁貿講邦舞林装諸夏素亡"
    "劇河航抗冷模雄適婦鉄寄益込顔緊類児余禁印逆王返標換久短油妻暴輪占宣背昭廃植熱宿薬伊江清習"
    "険頼僚覚吉盛船倍均億途圧芸許皇臨踏駅署抜壊債便伸留罪停興爆陸玉源儀波創障継筋帯延羽努固闘"
    "精則葬乱避普散司康測豊洋静善婚厚喜齢囲卒迫略承浮惑崩順紀聴脱旅絶級幸岩練押軽倒操微坂栄尾"
    "酒斎斉鈴阿池遠野浦関根樹奈良札幌仙沖縄兄弟姉妹僕俺供曜昼晩冬雨雪郵届殿御更束索削刷続録"
    "漢読書飲貸借銭紹駐雑誌絵黄緑茶猫犬鳥魚肉米飯洗濯掃除机椅窓壁床階段庭袋箱荷個枚冊匹頁";

bool IsCommonKanji(unsigned jis) {  // row << 8 | cell, each 0x21-0x7E
    static const std::array<bool, 94 * 94> common = [] {
        std::array<bool, 94 * 94> t{};
        const std::string sjis = cp932::FromUtf8(kCommonKanji).bytes;
        for (std::size_t i = 0; i + 1 < sjis.size();) {
            const auto lead = static_cast<unsigned char>(sjis[i]);
            if (!sjis::IsLeadByte(lead)) {
                ++i;
                continue;
            }
            const unsigned code = sjis::JisFromSjis(lead, static_cast<unsigned char>(sjis[i + 1]));
            if (code) t[((code >> 8) - 0x21) * 94 + ((code & 0xFF) - 0x21)] = true;
            i += 2;
        }
        return t;
    }();
    if (!jis) return false;  // a pair without a JIS code
    return common[((jis >> 8) - 0x21) * 94 + ((jis & 0xFF) - 0x21)];
}

// Points of one half-width katakana byte after the byte before it. The voiced marks score
// high after the kana that take them and nothing elsewhere, the brackets and commas little:
// real kana text is words, while the same bytes read as EUC are pairs of kanji.
unsigned KanaPoints(unsigned b, unsigned before) {
    const bool kanaBefore = before >= 0xA6 && before <= 0xDF;
    if (b <= 0xA5) return 1;  // ｡｢｣､･
    if (b == 0xB0) return kanaBefore ? 3 : 1;
    if (b == 0xDE)  // ﾞ after ｳ, ｶ-ﾄ, ﾊ-ﾎ
        return before == 0xB3 || (before >= 0xB6 && before <= 0xC4) ||
                       (before >= 0xCA && before <= 0xCE)
                   ? 4
                   : 0;
    if (b == 0xDF) return before >= 0xCA && before <= 0xCE ? 4 : 0;  // ﾟ after ﾊ-ﾎ
    return 3;
}

// Points of one code page 932 two-byte character (lead << 8 | trail). A half-width katakana
// byte scores about as much as half a two-byte character: kana-only text is real, and the
// same bytes read as EUC are two-byte kanji.
unsigned SjisPoints(unsigned c) {
    if (c >= 0x829F && c <= 0x82F1) return 8;  // hiragana
    if (c >= 0x8340 && c <= 0x8396) return 8;  // katakana
    if (c >= 0x8140 && c <= 0x81AC) return 6;  // punctuation and symbols
    if (c >= 0x824F && c <= 0x829A) return 6;  // full-width letters and digits
    if (c >= 0x889F && c <= 0x9872)            // kanji, level 1
        return IsCommonKanji(sjis::JisFromSjis(static_cast<std::uint16_t>(c))) ? 9 : 6;
    if (c >= 0x989F && c <= 0xEAA4) return 4;  // kanji, level 2
    return 0;                                  // Greek, box drawing, vendor rows, user area
}

// Points of one EUC-JP two-byte character (row and cell with the top bits set), on the same
// scale.
unsigned EucPoints(unsigned c) {
    if (c >= 0xA4A1 && c <= 0xA4F3) return 8;
    if (c >= 0xA5A1 && c <= 0xA5F6) return 8;
    if (c >= 0xA1A1 && c <= 0xA2FE) return 6;
    if (c >= 0xA3B0 && c <= 0xA3FA) return 6;
    if (c >= 0xB0A1 && c <= 0xCFD3) return IsCommonKanji(c & 0x7F7F) ? 9 : 6;
    if (c >= 0xD0A1 && c <= 0xF4A6) return 4;
    return 0;
}

// A pair of lead 0x8E and a half-width katakana byte is also how EUC writes that katakana:
// scored low, so that EUC kana-only text does not read as a string of row-0x8E kanji.
constexpr bool IsEucKanaInSjis(unsigned lead, unsigned trail) {
    return lead == 0x8E && sjis::IsHalfWidthKana(static_cast<unsigned char>(trail));
}

// The points of every pair, looked up instead of worked out for each character: code page 932
// by lead-byte row and second byte, EUC by the two bytes less 0xA1.
const std::array<unsigned char, detail::kLeadRows * 256>& SjisPairPoints() {
    static const auto table = [] {
        std::array<unsigned char, detail::kLeadRows * 256> t{};
        for (unsigned lead = 0x80; lead < 0x100; ++lead) {
            const unsigned row = detail::kLeadIndex[lead];
            if (row == detail::kNoLead) continue;
            for (unsigned trail = 0; trail < 0x100; ++trail)
                t[row * 256 + trail] = static_cast<unsigned char>(
                    IsEucKanaInSjis(lead, trail) ? 3 : SjisPoints(lead << 8 | trail));
        }
        return t;
    }();
    return table;
}

const std::array<unsigned char, 94 * 94>& EucPairPoints() {
    static const auto table = [] {
        std::array<unsigned char, 94 * 94> t{};
        for (unsigned h = 0; h < 94; ++h)
            for (unsigned l = 0; l < 94; ++l)
                t[h * 94 + l] = static_cast<unsigned char>(EucPoints((h + 0xA1) << 8 | (l + 0xA1)));
        return t;
    }();
    return table;
}

void ReadSjis(const unsigned char* s, std::size_t n, Reading& r) {
    using cp932::detail::kUtf8OfPair;
    using cp932::detail::kUtf8OfSingle;
    const auto& points = SjisPairPoints();
    for (std::size_t i = 0; i < n;) {
        const unsigned b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        ++r.chars;
        const unsigned row = detail::kLeadIndex[b];
        if (row == detail::kNoLead) {
            if (kUtf8OfSingle[b])
                r.score += KanaPoints(b, i ? s[i - 1] : 0);
            else
                ++r.errors;
            ++i;
            continue;
        }
        if (i + 1 >= n || !kUtf8OfPair[row * 256 + s[i + 1]]) {
            ++r.errors;
            ++i;  // resynchronise on the next byte
            continue;
        }
        r.score += points[row * 256 + s[i + 1]];
        i += 2;
    }
}

void ReadEuc(const unsigned char* s, std::size_t n, Reading& r) {
    auto euc = [](unsigned b) { return b >= 0xA1 && b <= 0xFE; };
    const auto& points = EucPairPoints();
    for (std::size_t i = 0; i < n;) {
        const unsigned b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        ++r.chars;
        if (b == 0x8E && i + 1 < n && sjis::IsHalfWidthKana(s[i + 1])) {
            r.score += 4;
            i += 2;
        } else if (b == 0x8F && i + 2 < n && euc(s[i + 1]) && euc(s[i + 2])) {
            i += 3;  // JIS X 0212: valid, but rare in Japanese text
        } else if (euc(b) && i + 1 < n && euc(s[i + 1])) {
            r.score += points[(b - 0xA1) * 94 + (s[i + 1] - 0xA1)];
            i += 2;
        } else {
            ++r.errors;
            ++i;
        }
    }
}

// ---- seven-bit forms ----

bool IsJisDesignation(const unsigned char* s, std::size_t left) {
    if (left < 3) return false;
    const unsigned b1 = s[1], b2 = s[2];
    if (b1 == '$' && (b2 == '@' || b2 == 'B')) return true;
    if (b1 == '&' && b2 == '@') return true;
    if (b1 == '(' && b2 == 'I') return true;
    return left >= 4 && b1 == '$' && b2 == '(' && s[3] == 'D';
}

// A JIS designation anywhere in the text.
bool HasJisEscape(const unsigned char* s, std::size_t n) {
    if (n == 0) return false;  // an empty line's data may be null, which memchr may not take
    const void* from = s;
    std::size_t left = n;
    while (const void* hit = std::memchr(from, 0x1B, left)) {
        const auto* e = static_cast<const unsigned char*>(hit);
        const std::size_t at = static_cast<std::size_t>(e - s);
        if (IsJisDesignation(e, n - at)) return true;
        from = e + 1;
        left = n - at - 1;
    }
    return false;
}

// Half-width katakana shifted in by SO and out by SI, in seven-bit text.
bool HasShiftedKana(const unsigned char* s, std::size_t n) {
    if (n == 0) return false;
    const auto* so = static_cast<const unsigned char*>(std::memchr(s, 0x0E, n));
    if (!so) return false;
    const std::size_t at = static_cast<std::size_t>(so - s);
    std::size_t k = at + 1;
    while (k < n && s[k] >= 0x21 && s[k] <= 0x5F) ++k;
    return k > at + 1 && k < n && s[k] == 0x0F;
}

// Control bytes that plain text does not hold (tab, line ends, form feed, ESC, SO/SI and the
// end-of-file mark are text).
bool IsBinaryControl(unsigned char b) {
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1B && b != 0x0E &&
           b != 0x0F && b != 0x1A && b != '\b';
}

std::size_t CountBinaryControls(const unsigned char* s, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += IsBinaryControl(s[i]);
    return count;
}

// ---- sampling ----

constexpr std::size_t kSampleWhole = std::size_t{1} << 20;  // read whole up to this size
constexpr std::size_t kSlices = 16;
constexpr std::size_t kSlice = kSampleWhole / kSlices;

// Calls f(begin, size) on the text, or on kSlices slices spread over it, each from the byte
// after a line feed so that it starts on a character boundary.
template <class F>
void ForEachSlice(const unsigned char* s, std::size_t n, F&& f) {
    if (n <= kSampleWhole) {
        f(s, n);
        return;
    }
    for (std::size_t k = 0; k < kSlices; ++k) {
        std::size_t from = (n - kSlice) / (kSlices - 1) * k;
        std::size_t to = from + kSlice;
        if (k) {
            const void* lf = std::memchr(s + from, '\n', kSlice);
            if (!lf) continue;  // no line break to start from: leave the slice out
            from = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - s) + 1;
        }
        // End the slice after a line feed too, so no character is cut.
        while (to > from && s[to - 1] != '\n') --to;
        if (to == from) to = std::min(n, from + kSlice);
        f(s + from, to - from);
    }
}

// ---- UTF-16 without a byte order mark ----

// Whether the units of s[0, m) (m even) read as text in one byte order: nearly all of them
// printable ASCII, line ends and tabs, letters of the alphabets, punctuation, kana, kanji,
// Hangul, full-width forms, or surrogate pairs. A Shift-JIS text with a stray NUL read this
// way is mostly controls, unassigned and rare blocks (0D0A, a CR LF, is U+0D0A).
bool Utf16ReadsAsText(const unsigned char* s, std::size_t m, bool big) {
    auto unit = [&](std::size_t i) {
        return big ? unsigned(s[i] << 8 | s[i + 1]) : unsigned(s[i + 1] << 8 | s[i]);
    };
    std::size_t units = 0, good = 0;
    for (std::size_t i = 0; i < m; i += 2) {
        const unsigned u = unit(i);
        ++units;
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < m && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            ++units;
            good += 2;
            i += 2;
            continue;
        }
        good += (u >= 0x20 && u <= 0x7E) || u == '\t' || u == '\n' || u == '\r' || u == '\f' ||
                (u >= 0xA0 && u <= 0x52F) ||     // Latin, Greek, Cyrillic
                (u >= 0x2000 && u <= 0x27BF) ||  // punctuation, symbols, arrows, shapes
                (u >= 0x3000 && u <= 0x30FF) ||  // CJK punctuation, kana
                (u >= 0x4E00 && u <= 0x9FFF) ||  // kanji
                (u >= 0xAC00 && u <= 0xD7A3) ||  // Hangul
                (u >= 0xFF00 && u <= 0xFFEF) || u == 0xFEFF;
    }
    return good * 100 >= units * 95;
}

// NUL bytes on one parity of offset are the high bytes of ASCII units, when the units read
// as text in that order too (one stray NUL in a short file makes the share alone). Returns
// the order, or Binary.
Encoding Utf16FromNuls(const unsigned char* s, std::size_t n) {
    const std::size_t m = std::min<std::size_t>(n, 1 << 16) & ~std::size_t{1};
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < m; i += 2) {
        even += s[i] == 0;
        odd += s[i + 1] == 0;
    }
    if (odd > 8 * even && odd * 50 >= m / 2 && Utf16ReadsAsText(s, m, false))
        return Encoding::Utf16Le;
    if (even > 8 * odd && even * 50 >= m / 2 && Utf16ReadsAsText(s, m, true))
        return Encoding::Utf16Be;
    return Encoding::Binary;
}

// Share of units that are Japanese (kana, CJK, full-width forms) in one byte order, in
// hundredths; for UTF-16 text without ASCII and so without NULs.
unsigned JapaneseUnitShare(const unsigned char* s, std::size_t n, bool big) {
    const std::size_t m = std::min<std::size_t>(n, 1 << 16) & ~std::size_t{1};
    if (m < 8) return 0;
    std::size_t hits = 0;
    for (std::size_t i = 0; i < m; i += 2) {
        const unsigned u = big ? (s[i] << 8 | s[i + 1]) : (s[i + 1] << 8 | s[i]);
        hits += (u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
                (u >= 0xFF00 && u <= 0xFFEF);
    }
    return static_cast<unsigned>(hits * 100 / (m / 2));
}

// ---- libuchardet, for ties ----

std::optional<Encoding> AskUchardet(const unsigned char* s, std::size_t n) {
    std::unique_ptr<uchardet, void (*)(uchardet_t)> ud(uchardet_new(), uchardet_delete);
    if (!ud) return std::nullopt;
    bool fed = true;
    ForEachSlice(s, n, [&](const unsigned char* p, std::size_t len) {
        if (fed && uchardet_handle_data(ud.get(), reinterpret_cast<const char*>(p), len) != 0)
            fed = false;
    });
    if (!fed) return std::nullopt;
    uchardet_data_end(ud.get());
    const std::string_view name = uchardet_get_charset(ud.get());
    if (name == "SHIFT_JIS" || name == "WINDOWS-31J" || name == "CP932") return Encoding::ShiftJis;
    if (name == "EUC-JP") return Encoding::EucJp;
    return std::nullopt;
}

// The long-text threshold for asking libuchardet: below it its statistics say little.
constexpr std::size_t kLongText = 1024;

// EUC-JP or code page 932 from the two readings; nullopt when they tie.
std::optional<Encoding> Choose(const Reading& sj, const Reading& euc) {
    if (sj.errors != euc.errors) {
        // Fewer errors wins outright when the other has any share worth the name.
        if (sj.errors == 0) return Encoding::ShiftJis;
        if (euc.errors == 0) return Encoding::EucJp;
        return sj.errors < euc.errors ? Encoding::ShiftJis : Encoding::EucJp;
    }
    // Both read cleanly (or equally badly): the more plausible reading of the same bytes,
    // by a clear margin.
    if (sj.score * 10 > euc.score * 12) return Encoding::ShiftJis;
    if (euc.score * 10 > sj.score * 12) return Encoding::EucJp;
    return std::nullopt;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (n < 4096) {
        unsigned st = kOk;
        for (std::size_t i = 0; i < n; ++i) st = Step(st, s[i]);
        return st == kOk;
    }
    // Four streams at once, each from a character start, so the steps of one do not wait for
    // the others; checked for the error state every 4 KiB, so a text that fails early costs
    // little. Each stream must end where the next begins, in the accepting state.
    std::size_t bound[5];
    bound[0] = 0;
    bound[4] = n;
    for (int k = 1; k < 4; ++k) {
        bound[k] = CharStart(s, n / 4 * static_cast<std::size_t>(k));
        if (bound[k] == std::string_view::npos) return false;
    }
    unsigned st[4] = {kOk, kOk, kOk, kOk};
    std::size_t pos[4] = {bound[0], bound[1], bound[2], bound[3]};
    // The common length of the four, stepped together; the rest of each alone.
    std::size_t common = n;
    for (int k = 0; k < 4; ++k) common = std::min(common, bound[k + 1] - bound[k]);
    constexpr std::size_t kCheck = 4096;
    for (std::size_t done = 0; done < common;) {
        const std::size_t chunk = std::min(kCheck, common - done);
        const unsigned char* p0 = s + pos[0] + done;
        const unsigned char* p1 = s + pos[1] + done;
        const unsigned char* p2 = s + pos[2] + done;
        const unsigned char* p3 = s + pos[3] + done;
        unsigned a = st[0], b = st[1], c = st[2], d = st[3];
        for (std::size_t i = 0; i < chunk; ++i) {
            a = Step(a, p0[i]);
            b = Step(b, p1[i]);
            c = Step(c, p2[i]);
            d = Step(d, p3[i]);
        }
        st[0] = a, st[1] = b, st[2] = c, st[3] = d;
        done += chunk;
        if (a == kErr || b == kErr || c == kErr || d == kErr) return false;
    }
    for (int k = 0; k < 4; ++k) {
        for (std::size_t i = pos[k] + common; i < bound[k + 1]; ++i) st[k] = Step(st[k], s[i]);
        if (st[k] != kOk) return false;
    }
    return true;
}

EncodingGuess GuessEncoding(std::string_view text) {
    // An empty view may have no storage at all; the scans below must not be handed null.
    static const unsigned char kNothing = 0;
    const std::size_t n = text.size();
    const auto* s = n ? reinterpret_cast<const unsigned char*>(text.data()) : &kNothing;
    if (text.starts_with("\xEF\xBB\xBF")) return {Encoding::Utf8, true};
    if (text.starts_with("\xFF\xFE")) return {Encoding::Utf16Le, true};
    if (text.starts_with("\xFE\xFF")) return {Encoding::Utf16Be, true};
    // NULs that are not UTF-16 count as the control bytes they are: a stray one leaves the
    // rest to be guessed.
    if (n && std::memchr(s, 0, n))
        if (const Encoding e = Utf16FromNuls(s, n); e != Encoding::Binary) return {e, false};
    if (HasJisEscape(s, n)) return {Encoding::Iso2022Jp, false};
    // Binary control bytes, counted over the sample.
    std::size_t controls = 0, sampled = 0;
    ForEachSlice(s, n, [&](const unsigned char* p, std::size_t len) {
        controls += CountBinaryControls(p, len);
        sampled += len;
    });
    if (controls * 20 > sampled) return {Encoding::Binary, false};
    if (!HasHighByte(s, n))
        return {HasShiftedKana(s, n) ? Encoding::Iso2022Jp : Encoding::Ascii, false};
    const bool utf8 = IsValidUtf8(text);
    if (utf8 && Utf8ReadsAsText(s, n)) return {Encoding::Utf8, false};
    Reading sj, euc;
    ForEachSlice(s, n, [&](const unsigned char* p, std::size_t len) {
        ReadSjis(p, len, sj);
        ReadEuc(p, len, euc);
    });
    // Valid UTF-8 that does not read as text is still UTF-8 when neither legacy reading holds.
    if (utf8 && sj.errors && euc.errors) return {Encoding::Utf8, false};
    // Neither reading holds together: UTF-16 without ASCII, or not text.
    if (sj.errors * 10 > sj.chars && euc.errors * 10 > euc.chars) {
        if (n % 2 == 0) {
            if (JapaneseUnitShare(s, n, false) >= 70) return {Encoding::Utf16Le, false};
            if (JapaneseUnitShare(s, n, true) >= 70) return {Encoding::Utf16Be, false};
        }
        return {Encoding::Binary, false};
    }
    if (auto choice = Choose(sj, euc)) return {*choice, false};
    if (n >= kLongText)
        if (auto asked = AskUchardet(s, n)) return {*asked, false};
    // The program's own code wins a tie.
    return {Encoding::ShiftJis, false};
}

std::optional<Encoding> GuessLineEncoding(std::string_view line) {
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    if (HasJisEscape(s, n)) return Encoding::Iso2022Jp;
    if (!HasHighByte(s, n)) {
        if (HasShiftedKana(s, n)) return Encoding::Iso2022Jp;
        return std::nullopt;
    }
    Reading sj, euc;
    if (IsValidUtf8(line)) {
        // A three- or four-byte sequence is what Japanese in UTF-8 is made of, and random
        // Shift-JIS or EUC hardly ever forms one and stays valid. Two-byte sequences alone
        // (Latin letters, or half-width katakana that happen to pair up) decide only when
        // neither other reading holds; only they need the other readings.
        bool longForm = false;
        for (std::size_t i = 0; i < n; ++i) longForm |= s[i] >= 0xE0;
        if (longForm) return Encoding::Utf8;
        ReadSjis(s, n, sj);
        ReadEuc(s, n, euc);
        if (sj.errors && euc.errors) return Encoding::Utf8;
        return std::nullopt;  // a legacy reading is clean too: a tie with UTF-8
    }
    ReadSjis(s, n, sj);
    ReadEuc(s, n, euc);
    if (sj.errors == euc.errors) {
        if (sj.errors) return std::nullopt;  // equally broken
    } else if (sj.errors && euc.errors) {
        return std::nullopt;  // broken either way: no repair is safe
    }
    return Choose(sj, euc);
}

unsigned LineReadings(std::string_view line) {
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    if (HasJisEscape(s, n) || !HasHighByte(s, n)) return 0;
    Reading sj, euc;
    ReadSjis(s, n, sj);
    ReadEuc(s, n, euc);
    // UTF-8 that is no text (the EUC bytes of 斎 are a valid IPA letter) is no reading here.
    return (sj.errors ? 0 : ReadingBit(Encoding::ShiftJis)) |
           (euc.errors ? 0 : ReadingBit(Encoding::EucJp)) |
           (IsValidUtf8(line) && Utf8ReadsAsText(s, n) ? ReadingBit(Encoding::Utf8) : 0);
}

char* LineToSjisInto(std::string_view in, Encoding from, char* out, JisState& jis,
                     Unconvertible* report) {
    switch (from) {
        case Encoding::Iso2022Jp:
            return JisToSjisInto(in, out, jis, report);
        case Encoding::EucJp:
            return EucToSjisReportingInto(in, out, report);
        case Encoding::Utf8:
            return Utf8ToSjisInto(in, out, report);
        default:
            if (!in.empty()) std::memcpy(out, in.data(), in.size());
            return out + in.size();
    }
}

char* LineToSjisTableInto(std::string_view in, Encoding from, char* out, JisState& jis,
                          CodeTable& table, Unconvertible* report) {
    switch (from) {
        case Encoding::Iso2022Jp:
            return JisToSjisTableInto(in, out, jis, table, report);
        case Encoding::EucJp:
            return EucToSjisTableInto(in, out, table, report);
        case Encoding::Utf8:
            return Utf8ToSjisNotingInto(in, out, report, table);
        default:
            return LineToSjisInto(in, from, out, jis, report);
    }
}

void LineToSjisLine(std::string_view in, Encoding from, std::string& out, JisState& jis,
                    Unconvertible* report) {
    detail::AppendBounded(out, LineToSjisBound(in.size()),
                          [&](char* p) { return LineToSjisInto(in, from, p, jis, report); });
}

}  // namespace quillory::codes
