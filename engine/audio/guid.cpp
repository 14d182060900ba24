/*
 * Converts event identifiers between 16 bytes and text; what toString writes, parse reads back to
 * the same bytes.
 */
#include "engine/audio/guid.h"

#include "engine/core/hex.h"

namespace engine {

std::optional<Guid> Guid::parse(std::string_view text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return std::nullopt;
    Guid g;
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // Every group between dashes has an even length (8, 4, 4, 4, 12), so i + 1 stays inside
        // the group and exactly 16 bytes get filled.
        int hi = hexDigitValue(text[i]), lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        g.bytes[byte++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return g;
}

std::string Guid::toString() const {
    static const char* digits = "0123456789abcdef";
    std::string s = "{";
    for (size_t i = 0; i < 16; ++i) {
        // Byte indices, not text positions: byte 4 follows eight digits, matching the dash parse
        // expects at 8.
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    s += '}';
    return s;
}

// All-zero text parses successfully, yet counts as null here.
bool Guid::isNull() const {
    for (uint8_t b : bytes)
        if (b) return false;
    return true;
}

}  // namespace engine
