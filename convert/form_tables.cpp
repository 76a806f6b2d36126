/*
 * Answers width, case and voiced kana lookups on Shift-JIS character values from arrays computed
 * at compile time. Short literal tables and arithmetic over runs of consecutive codes feed
 * BuildLookups, which spreads them into arrays indexed directly by code, where 0 stands for no
 * entry. The public functions check the range of their argument and then read a slot. Nothing is
 * modified at run time, so calls do not depend on one another.
 */
#include "convert/form_tables.h"

namespace quillory::forms {

namespace {

// Also used by kKanaOnlyNarrowing, where `ascii` holds a half-width katakana byte instead.
struct SymbolForm {
    unsigned char ascii;
    std::uint16_t wide;
};

// The space and the 32 symbols; digits and letters follow their full-width runs in order.
constexpr SymbolForm kSymbolForms[] = {
    {0x20, 0x8140}, {0x21, 0x8149}, {0x22, 0x8168}, {0x23, 0x8194}, {0x24, 0x8190}, {0x25, 0x8193},
    {0x26, 0x8195}, {0x27, 0x8166}, {0x28, 0x8169}, {0x29, 0x816A}, {0x2A, 0x8196}, {0x2B, 0x817B},
    {0x2C, 0x8143}, {0x2D, 0x817C}, {0x2E, 0x8144}, {0x2F, 0x815E}, {0x3A, 0x8146}, {0x3B, 0x8147},
    {0x3C, 0x8183}, {0x3D, 0x8181}, {0x3E, 0x8184}, {0x3F, 0x8148}, {0x40, 0x8197}, {0x5B, 0x816D},
    {0x5C, 0x818F}, {0x5D, 0x816E}, {0x5E, 0x814F}, {0x5F, 0x8151}, {0x60, 0x8165}, {0x7B, 0x816F},
    {0x7C, 0x8162}, {0x7D, 0x8170}, {0x7E, 0x8150},
};

// Slot b - 0x20 holds the form of byte b, so A (0x41) puts 0x8260 in slot 0x21. The 62 digits and
// letters and the 33 rows of kSymbolForms fill the 95 slots exactly.
constexpr std::array<std::uint16_t, 95> BuildFullWidthForms() {
    std::array<std::uint16_t, 95> t{};
    for (int b = 0x30; b <= 0x39; ++b) t[b - 0x20] = static_cast<std::uint16_t>(0x824F + b - 0x30);
    for (int b = 0x41; b <= 0x5A; ++b) t[b - 0x20] = static_cast<std::uint16_t>(0x8260 + b - 0x41);
    for (int b = 0x61; b <= 0x7A; ++b) t[b - 0x20] = static_cast<std::uint16_t>(0x8281 + b - 0x61);
    for (const auto& s : kSymbolForms) t[s.ascii - 0x20] = s.wide;
    return t;
}

// ｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ in byte order.
constexpr std::array<std::uint16_t, 63> kKanaForms = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348,
    0x8383, 0x8385, 0x8387, 0x8362, 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A,
    0x834C, 0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360,
    0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374,
    0x8377, 0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389,
    0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,
};

// Katakana JIS X 0201 has no letter for, written with the nearest one.
constexpr SymbolForm kKanaOnlyNarrowing[] = {
    {0xDC, 0x838E},  // ヮ
    {0xB2, 0x8390},  // ヰ
    {0xB4, 0x8391},  // ヱ
    {0xB6, 0x8395},  // ヵ
    {0xB9, 0x8396},  // ヶ
};

// Columns are katakana, hiragana, base and mark: the first row says that B6 DE is 0x834B, with
// 0x82AA as its hiragana.
constexpr std::array<VoicedKana, 26> kVoiced = {{
    {0x834B, 0x82AA, 0xB6, 0xDE}, {0x834D, 0x82AC, 0xB7, 0xDE}, {0x834F, 0x82AE, 0xB8, 0xDE},
    {0x8351, 0x82B0, 0xB9, 0xDE}, {0x8353, 0x82B2, 0xBA, 0xDE},  // ガギグゲゴ
    {0x8355, 0x82B4, 0xBB, 0xDE}, {0x8357, 0x82B6, 0xBC, 0xDE}, {0x8359, 0x82B8, 0xBD, 0xDE},
    {0x835B, 0x82BA, 0xBE, 0xDE}, {0x835D, 0x82BC, 0xBF, 0xDE},  // ザジズゼゾ
    {0x835F, 0x82BE, 0xC0, 0xDE}, {0x8361, 0x82C0, 0xC1, 0xDE}, {0x8364, 0x82C3, 0xC2, 0xDE},
    {0x8366, 0x82C5, 0xC3, 0xDE}, {0x8368, 0x82C7, 0xC4, 0xDE},  // ダヂヅデド
    {0x836F, 0x82CE, 0xCA, 0xDE}, {0x8372, 0x82D1, 0xCB, 0xDE}, {0x8375, 0x82D4, 0xCC, 0xDE},
    {0x8378, 0x82D7, 0xCD, 0xDE}, {0x837B, 0x82DA, 0xCE, 0xDE},  // バビブベボ
    {0x8370, 0x82CF, 0xCA, 0xDF}, {0x8373, 0x82D2, 0xCB, 0xDF}, {0x8376, 0x82D5, 0xCC, 0xDF},
    {0x8379, 0x82D8, 0xCD, 0xDF}, {0x837C, 0x82DB, 0xCE, 0xDF},  // パピプペポ
    {0x8394, 0x0000, 0xB3, 0xDE},                                // ヴ
}};

// Two-byte lookups are indexed by (lead - kFirstLead) * 256 + second byte; every character
// these tables hold has a lead byte 0x81-0x84.
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kRows = 4;

constexpr bool InRows(std::uint16_t c) {
    return c >= kFirstLead * 256 && c < (kFirstLead + kRows) * 256;
}
// Valid only for codes that pass InRows: 0x8260 gives 0x160, but a smaller code such as 0x41 would
// wrap to a huge unsigned index.
constexpr unsigned RowIndex(std::uint16_t c) {
    return c - kFirstLead * 256;
}

struct Lookups {
    std::array<std::uint8_t, kRows * 256> narrow{};     // half-width byte, 0 = none
    std::array<std::uint16_t, kRows * 256> pairKata{};  // voiced katakana -> pair
    std::array<std::uint16_t, kRows * 256> pairHira{};  // voiced hiragana -> pair
    // Two slots for each base, the even one for DE and the odd one for DF: CA DF goes to 41 * 2 +
    // 1 = 83, which holds 0x8370.
    std::array<std::uint16_t, 63 * 2> kataOfPair{};     // [(base - 0xA1) * 2 + mark - 0xDE]
    std::array<std::uint16_t, kRows * 256> upper{};     // 0 = unchanged
    std::array<std::uint16_t, kRows * 256> lower{};
};

// The order matters for `narrow`: ASCII forms first, then katakana, and hiragana last because they
// copy the finished katakana entries.
constexpr Lookups BuildLookups() {
    Lookups t;
    const auto forms = BuildFullWidthForms();
    for (unsigned i = 0; i < forms.size(); ++i)
        t.narrow[RowIndex(forms[i])] = static_cast<std::uint8_t>(0x20 + i);
    // A slot already holding an ASCII byte is left alone; overwriting it would make the
    // static_assert below fail.
    for (unsigned i = 0; i < kKanaForms.size(); ++i)
        if (t.narrow[RowIndex(kKanaForms[i])] == 0)
            t.narrow[RowIndex(kKanaForms[i])] = static_cast<std::uint8_t>(0xA1 + i);
    // Has to precede the hiragana loop, which then gives 0x82EC the byte DC by way of 0x838E.
    for (const auto& k : kKanaOnlyNarrowing) t.narrow[RowIndex(k.wide)] = k.ascii;
    // For example, 0x82A0 maps to katakana 0x8341, whose entry is B1, so both narrow to the same
    // byte.
    for (std::uint16_t h = 0x829F; h <= 0x82F1; ++h) {
        const std::uint16_t k = KatakanaFromHiragana(h);
        // A voiced hiragana has no one-byte form, as its katakana has none.
        t.narrow[RowIndex(h)] = t.narrow[RowIndex(k)];
    }
    for (const auto& v : kVoiced) {
        const auto pair = static_cast<std::uint16_t>(v.base << 8 | v.mark);
        t.pairKata[RowIndex(v.katakana)] = pair;
        // The row without a hiragana must be skipped, since RowIndex(0) would lie far outside the
        // array.
        if (v.hiragana) t.pairHira[RowIndex(v.hiragana)] = pair;
        t.kataOfPair[(v.base - 0xA1) * 2 + (v.mark - 0xDE)] = v.katakana;
    }
    auto pairCase = [&t](std::uint16_t capital, std::uint16_t small) {
        t.lower[RowIndex(capital)] = small;
        t.upper[RowIndex(small)] = capital;
    };
    for (std::uint16_t c = 0x8260; c <= 0x8279; ++c)
        pairCase(c, static_cast<std::uint16_t>(c + 0x21));  // Ａ-Ｚ / ａ-ｚ
    for (std::uint16_t c = 0x839F; c <= 0x83B6; ++c)
        pairCase(c, static_cast<std::uint16_t>(c + 0x20));  // Α-Ω / α-ω
    // The small letters have a gap in their codes: 0x844E pairs with 0x847E, but 0x844F pairs with
    // 0x8480, hence the larger offset from there on.
    for (std::uint16_t c = 0x8440; c <= 0x8460; ++c)        // А-Я / а-я, skipping 0x847F
        pairCase(c, static_cast<std::uint16_t>(c + (c < 0x844F ? 0x30 : 0x31)));
    return t;
}

constexpr Lookups kLookups = BuildLookups();

// The full-width form table is one-to-one, so reading it backwards is well defined.
constexpr bool FormsAreOneToOne() {
    const auto forms = BuildFullWidthForms();
    // If two bytes shared a form, the later one would have overwritten the slot in BuildLookups,
    // and the earlier one would fail the comparison here.
    for (unsigned i = 0; i < forms.size(); ++i) {
        if (forms[i] == 0 || kLookups.narrow[RowIndex(forms[i])] != 0x20 + i) return false;
    }
    return true;
}
static_assert(FormsAreOneToOne());

}  // namespace

