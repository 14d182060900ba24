/*
 * Computes a sprite look's pulse from a sine wave and mixes two looks into a new one, leaving both
 * inputs unchanged.
 */
#include "engine/render/sprite_look.h"

#include <cmath>

namespace engine {

float SpriteLook::pulseAt(float seconds) const {
    if (pulseAmount == 0 || pulseRate == 0) return 0;
    return pulseAmount * std::sin(2.0f * 3.14159265f * pulseRate * seconds);
}

SpriteLook blend(const SpriteLook& a, const SpriteLook& b, float t) {
    t = clamp01(t);
    // The copy settles shape and visibility, which cannot be mixed; the numeric fields are all
    // overwritten below.
    SpriteLook out = t >= 0.5f ? b : a;
    out.tint = {lerp(a.tint.r, b.tint.r, t), lerp(a.tint.g, b.tint.g, t), lerp(a.tint.b, b.tint.b, t),
                lerp(a.tint.a, b.tint.a, t)};
    out.scale = {lerp(a.scale.x, b.scale.x, t), lerp(a.scale.y, b.scale.y, t)};
    out.rotation = lerp(a.rotation, b.rotation, t);
    out.offset = {lerp(a.offset.x, b.offset.x, t), lerp(a.offset.y, b.offset.y, t)};
    out.pulseAmount = lerp(a.pulseAmount, b.pulseAmount, t);
    out.pulseRate = lerp(a.pulseRate, b.pulseRate, t);
    return out;
}

}  // namespace engine
