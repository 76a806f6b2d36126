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

void SjisToEucLine(std::string_view in, std::string& out) {
    AppendBounded(out, 2 * in.size(), [&](char* p) {
        const auto* s = reinterpret_cast<const unsigned char*>(in.data());
        const std::size_t n = in.size();
        std::size_t i = 0;
        while (i < n) {
            const unsigned char b = s[i];
            if (b < 0x80) {
                *p++ = static_cast<char>(b);
                ++i;
                continue;
            }
            const unsigned char row = kLeadIndex[b];
            if (row != kNoLead) {
                if (i + 1 >= n) break;  // a lone lead byte at the end is dropped
                const std::uint16_t v = kEucOfPair[row * 256u + s[i + 1]];
                p[0] = static_cast<char>(v >> 8);
                p[1] = static_cast<char>(v);
                p += 2;
                i += 2;
                continue;
            }
            if (sjis::IsHalfWidthKana(b)) *p++ = static_cast<char>(0x8E);
            *p++ = static_cast<char>(b);
            ++i;
        }
        return p;
    });
}

void EucToSjisLine(std::string_view in, std::string& out) {
    // Every step writes at most as many bytes as it consumes.
    AppendBounded(out, in.size(), [&](char* p) {
        const auto* s = reinterpret_cast<const unsigned char*>(in.data());
        const std::size_t n = in.size();
        std::size_t i = 0;
        while (i < n) {
            const unsigned char b = s[i];
            if (b < 0x80) {
                *p++ = static_cast<char>(b);
                ++i;
                continue;
            }
            if (b == 0x8E) {  // single shift 2: the half-width katakana byte follows
                if (i + 1 < n) *p++ = static_cast<char>(s[i + 1]);
                i += 2;
                continue;
            }
            const unsigned char next = i + 1 < n ? s[i + 1] : 0;
            const std::uint16_t c = sjis::SjisFromJis(b & 0x7F, next & 0x7F);
            if (c) {
                p[0] = static_cast<char>(c >> 8);
                p[1] = static_cast<char>(c);
                p += 2;
                i += 2;
                continue;
            }
            if (b == 0x8F && i + 2 < n && IsEucByte(s[i + 1]) && IsEucByte(s[i + 2])) {
                // Single shift 3: a JIS X 0212 character Shift-JIS cannot hold. Its three bytes
                // are kept as they are, so nothing is lost and the text after it stays aligned.
                p[0] = static_cast<char>(b);
                p[1] = static_cast<char>(s[i + 1]);
                p[2] = static_cast<char>(s[i + 2]);
                p += 3;
                i += 3;
                continue;
            }
            *p++ = static_cast<char>(b);
            if (kLeadIndex[b] != kNoLead) {  // Shift-JIS mixed in: keep the character whole
                if (i + 1 < n) *p++ = static_cast<char>(next);
                i += 2;
            } else {
                ++i;
            }
        }
        return p;
    });
}

}  // namespace quillory::codes