// These three have constant initializers, so they can be read even while other files' globals are
// being initialized.
const std::array<std::uint16_t, 95> kFullWidthForms = BuildFullWidthForms();
const std::array<std::uint16_t, 63> kKanaFullForms = kKanaForms;
const std::array<VoicedKana, 26> kVoicedKana = kVoiced;

// Each code is widened on its own: B6 followed by DE gives two characters here, and joining them
// is the work of KatakanaFromHalfPair.
std::uint16_t FullWidthForm(std::uint16_t c) {
    if (c >= 0x20 && c <= 0x7E) return kFullWidthForms[c - 0x20];
    if (c >= 0xA1 && c <= 0xDF) return kKanaFullForms[c - 0xA1];
    return c;
}

// A voiced kana such as 0x834B comes back unchanged, because it needs two bytes;
// HalfPairFromKatakana gives 0xB6DE for it.
std::uint16_t HalfWidthForm(std::uint16_t c) {
    if (!InRows(c)) return c;
    const std::uint8_t h = kLookups.narrow[RowIndex(c)];
    return h ? h : c;
}

std::uint16_t HalfPairFromKatakana(std::uint16_t c) {
    return InRows(c) ? kLookups.pairKata[RowIndex(c)] : 0;
}

std::uint16_t HalfPairFromHiragana(std::uint16_t c) {
    return InRows(c) ? kLookups.pairHira[RowIndex(c)] : 0;
}

