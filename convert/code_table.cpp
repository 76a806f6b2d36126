/*
 * Hands out the spare double-byte codes one after another and turns codes into entry indexes and
 * back by arithmetic. Assign is the one path that adds entries: CodeOf and CodeOfBytes build a
 * 64-bit key, and Assign tries the thread's cache, then the map under the lock, then takes the
 * next index. Readers work without the lock because an entry is complete before the size that
 * reveals it is published.
 */
#include "convert/code_table.h"

#include <cstring>

#include "convert/cp932_tables.h"

namespace quillory::codes {

namespace {

// The order fixes which code each index gets, and the set must match IsTableLead.
constexpr unsigned char kRows[] = {0x85, 0x86, 0xEB, 0xEC, 0xEF};
constexpr std::size_t kPerRow = 188;  // trails 0x40-0x7E and 0x80-0xFC
static_assert(std::size(kRows) * kPerRow == CodeTable::kCapacity);

constexpr std::array<unsigned char, 256> kRowOfLead = [] {
    std::array<unsigned char, 256> t{};
    t.fill(0xFF);
    for (unsigned char r = 0; r < std::size(kRows); ++r) t[kRows[r]] = r;
    return t;
}();

constexpr char32_t DecodesAs(std::uint16_t code) {
    namespace data = cp932::data;
    if (code < 0x100) return data::kSingle[code];
    const int row = cp932::detail::LeadRow(static_cast<unsigned char>(code >> 8));
    return row < 0 ? 0 : data::kPair[row * 256 + (code & 0xFF)];
}

}  // namespace

// An entry whose code decodes to another character is a one-way mapping and stays 0.
constinit const std::array<std::uint16_t, 65536> kEncodeExact = [] {
    std::array<std::uint16_t, 65536> t{};
    for (const auto& e : cp932::data::kEncode) {
        if (DecodesAs(e.code) == e.unicode) t[e.unicode] = cp932::detail::StoredForm(e.code);
    }
    return t;
}();

// Needs k < kCapacity. For k = 251 the row is 1 (0x86) and t is 63, which skips 0x7F and gives
// 0x8680.
std::uint16_t CodeTable::CodeAt(std::size_t k) {
    const unsigned t = static_cast<unsigned>(k % kPerRow);
    const unsigned trail = t < 63 ? 0x40 + t : 0x80 + (t - 63);
    return static_cast<std::uint16_t>(kRows[k / kPerRow] << 8 | trail);
}

std::size_t CodeTable::IndexOf(unsigned char lead, unsigned char trail) {
    const unsigned row = kRowOfLead[lead];
    if (row == 0xFF) return kCapacity;
    if (trail >= 0x40 && trail <= 0x7E) return row * kPerRow + (trail - 0x40);
    if (trail >= 0x80 && trail <= 0xFC) return row * kPerRow + 63 + (trail - 0x80);
    return kCapacity;
}

// Starts at 1, so a zeroed cache slot matches no table.
std::uint64_t CodeTable::NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::uint16_t CodeTable::Assign(std::uint64_t key, const Entry& e) {
    // A code never changes once given, so each thread keeps the ones it found: a text with a
    // character beyond code page 932 in every line takes the lock once per character.
    struct Slot {
        std::uint64_t table = 0, key = 0;
        std::uint16_t code = 0;
    };
    thread_local std::array<Slot, 256> cache{};
    // The top 8 bits of the product pick one of 256 slots; colliding keys simply replace each
    // other.
    Slot& slot = cache[(key * 0x9E3779B97F4A7C15u) >> 56];
    if (slot.table == id_ && slot.key == key) return slot.code;
    std::lock_guard lock(mutex_);
    if (const auto it = byKey_.find(key); it != byKey_.end()) {
        slot = {id_, key, it->second};
        return it->second;
    }
    const std::size_t k = size_.load(std::memory_order_relaxed);
    // Checked after the map, so keys already known keep their codes when the table is full.
    if (k == kCapacity) {
        overflowed_.store(true, std::memory_order_release);
        return 0;
    }
    entries_[k] = e;
    const std::uint16_t code = CodeAt(k);
    byKey_.emplace(key, code);
    // The release pairs with the acquire in size(): a reader that sees k + 1 also sees entries_[k]
    // filled.
    size_.store(k + 1, std::memory_order_release);
    slot = {id_, key, code};
    return code;
}

std::uint16_t CodeTable::CodeOf(char32_t c) {
    Entry e;
    e.c = c;
    return Assign(c, e);
}

std::uint16_t CodeTable::CodeOfBytes(std::string_view bytes, Encoding from, char32_t c) {
    Entry e;
    e.c = c;
    e.size = static_cast<std::uint8_t>(bytes.size() < 4 ? bytes.size() : 4);
    e.from = from;
    std::memcpy(e.bytes, bytes.data(), e.size);
    std::uint32_t packed = 0;
    std::memcpy(&packed, e.bytes, 4);
    // Bit 63 keeps raw bytes apart from characters, and the size tells 41 from 41 00, which pack
    // alike.
    const std::uint64_t key = std::uint64_t{1} << 63 |
                              std::uint64_t{static_cast<unsigned>(from)} << 40 |
                              std::uint64_t{e.size} << 32 | packed;
    return Assign(key, e);
}

std::uint16_t SjisFormOf(const CodeTable::Entry& e, bool* lossy) {
    std::uint16_t code;
    // The range check keeps characters beyond the BMP from indexing past the table.
    if (e.c && e.c <= 0xFFFF && cp932::detail::kEncodeStored[e.c]) {
        code = cp932::detail::CodeOfStored(cp932::detail::kEncodeStored[e.c]);
        *lossy = false;
        return code;
    }
    *lossy = true;
    return CodeTable::kFullMark;
}

}  // namespace quillory::codes
