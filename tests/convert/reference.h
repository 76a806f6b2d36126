// Plain byte-by-byte forms of the line converters, written straight from their rules, to check
// the table-driven and block-wise converters against on random input.
#pragma once

#include <string>
#include <string_view>

#include "convert/codes.h"
#include "convert/sjis.h"

namespace quillory::reference {

using sjis::IsLeadByte;

// High byte first, the order of both Shift-JIS and JIS pairs: 0x889F goes out as 88 9F.
inline void PutPair(std::string& out, std::uint16_t c) {
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
}

// The caller's state is read and updated, so a mode opened on one line still holds on the next.
// Escapes and shifts are tested before any text, and a JIS pair before a Shift-JIS lead byte. An
// escape cut short by the end matches nothing and is handled as ordinary bytes of the current
// mode.
inline std::string JisToSjis(std::string_view in, codes::JisState& st) {
    std::string out;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
    std::size_t i = 0;
    const std::size_t n = in.size();
    auto three = [&](const char* seq) { return n - i >= 3 && in.substr(i, 3) == seq; };
    while (i < n) {
        const unsigned char b = at(i);
        if (three("\x1b$@") || three("\x1b&@") || three("\x1b$B")) {
            st = {true, false}, i += 3;
        } else if (three("\x1b(J") || three("\x1b(H") || three("\x1b(B")) {
            st = {false, false}, i += 3;
        } else if (three("\x1b(I")) {
            st = {false, true}, i += 3;
        } else if (b == 0x0E) {
            st = {false, true}, ++i;
        } else if (b == 0x0F) {
            st = {false, false}, ++i;
        } else if (n - i >= 4 && in.substr(i, 4) == "\x1b$(D") {
            // A missing second byte is passed as 0, which has no code, so half a kanji falls
            // through to the later branches. With both bytes, 30 21 becomes 88 9F.
            st = {true, false}, i += 4;
        } else if (st.kanji && sjis::SjisFromJis(b, i + 1 < n ? at(i + 1) : 0)) {
            PutPair(out, sjis::SjisFromJis(b, at(i + 1))), i += 2;
        } else if (IsLeadByte(b)) {  // Shift-JIS mixed in, in any state
            out += static_cast<char>(b);
            if (i + 1 < n) out += in[i + 1];
            i += 2;
        } else if (st.kana) {
            // 31 becomes B1. A sum that wraps to 0 or lands on a lead byte is dropped, since a
            // lead byte would swallow the character after it: 60 gives E0 and writes nothing.
            const auto v = static_cast<unsigned char>(b + 0x80);
            if (v != 0 && !IsLeadByte(v)) out += static_cast<char>(v);
            ++i;
        } else {
            out += static_cast<char>(b), ++i;
        }
    }
    return out;
}

// Each character first switches the mode if it needs another one, then writes its bytes. Nothing
// is closed at the end of the line: the open mode stays in st for the next call.
inline std::string SjisToJis(std::string_view in, codes::JisState& st, const codes::JisOptions& o) {
    static const char* const kDesignations[] = {"\x1b$@", "\x1b$B", "\x1b&@\x1b$B", "\x1b$(D"};
    std::string out;
    for (std::size_t i = 0; i < in.size(); i = sjis::NextChar(in, i)) {
        const auto b = static_cast<unsigned char>(in[i]);
        const bool lone = IsLeadByte(b) && i + 1 >= in.size();
        const std::uint16_t j = IsLeadByte(b) && !lone ? sjis::JisFromSjis(sjis::CharAt(in, i)) : 0;
        if (sjis::IsHalfWidthKana(b)) {
            // EightBit kana leave the state alone, so a kanji after them needs no new designation.
            // The other methods switch once for a run of kana: with Shift, B1 B2 gives 0E 31 32.
            if (!st.kana && o.kana != codes::KanaMethod::EightBit) {
                out += o.kana == codes::KanaMethod::Shift ? "\x0e" : "\x1b(I";
                st = {false, true};
            }
            out += static_cast<char>(o.kana == codes::KanaMethod::EightBit ? b : b - 0x80);
        } else if (j) {
            if (st.kana && o.kana == codes::KanaMethod::Shift) out += '\x0f';
            st.kana = false;
            // A designation outside 0 to 3 writes no sequence, yet the state still becomes kanji,
            // so the return to ASCII is written all the same.
            if (!st.kanji && o.designation >= 0 && o.designation <= 3)
                out += kDesignations[o.designation];
            st.kanji = true;
            PutPair(out, j);
        } else {
            if (st.kana) out += o.kana == codes::KanaMethod::Shift ? "\x0f" : "\x1b(B";
            if (st.kanji) out += "\x1b(B";
            st = {false, false};
            // A pair without a JIS code goes out as its raw Shift-JIS bytes, after the return to
            // ASCII. A lone lead byte also causes that return but is itself dropped.
            if (!lone) out += in.substr(i, IsLeadByte(b) ? 2 : 1);
        }
    }
    return out;
}

inline std::string EucToSjis(std::string_view in) {
    std::string out;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = at(i);
        const unsigned char next = i + 1 < n ? at(i + 1) : 0;
        if (c < 0x80) {
            out += static_cast<char>(c), ++i;
        } else if (c == 0x8E) {
            // The byte after 8E is passed on unchecked, so 8E B1 gives B1. An 8E at the end writes
            // nothing.
            if (i + 1 < n) out += static_cast<char>(next);
            // Only the low seven bits count, so A4 A2 and A4 22 both give 82 A0. ASCII has to be
            // taken out before this test, or two letters would pass as a pair.
            i += 2;
        } else if (const std::uint16_t s = sjis::SjisFromJis(c & 0x7F, next & 0x7F)) {
            // 8F is also a Shift-JIS lead byte, so this test must precede the lead-byte branch,
            // which would take two of the three bytes and split the character.
            PutPair(out, s), i += 2;
        } else if (c == 0x8F && i + 2 < n && at(i + 1) >= 0xA1 && at(i + 1) <= 0xFE &&
                   at(i + 2) >= 0xA1 && at(i + 2) <= 0xFE) {
            out += in.substr(i, 3), i += 3;
        } else if (IsLeadByte(c)) {
            out += in.substr(i, 2), i += 2;
        } else {
            out += static_cast<char>(c), ++i;
        }
    }
    return out;
}

