#include <cstring>

#include "convert/code_tables.h"
#include "convert/codes.h"

namespace quillory::codes {

using detail::AppendBounded;

namespace {

template <bool kPercentForm>
inline bool IsSpecial(unsigned char b) {
    return kPercentForm ? b == '%' || b == '&' || b == '+' : b == '=';
}

template <bool kPercentForm>
char* DecodeUrl(std::string_view in, char* p) {
    constexpr unsigned char kEscape = kPercentForm ? '%' : '=';
    {
        const auto* s = reinterpret_cast<const unsigned char*>(in.data());
        const std::size_t n = in.size();
        bool pending = false;
        std::size_t i = 0;
        while (i < n) {
            const unsigned char b = s[i];
            // The common case in one step: the escape byte and two digits that are no
            // special bytes themselves.
            if (b == kEscape && i + 2 < n && !IsSpecial<kPercentForm>(s[i + 1])) {
                const unsigned char v = HexByte(s[i + 1], s[i + 2]);
                if (v) *p++ = static_cast<char>(v);
                pending = false;
                i += 3;
                continue;
            }
            if (b == kEscape) {
                pending = true;
                ++i;
            } else if (kPercentForm && b == '&') {
                *p++ = '\r';
                *p++ = '\n';
                ++i;
            } else if (kPercentForm && b == '+') {
                *p++ = ' ';
                ++i;
            } else if (pending && i + 1 < n) {
                const unsigned char v = HexByte(b, s[i + 1]);
                if (v) *p++ = static_cast<char>(v);  // lines hold no NUL
                pending = false;
                i += 2;
            } else {
                *p++ = static_cast<char>(b);
                ++i;
            }
        }
        return p;
    }
}

}  // namespace

char* UrlPercentInto(std::string_view in, char* out) {
    return DecodeUrl<true>(in, out);
}
char* UrlEqualsInto(std::string_view in, char* out) {
    return DecodeUrl<false>(in, out);
}

void UrlPercentLine(std::string_view in, std::string& out) {
    AppendBounded(out, UrlPercentBound(in.size()), [&](char* p) { return UrlPercentInto(in, p); });
}
void UrlEqualsLine(std::string_view in, std::string& out) {
    AppendBounded(out, UrlEqualsBound(in.size()), [&](char* p) { return UrlEqualsInto(in, p); });
}

std::size_t FindSeparator(std::string_view line, std::size_t from, Separator sep) {
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    const unsigned char first = sep == Separator::Lf ? '\n' : '\r';
    std::size_t i = from;
    while (i < n) {
        const void* hit = std::memchr(s + i, first, n - i);
        if (!hit) return std::string_view::npos;
        const std::size_t q = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - s);
        // The candidate counts only at a character boundary: a run of k lead bytes just before
        // it, with a character boundary in front of the run, pairs up when k is even.
        std::size_t k = 0;
        while (q - k > i && detail::kLeadIndex[s[q - k - 1]] != detail::kNoLead) ++k;
        const bool boundary = k % 2 == 0;
        if (boundary && (sep != Separator::CrLf || (q + 1 < n && s[q + 1] == '\n'))) return q;
        // The second byte of a pair, or a CR without LF: the next boundary is right after it.
        i = q + 1;
    }
    return std::string_view::npos;
}

}  // namespace quillory::codes
