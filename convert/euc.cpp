#include <cstring>

#include "convert/code_tables.h"
#include "convert/codes.h"

namespace quillory::codes {

using detail::AppendBounded;
using detail::kLeadIndex;
using detail::kNoLead;

namespace {

// EUC bytes of every lead/second-byte pair: the JIS code with both top bits set, 80 80 for a
// valid character without a JIS code, and the pair itself when it is malformed.
constexpr std::array<std::uint16_t, detail::kLeadRows* 256> kEucOfPair = [] {
    std::array<std::uint16_t, detail::kLeadRows * 256> t{};
    for (int lead = 0; lead < 256; ++lead) {
        if (kLeadIndex[lead] == kNoLead) continue;
        for (int trail = 0; trail < 256; ++trail) {
            const std::uint16_t j = detail::kJisOfPair[kLeadIndex[lead] * 256 + trail];
            std::uint16_t v;
            if (j)
                v = j | 0x8080;
            else if (sjis::IsTrailByte(static_cast<unsigned char>(trail)))
                v = 0x8080;
            else
                v = static_cast<std::uint16_t>(lead << 8 | trail);
            t[kLeadIndex[lead] * 256 + trail] = v;
        }
    }
    return t;
}();

inline bool IsEucByte(unsigned char b) {
    return b >= 0xA1 && b <= 0xFE;
}

}  // namespace

// Characters are found 64 bytes at a time from masks (PairStarts), so the loops below branch
// per block and per half-width kana rather than per character. A block is read in place when
// more than 128 bytes remain (the kana steps re-copy up to 64 bytes past a position in the
// block), otherwise from a zero-padded copy, so nothing is read past the line.
namespace {

constexpr std::size_t kBlock = 64;
constexpr std::size_t kSlack = 3 * kBlock + 8;

struct Block {
    const unsigned char* b;
    std::size_t valid;  // bytes of the line in this block
    bool hasNext;       // the line goes on after the block
    alignas(16) unsigned char stage[2 * kBlock + 8 + 72];

    Block(const unsigned char* s, std::size_t n, std::size_t i) {
        const std::size_t left = n - i;
        valid = left < kBlock ? left : kBlock;
        hasNext = left > kBlock;
        if (left >= 2 * kBlock + 8) {
            b = s + i;
        } else {
            // Zeros after the line's bytes cover every read a block makes past them.
            std::memcpy(stage, s + i, left);
            std::memset(stage + left, 0, 72);
            b = stage;
        }
    }
    std::uint64_t ValidMask() const {
        return valid == kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << valid) - 1;
    }
};

inline unsigned Ctz(std::uint64_t m) {
    return static_cast<unsigned>(__builtin_ctzll(m));
}

}  // namespace

void SjisToEucLine(std::string_view in, std::string& out) {
    AppendBounded(out, 2 * in.size() + kSlack, [&](char* p) {
        const auto* s = reinterpret_cast<const unsigned char*>(in.data());
        const std::size_t n = in.size();
        std::size_t i = 0;
        while (i < n) {
            const Block blk(s, n, i);
            const unsigned char* b = blk.b;
            const std::uint64_t valid = blk.ValidMask();
            std::uint64_t starts = detail::PairStarts(detail::MaskLead64(b) & valid);
            const std::uint64_t top = std::uint64_t{1} << (blk.valid - 1);
            std::size_t consumed = blk.valid;
            std::size_t written = blk.valid;
            if (starts & top) {
                if (blk.hasNext) {
                    ++consumed, ++written;  // the pair's second byte is the next block's first
                } else {
                    starts &= ~top, --written;  // a lone lead byte at the end is dropped
                }
            }
            const std::uint64_t kana = detail::MaskRange64(b, 0xA1, 0xDF) & valid & ~(starts << 1);
            std::memcpy(p, b, kBlock);
            if (!kana) {
                for (std::uint64_t m = starts; m; m &= m - 1) {
                    const unsigned k = Ctz(m);
                    detail::Store2(p + k, kEucOfPair[kLeadIndex[b[k]] * 256u + b[k + 1]]);
                }
            } else {
                std::size_t shift = 0;
                for (std::uint64_t m = starts | kana; m; m &= m - 1) {
                    const unsigned k = Ctz(m);
                    if (kana >> k & 1) {
                        p[k + shift] = static_cast<char>(0x8E);
                        p[k + shift + 1] = static_cast<char>(b[k]);
                        ++shift;
                        std::memcpy(p + k + 1 + shift, b + k + 1, kBlock);
                    } else {
                        detail::Store2(p + k + shift,
                                       kEucOfPair[kLeadIndex[b[k]] * 256u + b[k + 1]]);
                    }
                }
                written += shift;
            }
            p += written;
            i += consumed;
        }
        return p;
    });
}

