#pragma once
// Makes the solid colliders on its object one-way: bodies pass through from below and
// from the sides, and stand on them from above. A body that began to pass through stays
// passing until it no longer touches, so it never pops up when half-way in. To drop a body
// through, switch the platform's collider off for a moment.

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"

namespace engine {

class OneWayPlatform : public Component {
public:
    // Its scene-file fields, with their ranges and names (physics_components.cpp).
    static void fields(Fields<OneWayPlatform>& f);
    // Contacts whose normal lies within this arc (degrees) around the object's up
    // direction are solid; all others pass.
    float surfaceArc = 180.0f;
};

}  // namespace engine
