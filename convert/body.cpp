#include "convert/body.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "convert/simd.h"

namespace quillory::codes {

namespace {

constexpr unsigned char kSpace = 0xFE;  // white space: skipped
constexpr unsigned char kPad = 0xFD;    // '='
constexpr unsigned char kBad = 0xFF;

constexpr std::array<unsigned char, 256> kSextet = [] {
    std::array<unsigned char, 256> t{};
    for (auto& v : t) v = kBad;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
    for (unsigned char c : {' ', '\t', '\r', '\n', '\v', '\f'}) t[c] = kSpace;
    t['='] = kPad;
    return t;
}();

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a hexadecimal digit of either case, 0xFF for other bytes.
constexpr std::array<unsigned char, 256> kHex = [] {
    std::array<unsigned char, 256> t{};
    for (auto& v : t) v = 0xFF;
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 6; ++i) {
        t['A' + i] = static_cast<unsigned char>(10 + i);
        t['a' + i] = static_cast<unsigned char>(10 + i);
    }
    return t;
}();

// The digits of an escape in their places, 0x100 for a byte of no digit: the two ORed make
// its byte, or a value of no byte.
constexpr std::array<unsigned short, 256> kHexHigh = [] {
    std::array<unsigned short, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<unsigned short>(kHex[c] == 0xFF ? 0x100 : kHex[c] << 4);
    return t;
}();
constexpr std::array<unsigned short, 256> kHexLow = [] {
    std::array<unsigned short, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = kHex[c] == 0xFF ? 0x100 : kHex[c];
    return t;
}();

}  // namespace

bool IsBase64Line(std::string_view line) {
    for (unsigned char c : line)
        if (kSextet[c] == kBad) return false;
    return true;
}

namespace {

// A quantum's four sextets, each table already in its place: an OR of four reads is the
// quantum's three bytes, and bit 24 is set when any of the four was no sextet.
constexpr std::uint32_t kNoSextet = 1u << 24;
constexpr std::array<std::array<std::uint32_t, 256>, 4> kPlaced = [] {
    std::array<std::array<std::uint32_t, 256>, 4> t{};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 256; ++c)
            t[k][c] = kSextet[c] < 64 ? std::uint32_t{kSextet[c]} << (18 - 6 * k) : kNoSextet;
    return t;
}();

// Whole quanta of plain alphabet from s[i]; stops before a quantum that holds anything else.
inline void PlainQuanta(const unsigned char* s, std::size_t n, std::size_t& i, unsigned char*& p) {
#if QUILLORY_SSE2
    if (simd::Enabled()) {
        // Sixteen letters at a time: each classed by its range and moved to its sextet, then
        // packed to twelve bytes. Bytes from 0x80 up are negative and fall in no range.
        for (; n - i >= 16; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('A' - 1)),
                                                _mm_cmplt_epi8(x, _mm_set1_epi8('Z' + 1)));
            const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('a' - 1)),
                                                _mm_cmplt_epi8(x, _mm_set1_epi8('z' + 1)));
            const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)),
                                                _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
            const __m128i plus = _mm_cmpeq_epi8(x, _mm_set1_epi8('+'));
            const __m128i slash = _mm_cmpeq_epi8(x, _mm_set1_epi8('/'));
            const __m128i any = _mm_or_si128(_mm_or_si128(upper, lower),
                                             _mm_or_si128(digit, _mm_or_si128(plus, slash)));
            if (_mm_movemask_epi8(any) != 0xFFFF) break;
            const __m128i shift = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(upper, _mm_set1_epi8(-'A')),
                             _mm_and_si128(lower, _mm_set1_epi8(26 - 'a'))),
                _mm_or_si128(_mm_and_si128(digit, _mm_set1_epi8(52 - '0')),
                             _mm_or_si128(_mm_and_si128(plus, _mm_set1_epi8(62 - '+')),
                                          _mm_and_si128(slash, _mm_set1_epi8(63 - '/')))));
            const __m128i v = _mm_add_epi8(x, shift);
            // Pairs of sextets to twelve bits, pairs of those to a quantum's 24 bits.
            const __m128i w = _mm_or_si128(
                _mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0xFF)), 6), _mm_srli_epi16(v, 8));
            const __m128i q =
                _mm_or_si128(_mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(0xFFFF)), 12),
                             _mm_srli_epi32(w, 16));
            // Each quantum's bytes in writing order, then the two of each half side by side:
            // six bytes in the low end of each 64-bit half.
            const __m128i m8 = _mm_set1_epi32(0xFF);
            const __m128i ordered = _mm_or_si128(
                _mm_or_si128(_mm_srli_epi32(q, 16), _mm_and_si128(q, _mm_set1_epi32(0xFF00))),
                _mm_slli_epi32(_mm_and_si128(q, m8), 16));
            const __m128i six = _mm_or_si128(
                _mm_and_si128(ordered, _mm_set1_epi64x(0xFFFFFF)),
                _mm_and_si128(_mm_srli_epi64(ordered, 8), _mm_set1_epi64x(0xFFFFFF000000)));
            const auto lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(six));
            const auto hi =
                static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(six, six)));
            std::memcpy(p, &lo, 8);  // its last two bytes are written over next
            std::memcpy(p + 6, &hi, 6);
            p += 12;
        }
    }
