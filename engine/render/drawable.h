#pragma once
// Something a camera draws in the world. Registered with the renderer while enabled and
// active; subclasses that override onEnable/onDisable call these versions.
//
// Before drawing, the renderer asks each drawable for its world bounds and skips those wholly
// outside the camera's view, so off-screen things cost a box test, not a tessellation.

#include <cstdint>

#include "engine/core/component.h"

namespace engine {

class Painter;
class Renderer;
struct Aabb;
struct WorldView;

class Drawable : public Component {
public:
    int sortingOrder = 0;  // higher draws later (on top); then farther z first

    void onEnable() override;
    void onDisable() override;
    virtual void draw(Painter& painter, const WorldView& view) = 0;
    // A box in world metres holding everything draw() would paint now (conservative: larger
    // is fine, smaller is a fault); false when it cannot tell, and it is always drawn.
    virtual bool worldBounds(Aabb& /*out*/) const { return false; }

private:
    friend class Renderer;
    // The renderer's bookkeeping: the slot in its list (swap-remove) and the registration
    // number that breaks ties in the draw order.
    int32_t m_slot = -1;
    uint64_t m_registration = 0;
};

}  // namespace engine
