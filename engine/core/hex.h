#pragma once
// Hexadecimal text: digits, and colours written "#rrggbb" or "#rrggbbaa".

#include <string_view>

#include "engine/core/math.h"

namespace engine {

// 0..15, or -1 for a character that is not a hex digit.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb" (opaque) or "#rrggbbaa"; false, leaving `out` alone, for anything else.
inline bool parseHexColor(std::string_view t, Color& out) {
    if ((t.size() != 7 && t.size() != 9) || t[0] != '#') return false;
    float ch[4] = {1, 1, 1, 1};
    for (size_t k = 0; k < (t.size() - 1) / 2; ++k) {
        int hi = hexDigitValue(t[1 + 2 * k]), lo = hexDigitValue(t[2 + 2 * k]);
        if (hi < 0 || lo < 0) return false;
        ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

}  // namespace engine
