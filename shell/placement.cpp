#include "shell/placement.h"

#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quillory {

namespace {

// One number at `p` after optional blanks, as scanf's %d / %u would take it, but refused when
// it lies outside [INT32_MIN, UINT32_MAX] instead of overflowing.
bool ReadNumber(const char*& p, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE || value < INT32_MIN || value > UINT32_MAX) return false;
    p = end;
    return true;
}

}  // namespace

std::optional<WindowPlacement> ParsePlacement(const std::string& text) {
    long long n[10];
    const char* p = text.c_str();
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            if (*p != ',') return std::nullopt;
            ++p;
        }
        if (!ReadNumber(p, n[i])) return std::nullopt;
    }
    // The first two are unsigned, the rest signed: each keeps its 32 bits.
    auto i32 = [](long long v) { return static_cast<int>(static_cast<std::uint32_t>(v)); };
    WindowPlacement wp;
    wp.flags = static_cast<unsigned>(static_cast<std::uint32_t>(n[0]));
    wp.showCmd = static_cast<unsigned>(static_cast<std::uint32_t>(n[1]));
    wp.minX = i32(n[2]);
    wp.minY = i32(n[3]);
    wp.maxX = i32(n[4]);
    wp.maxY = i32(n[5]);
    wp.left = i32(n[6]);
    wp.top = i32(n[7]);
    wp.right = i32(n[8]);
    wp.bottom = i32(n[9]);
    return wp;
}

std::string FormatPlacement(const WindowPlacement& wp) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", wp.flags, wp.showCmd, wp.minX,
                  wp.minY, wp.maxX, wp.maxY, wp.left, wp.top, wp.right, wp.bottom);
    return buf;
}

std::optional<QRect> PlacementRect(const WindowPlacement& wp) {
    const long long width = static_cast<long long>(wp.right) - wp.left;
    const long long height = static_cast<long long>(wp.bottom) - wp.top;
    if (width <= 0 || height <= 0) return std::nullopt;
    constexpr long long kMax = QWIDGETSIZE_MAX;  // the largest size a widget can take
    auto clamp = [](long long v, long long lo, long long hi) {
        return static_cast<int>(std::clamp(v, lo, hi));
    };
    return QRect(clamp(wp.left, -kMax, kMax), clamp(wp.top, -kMax, kMax), clamp(width, 1, kMax),
                 clamp(height, 1, kMax));
}

}  // namespace quillory