inline std::string SjisToEuc(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); i = sjis::NextChar(in, i)) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (IsLeadByte(b)) {
            if (i + 1 >= in.size()) break;
            const std::uint16_t c = sjis::CharAt(in, i);
            // JisFromSjis gives 0 for malformed pairs and for valid ones without a code, so
            // validity is tested first. 82 20 stays as it is, FB FC becomes 80 80, and 88 9F
            // becomes 3021 | 8080 = B0 A1.
            if (!sjis::IsValidChar(c))
                PutPair(out, c);
            else
                PutPair(out, sjis::JisFromSjis(c) | 0x8080);
        } else {
            if (sjis::IsHalfWidthKana(b)) out += '\x8e';
            out += static_cast<char>(b);
        }
    }
    return out;
}

inline std::string UrlDecode(std::string_view in, bool percent) {
    std::string out;
    bool pending = false;
    for (std::size_t i = 0; i < in.size();) {
        const char b = in[i];
        if (b == (percent ? '%' : '=')) {
            pending = true, ++i;
        } else if (percent && b == '&') {
            out += "\r\n", ++i;
        } else if (percent && b == '+') {
            // pending outlives the bytes handled above: %+41 writes a space and then still takes
            // 41 as the pair. A single byte left at the end is copied as text.
            out += ' ', ++i;
        } else if (pending && i + 1 < in.size()) {
            const unsigned char v = codes::HexByte(static_cast<unsigned char>(b),
                                                   static_cast<unsigned char>(in[i + 1]));
            // A pair with value 0 writes nothing, but both of its bytes are used up.
            if (v) out += static_cast<char>(v);
            pending = false, i += 2;
        } else {
            out += b, ++i;
        }
    }
    return out;
}

inline std::string HexToChars(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        // Spaces are skipped only where a pair would start. In "4 1" the 4 is paired with the
        // space, and the 1 left over is copied as it is.
        if (in[i] == ' ') {
            ++i;
        } else if (i + 1 < in.size()) {
            const unsigned char v = codes::HexByte(static_cast<unsigned char>(in[i]),
                                                   static_cast<unsigned char>(in[i + 1]));
            if (v) out += static_cast<char>(v);
            i += 2;
        } else {
            out += in[i++];
        }
    }
    return out;
}

inline std::string JisHexToChars(std::string_view in) {
    // Pairs are formed from the decoded bytes, not from the hex digits, so a JIS pair may come
    // from digits with spaces between them: "30 21" gives 30 21 and then 88 9F.
    const std::string t = HexToChars(in);
    std::string out;
    for (std::size_t k = 0; k < t.size();) {
        const auto row = static_cast<unsigned char>(t[k]);
        const auto cell = static_cast<unsigned char>(k + 1 < t.size() ? t[k + 1] : 0);
        if (const std::uint16_t c = sjis::SjisFromJis(row, cell)) {
            PutPair(out, c), k += 2;
        } else if (IsLeadByte(row)) {
            // Both bytes are taken together so that the second is not read as the row of a JIS
            // pair.
            out += t.substr(k, 2), k += 2;
        } else {
            out += t[k++];
        }
    }
    return out;
}

}  // namespace quillory::reference
