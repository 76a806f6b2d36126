// Table codes: how a Shift-JIS document holds what code page 932 cannot. Code page 932 leaves
// the lead-byte rows 0x85, 0x86, 0xEB, 0xEC and 0xEF unassigned; a decoder gives each character
// without an exact code page 932 form (an emoji, 𠮷, é, the minority forms of 〜 — − ‖ ¢ £ ¬ ¥ ‾)
// and each byte it cannot read one of their 940 codes, and the document's table remembers
// what the code stands for. The operations see one full-width double-byte character, as for
// any kanji; the encoders write the character back, or the very bytes for the encoding they
// were read in. The user-defined rows F0-F9 are real characters (U+E000-E757) and never used.
//
// A table is shared by everything that reads or writes one document (the stream's workers
// too): lookups take no lock, assignment takes one, and codes are only ever added, so a line
// an undo brings back still means what it meant.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "convert/codec.h"
#include "convert/euc_variants.h"

namespace quillory::codes {

class CodeTable {
  public:
    static constexpr std::size_t kCapacity = 940;
    // What a decoder writes when the table is full, besides marking it (Overflowed): 〓.
    static constexpr std::uint16_t kFullMark = 0x81AC;

    struct Entry {
        // The character, when size is 0. With raw bytes, the character they stand for if
        // they have one: a code an encoding has twice for one character, kept for its bytes.
        char32_t c = 0;
        std::uint8_t size = 0;             // raw bytes: 1-4
        Encoding from = Encoding::Binary;  // the encoding the raw bytes were read in
        unsigned char bytes[4] = {};
        bool IsChar() const { return size == 0; }
        // The character written to any encoding but the bytes' own; 0: none.
        char32_t Char() const { return c; }
        std::string_view Bytes() const { return {reinterpret_cast<const char*>(bytes), size}; }
    };

    CodeTable() = default;
    CodeTable(const CodeTable&) = delete;
    CodeTable& operator=(const CodeTable&) = delete;

    static constexpr bool IsTableLead(unsigned char b) {
        return b == 0x85 || b == 0x86 || b == 0xEB || b == 0xEC || b == 0xEF;
    }
    // The code (lead << 8 | trail) of the k-th entry, and back (kCapacity when not a code).
    static std::uint16_t CodeAt(std::size_t k);
    static std::size_t IndexOf(unsigned char lead, unsigned char trail);

    // The code of `c` (which has no exact code page 932 form), assigned on first use; the
    // same character always gets the same code. 0 when the table is full (and Overflowed()).
    std::uint16_t CodeOf(char32_t c);
    // The same for raw bytes (1-4) read in `from`, standing for `c` when they have a character.
    std::uint16_t CodeOfBytes(std::string_view bytes, Encoding from, char32_t c = 0);

    // The entry of a code, null when the code is not one of this table's.
    const Entry* Find(unsigned char lead, unsigned char trail) const {
        const std::size_t k = IndexOf(lead, trail);
        return k < size() ? &entries_[k] : nullptr;
    }

    std::size_t size() const { return size_.load(std::memory_order_acquire); }
    bool empty() const { return size() == 0; }
    // A decoder needed a code when none was left: what it read is not in the document whole.
    bool Overflowed() const { return overflowed_.load(std::memory_order_acquire); }

  private:
    std::uint16_t Assign(std::uint64_t key, const Entry& e);

    // Tells tables apart in the threads' caches of codes already found (code_table.cpp).
    const std::uint64_t id_ = NextId();
    static std::uint64_t NextId();
    std::array<Entry, kCapacity> entries_{};
    std::atomic<std::size_t> size_{0};
    std::atomic<bool> overflowed_{false};
    mutable std::mutex mutex_;
    std::unordered_map<std::uint64_t, std::uint16_t> byKey_;
};

// Code page 932 form of each BMP code point that decodes back to the same code point, in the
// stored order of cp932_tables.h (kEncodeStored without iconv's one-way mappings); 0 for none.
extern const std::array<std::uint16_t, 65536> kEncodeExact;

// What a table code becomes when written as Shift-JIS: the character's code page 932 form
// (one-way mappings count) or 〓; `lossy` is set for 〓.
std::uint16_t SjisFormOf(const CodeTable::Entry& e, bool* lossy);

// ---- the codecs' table forms (codec.h has UTF-8 and UTF-16) ----

// EUC-JP: a pair keeps its Shift-JIS form when code page 932 has a character there; any other
// pair, a JIS X 0212 character (three bytes) and each stray byte get a table code.
inline constexpr std::size_t EucToSjisTableBound(std::size_t n) {
    return 2 * n + 16;
}
char* EucToSjisTableInto(std::string_view in, char* out, CodeTable& table, Unconvertible* report);
// ISO-2022-JP as JisToSjisInto, a pair in the rows table codes use getting a code of its own.
char* JisToSjisTableInto(std::string_view in, char* out, JisState& state, CodeTable& table,
                         Unconvertible* report);

// Encoders: a table code read in the target encoding is written as the bytes it was read as;
// a character with a code page 932 form (one-way mappings count) as that form; anything else
// as 〓, noted.
void SjisToEucTableLine(std::string_view sjis, std::string& out, const CodeTable& table,
                        Unconvertible* report, EucMapping mapping = EucMapping::Plain);
void SjisToJisTableLine(std::string_view sjis, std::string& out, JisState& state,
                        const JisOptions& options, const CodeTable& table, Unconvertible* report);
// The document's own conversions to EUC-JP and to JIS: a table code with a form there is
// written as the encoders write it; any other stays as its two bytes (in JIS, in ASCII state),
// noted, so the conversion back finds the code again.
void SjisToEucKeepingCodesLine(std::string_view sjis, std::string& out, const CodeTable& table,
                               Unconvertible* report);
void SjisToJisKeepingCodesLine(std::string_view sjis, std::string& out, JisState& state,
                               const JisOptions& options, const CodeTable& table,
                               Unconvertible* report);
// Shift-JIS itself: each table code as its character's code page 932 form, or 〓, noted.
void SjisWithoutTableLine(std::string_view sjis, std::string& out, const CodeTable& table,
                          Unconvertible* report);

// ---- the window's edges ----

// A line as UTF-8 for display: table codes as their characters, whatever else does not decode
// (raw bytes too) as U+FFFD.
std::string LineToUtf8(std::string_view line, const CodeTable* table);
// Typed or pasted text as a line of the document: characters without an exact form get codes.
std::string Utf8ToLine(std::string_view utf8, CodeTable& table, Unconvertible* report = nullptr);

}  // namespace quillory::codes