namespace {

// One character of EUC at s[i]; returns the position after it.
inline std::size_t EucStep(const unsigned char* s, std::size_t n, std::size_t i, char*& p) {
    const unsigned char b = s[i];
    if (b < 0x80) {
        *p++ = static_cast<char>(b);
        return i + 1;
    }
    if (b == 0x8E) {  // single shift 2: the half-width katakana byte follows
        if (i + 1 < n) *p++ = static_cast<char>(s[i + 1]);
        return i + 2;
    }
    const unsigned char next = i + 1 < n ? s[i + 1] : 0;
    const std::uint16_t c = detail::SjisOfJis(b & 0x7F, next & 0x7F);
    if (c) {
        detail::Store2(p, c);
        p += 2;
        return i + 2;
    }
    if (b == 0x8F && i + 2 < n && IsEucByte(s[i + 1]) && IsEucByte(s[i + 2])) {
        // Single shift 3: a JIS X 0212 character Shift-JIS cannot hold. Its three bytes are
        // kept as they are, so nothing is lost and the text after it stays aligned.
        p[0] = static_cast<char>(b);
        p[1] = static_cast<char>(s[i + 1]);
        p[2] = static_cast<char>(s[i + 2]);
        p += 3;
        return i + 3;
    }
    *p++ = static_cast<char>(b);
    if (kLeadIndex[b] == kNoLead) return i + 1;
    // Shift-JIS mixed in: keep the character whole.
    if (i + 1 < n) *p++ = static_cast<char>(next);
    return i + 2;
}

}  // namespace

void EucToSjisLine(std::string_view in, std::string& out) {
    // Output never outgrows the input; the slack is for the block copies.
    AppendBounded(out, in.size() + kSlack, [&](char* p) {
        const auto* s = reinterpret_cast<const unsigned char*>(in.data());
        const std::size_t n = in.size();
        std::size_t i = 0;
        while (i < n) {
            const Block blk(s, n, i);
            const unsigned char* b = blk.b;
            const std::uint64_t valid = blk.ValidMask();
            // Well-formed EUC: every byte from 0x80 up is one of a pair, so pairs start at
            // every other byte of each run of such bytes, like Shift-JIS lead bytes.
            const std::uint64_t high = detail::MaskRange64(b, 0x80, 0xFF) & valid;
            const std::uint64_t starts = detail::PairStarts(high);
            const std::uint64_t top = std::uint64_t{1} << (blk.valid - 1);
            const std::uint64_t euc = detail::MaskRange64(b, 0xA1, 0xFE);
            const std::uint64_t ss2 = starts & detail::MaskRange64(b, 0x8E, 0x8E);
            const std::uint64_t seconds = starts << 1;
            // A pair that starts on the block's last byte takes the next block's first byte.
            std::size_t consumed = blk.valid;
            bool spillOk = true;
            if (starts & top) {
                const unsigned char next = b[kBlock];
                spillOk = blk.hasNext && blk.valid == kBlock &&
                          ((ss2 & top) ? next >= 0x80 : IsEucByte(next));
                ++consumed;
            }
            const bool plain = spillOk && (starts & ~(euc | ss2)) == 0 &&
                               ((seconds & valid) & ~high) == 0 &&
                               ((seconds & valid) & ~euc & ~(ss2 << 1)) == 0;
            if (!plain) {  // anything else goes character by character
                const std::size_t end = i + blk.valid;
                while (i < end) i = EucStep(s, n, i, p);
                continue;
            }
            std::memcpy(p, b, kBlock);
            std::ptrdiff_t shift = 0;
            if (!ss2) {
                for (std::uint64_t m = starts; m; m &= m - 1) {
                    const unsigned k = Ctz(m);
                    detail::Store2(p + k, detail::SjisOfJis(b[k] & 0x7F, b[k + 1] & 0x7F));
                }
            } else {
                for (std::uint64_t m = starts; m; m &= m - 1) {
                    const unsigned k = Ctz(m);
                    if (ss2 >> k & 1) {
                        p[k + shift] = static_cast<char>(b[k + 1]);
                        --shift;
                        std::memcpy(p + k + 2 + shift, b + k + 2, kBlock);
                    } else {
                        detail::Store2(p + k + shift,
                                       detail::SjisOfJis(b[k] & 0x7F, b[k + 1] & 0x7F));
                    }
                }
            }
            p += static_cast<std::ptrdiff_t>(consumed) + shift;
            i += consumed;
        }
        return p;
    });
}

}  // namespace quillory::codes
