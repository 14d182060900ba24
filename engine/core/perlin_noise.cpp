#include "engine/core/perlin_noise.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

// A fixed shuffle of 0..255 (integer arithmetic only, so it is the same everywhere),
// doubled to spare a wrap in the lookups.
constexpr std::array<uint8_t, 512> makePermutation() {
    std::array<uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
    uint32_t state = 0x5EED1234u;
    for (int i = 255; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
        uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    std::array<uint8_t, 512> out{};
    for (int i = 0; i < 512; ++i) out[i] = p[i & 255];
    return out;
}
constexpr std::array<uint8_t, 512> kPerm = makePermutation();

// Eight unit gradients: the axes and the diagonals.
float gradient(int hash, float x, float y) {
    constexpr float d = 0.70710678f;
    switch (hash & 7) {
        case 0: return x;
        case 1: return -x;
        case 2: return y;
        case 3: return -y;
        case 4: return d * (x + y);
        case 5: return d * (-x + y);
        case 6: return d * (x - y);
        default: return d * (-x - y);
    }
}

float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

float perlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    float fx = std::floor(x), fy = std::floor(y);
    // Wrap before converting: a large input would overflow any integer type.
    auto wrap = [](float f) {
        double w = std::fmod(static_cast<double>(f), 256.0);
        return static_cast<int>(w < 0 ? w + 256.0 : w) & 255;
    };
    int xi = wrap(fx), yi = wrap(fy);
    float dx = x - fx, dy = y - fy;
    float u = fade(dx), v = fade(dy);
    int aa = kPerm[kPerm[xi] + yi], ab = kPerm[kPerm[xi] + yi + 1];
    int ba = kPerm[kPerm[xi + 1] + yi], bb = kPerm[kPerm[xi + 1] + yi + 1];
    float x1 = gradient(aa, dx, dy) + u * (gradient(ba, dx - 1, dy) - gradient(aa, dx, dy));
    float x2 = gradient(ab, dx, dy - 1) + u * (gradient(bb, dx - 1, dy - 1) - gradient(ab, dx, dy - 1));
    float n = (x1 + v * (x2 - x1)) * 1.41421356f;  // unit gradients peak at sqrt(1/2)
    return n > 1 ? 1 : (n < -1 ? -1 : n);
}

float perlinNoise01(float x, float y) { return (perlinNoise(x, y) + 1.0f) * 0.5f; }

}  // namespace engine
