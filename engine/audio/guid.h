#pragma once
// 128-bit identifiers of authored audio events, written "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Guid {
    std::array<uint8_t, 16> bytes{};

    // Accepts the form above, with or without braces; nullopt for anything else.
    static std::optional<Guid> parse(std::string_view text);
    std::string toString() const;
    bool isNull() const;
    bool operator==(const Guid&) const = default;
};

}  // namespace engine

template <>
struct std::hash<engine::Guid> {
    size_t operator()(const engine::Guid& g) const noexcept {
        uint64_t a = 0, b = 0;
        for (int i = 0; i < 8; ++i) a = (a << 8) | g.bytes[static_cast<size_t>(i)];
        for (int i = 8; i < 16; ++i) b = (b << 8) | g.bytes[static_cast<size_t>(i)];
        return std::hash<uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
    }
};
