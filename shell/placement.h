// The main window's placement record as "Settings"/"WindowPos" keeps it, and the geometry it
// stands for.
#pragma once

#include <QRect>

#include <optional>
#include <string>

namespace quillory {

// The system's window-placement record.
struct WindowPlacement {
    unsigned flags = 0;    // 2: restore to maximised
    unsigned showCmd = 1;  // 1 normal, 2 minimised, 3 maximised
    int minX = -1, minY = -1;
    int maxX = -1, maxY = -1;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Ten comma-separated numbers (blanks allowed, anything after the tenth ignored); nullopt for
// fewer, or for a number no 32-bit field can hold.
std::optional<WindowPlacement> ParsePlacement(const std::string& text);
std::string FormatPlacement(const WindowPlacement& wp);

// The normal rectangle, within what a window can take: nullopt when it is empty. A stored
// corner far out of range (-2147483648, 2147483647) is clamped, never subtracted as it is.
std::optional<QRect> PlacementRect(const WindowPlacement& wp);

}  // namespace quillory