// The range check keeps the index within the 126 slots. A pair in range that forms no voiced kana,
// such as B6 DF, reads an unset slot and also gives 0.
std::uint16_t KatakanaFromHalfPair(unsigned char base, unsigned char mark) {
    if (base < 0xA1 || base > 0xDF || mark < 0xDE || mark > 0xDF) return 0;
    return kLookups.kataOfPair[(base - 0xA1) * 2 + (mark - 0xDE)];
}

// One-byte letters are handled first because InRows rejects them. Capitals and characters without
// case have no entry in `upper` and are returned as they came.
std::uint16_t UpperCase(std::uint16_t c) {
    if (c >= 0x61 && c <= 0x7A) return static_cast<std::uint16_t>(c - 0x20);
    if (!InRows(c)) return c;
    const std::uint16_t u = kLookups.upper[RowIndex(c)];
    return u ? u : c;
}

// Mirrors UpperCase with the `lower` array, so 0x8260 gives 0x8281.
std::uint16_t LowerCase(std::uint16_t c) {
    if (c >= 0x41 && c <= 0x5A) return static_cast<std::uint16_t>(c + 0x20);
    if (!InRows(c)) return c;
    const std::uint16_t l = kLookups.lower[RowIndex(c)];
    return l ? l : c;
}

}  // namespace quillory::forms