#endif
    for (; n - i >= 4; i += 4) {
        const std::uint32_t v =
            kPlaced[0][s[i]] | kPlaced[1][s[i + 1]] | kPlaced[2][s[i + 2]] | kPlaced[3][s[i + 3]];
        if (v & kNoSextet) break;
        p[0] = static_cast<unsigned char>(v >> 16);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v);
        p += 3;
    }
}

}  // namespace

char* Base64DecodeInto(std::string_view in, char* out, Base64State& state, bool* ok) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    auto* p = reinterpret_cast<unsigned char*>(out);
    unsigned bits = state.bits, count = state.count;
    *ok = true;
    std::size_t i = 0;
    while (i < n) {
        // Whole quanta at a time while nothing is pending.
        if (count == 0 && !state.padded) {
            PlainQuanta(s, n, i, p);
            if (i >= n) break;
        }
        const unsigned v = kSextet[s[i++]];
        if (v == kSpace) continue;
        if (v == kBad) {
            *ok = false;
            break;
        }
        if (v == kPad) {
            // Padding ends the quantum: two sextets give one byte, three give two.
            if (!state.padded) {
                if (count < 2) {
                    *ok = false;
                    break;
                }
                if (count == 2) *p++ = static_cast<unsigned char>(bits >> 4);
                if (count == 3) {
                    *p++ = static_cast<unsigned char>(bits >> 10);
                    *p++ = static_cast<unsigned char>(bits >> 2);
                }
                state.padded = true;
                bits = count = 0;
            }
            continue;
        }
        if (state.padded) {
            *ok = false;
            break;
        }
        bits = bits << 6 | v;
        if (++count == 4) {
            p[0] = static_cast<unsigned char>(bits >> 16);
            p[1] = static_cast<unsigned char>(bits >> 8);
            p[2] = static_cast<unsigned char>(bits);
            p += 3;
            bits = count = 0;
        }
    }
    state.bits = bits;
    state.count = count;
    return reinterpret_cast<char*>(p);
}

bool Base64DecodeAppend(std::string_view in, std::string& out, Base64State& state) {
    const std::size_t base = out.size();
    out.resize(base + Base64DecodedBound(in.size()));
    bool ok;
    char* end = Base64DecodeInto(in, out.data() + base, state, &ok);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return ok;
}

char* Base64FinishInto(char* out, Base64State& state, bool* ok) {
    const unsigned bits = state.bits, count = state.count;
    state = {};
    *ok = count != 1;
    if (count == 2) *out++ = static_cast<char>(bits >> 4);
    if (count == 3) {
        *out++ = static_cast<char>(bits >> 10);
        *out++ = static_cast<char>(bits >> 2);
    }
    return out;
}

bool Base64Finish(std::string& out, Base64State& state) {
    char tail[2];
    bool ok;
    char* end = Base64FinishInto(tail, state, &ok);
    out.append(tail, static_cast<std::size_t>(end - tail));
    return ok;
}

void Base64EncodeAppend(std::string_view bytes, std::string& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const std::size_t base = out.size();
    out.resize(base + Base64EncodedSize(n));
    char* p = out.data() + base;
    std::size_t i = 0;
    for (; n - i >= 3; i += 3) {
        const unsigned v = unsigned{s[i]} << 16 | unsigned{s[i + 1]} << 8 | s[i + 2];
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = kAlphabet[v >> 6 & 63];
        *p++ = kAlphabet[v & 63];
    }
    if (n - i == 1) {
        const unsigned v = unsigned{s[i]} << 16;
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = '=';
        *p++ = '=';
    } else if (n - i == 2) {
        const unsigned v = unsigned{s[i]} << 16 | unsigned{s[i + 1]} << 8;
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = kAlphabet[v >> 6 & 63];
        *p++ = '=';
    }
}

QpLine QpDecodeLineAppend(std::string_view in, std::string& out) {
    QpLine r;
    std::size_t n = in.size();
    // Blanks after a soft break were added on the way; other blanks at the end are kept, as
    // Python's quopri keeps them, so that text that was no quoted-printable loses nothing.
    std::size_t end = n;
    while (end > 0 && (in[end - 1] == ' ' || in[end - 1] == '\t')) --end;
    if (end > 0 && in[end - 1] == '=') {
        r.softBreak = true;
        n = end - 1;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t base = out.size();
    out.resize(base + n);
    char* p = out.data() + base;
    std::size_t i = 0;
    while (i < n) {
#if QUILLORY_SSE2
        // Sixteen bytes copied at a time up to the next '='.
        if (simd::Enabled()) {
            const __m128i eq = _mm_set1_epi8('=');
            while (n - i >= 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
                const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, eq)));
                if (mask) {
                    const auto k = static_cast<std::size_t>(__builtin_ctz(mask));
                    p += k;
                    i += k;
                    break;
                }
                p += 16;
                i += 16;
            }
            if (i >= n) break;
        }
