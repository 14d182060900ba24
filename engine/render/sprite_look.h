#pragma once
// How something on the same object (an animator) wants a sprite to look this frame. A sprite
// asks the object's SpriteLookSource and draws with: colour = its own colour * tint; scale = its own scale
// * scale * (1 + pulse now); its shape replaced by `shape` when that is not empty; rotation
// and offset added to its own. Shape names are the sprite's: "rectangle",
// "rounded_rectangle", "ellipse", "polygon".

#include <string>

#include "engine/core/math.h"

namespace engine {

struct SpriteLook {
    Color tint = Color::white();
    Vec2 scale{1, 1};
    std::string shape;      // "" keeps the sprite's own shape
    float rotation = 0;     // degrees, added to the object's
    Vec2 offset{};          // metres in the object's local space
    float pulseAmount = 0;  // a breathing/bobbing scale: amount * sin(2 pi rate t)
    float pulseRate = 0;    // Hz
    bool visible = true;

    // The scale factor of the pulse at `seconds` into the state (0 when there is none).
    float pulseAt(float seconds) const;
    bool operator==(const SpriteLook&) const = default;
};

// Implemented by a component above the renderer (the animator) that sets how the sprites of its
// object look; the sprite finds it on its object. nullptr: draw with the sprite's own values.
class SpriteLookSource {
public:
    virtual const SpriteLook* spriteLook() const = 0;

protected:
    ~SpriteLookSource() = default;
};

// Component-wise blend of two looks (t in 0..1); shape and visibility switch at t >= 0.5.
SpriteLook blend(const SpriteLook& a, const SpriteLook& b, float t);

}  // namespace engine