#endif
        const unsigned char c = s[i];
        if (c != '=') {
            *p++ = static_cast<char>(c);
            ++i;
            continue;
        }
        // A run of escapes, as mail text in another script is, decoded without going round.
        while (i + 2 < n && s[i] == '=') {
            const unsigned v = kHexHigh[s[i + 1]] | kHexLow[s[i + 2]];
            if (v - 1 >= 0xFF) break;  // no byte, or a NUL
            *p++ = static_cast<char>(v);
            i += 3;
        }
        if (i >= n) break;
        if (s[i] != '=') continue;
        if (r.bad++ == 0) r.firstBad = i;
        *p++ = '=';
        ++i;
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    return r;
}

namespace {

// The lines of `text` at LF, a CR before it going with it; `last` keeps the piece after the
// last LF even when it is empty.
void PutSplit(std::string_view text, bool last, DecodedLines& out) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', from);
        if (lf == std::string_view::npos) break;
        std::size_t end = lf;
        if (end > from && text[end - 1] == '\r') --end;
        out.push_back(text.substr(from, end - from));
        from = lf + 1;
    }
    if (from < text.size() || last) out.push_back(text.substr(from));
}

}  // namespace

void Base64Stream::Emit(std::string_view line, DecodedLines& out) {
    out.push_back(line);
    ++put_;
}

void Base64Stream::Kept(DecodedLines& out) {
    Unconvertible u;
    u.Note(0, 0, 0);
    report_.Add(u, put_);
    for (std::size_t k = 0; k < held_.size(); ++k) Emit(held_[k], out);
}

void Base64Stream::EndBody(DecodedLines& out) {
    open_ = false;
    const bool ok = Base64Finish(decoded_, state_);
    if (!ok || decoded_.find('\0') != std::string::npos) {
        Kept(out);
    } else if (decoded_.empty()) {
        for (std::size_t k = 0; k < held_.size(); ++k) Emit(held_[k], out);
    } else {
        const std::size_t before = out.size();
        PutSplit(decoded_, false, out);
        put_ += out.size() - before;
    }
    held_.clear();
    decoded_.clear();
    state_ = {};
}

void Base64Stream::Feed(std::string_view line, bool target, DecodedLines& out) {
    if (open_) {
        if (!line.empty() && target &&
            !(state_.padded && line.find_first_not_of(" \t=") != std::string_view::npos)) {
            const Base64State before = state_;
            const std::size_t size = decoded_.size();
            if (Base64DecodeAppend(line, decoded_, state_)) {
                held_.push_back(line);
                return;
            }
            state_ = before;
            decoded_.resize(size);
        }
        EndBody(out);  // and the line is read afresh
    }
    if (line.empty() || !target) {
        Emit(line, out);
        return;
    }
    if (!Base64DecodeAppend(line, decoded_, state_)) {  // no base64
        decoded_.clear();
        state_ = {};
        held_.push_back(line);
        Kept(out);
        held_.clear();
        return;
    }
    open_ = true;
    held_.push_back(line);
}

void Base64Stream::Finish(DecodedLines& out) {
    if (open_) EndBody(out);
}

void QpStream::Decode(std::string_view line, std::size_t index) {
    const std::size_t at = decoded_.size();
    const QpLine r = QpDecodeLineAppend(line, decoded_);
    if (r.bad) {
        const std::size_t more = join_.count ? r.bad : r.bad - 1;
        if (!join_.count) join_.Note(index, at + r.firstBad, 0);
        join_.count += more;
    }
    joining_ = r.softBreak;
}

void QpStream::EndJoin(DecodedLines& out) {
    const std::size_t before = out.size();
    PutSplit(decoded_, true, out);
    report_.Add(join_, put_);  // the column is that of the joined text
    put_ += out.size() - before;
    decoded_.clear();
    join_ = {};
    joining_ = false;
}

void QpStream::Feed(std::string_view line, bool target, DecodedLines& out) {
    const std::size_t index = fed_++;
    if (joining_) {
        if (target) {
            Decode(line, index);
            if (!joining_) EndJoin(out);
            return;
        }
        EndJoin(out);
    }
    if (line.empty() || !target) {
        out.push_back(line);
        ++put_;
        return;
    }
    Decode(line, index);
    if (!joining_) EndJoin(out);
}

void QpStream::Finish(DecodedLines& out) {
    if (joining_) EndJoin(out);
}

}  // namespace quillory::codes
