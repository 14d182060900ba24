#pragma once
// Something a camera draws in the world. Registered with the renderer while enabled and
// active; subclasses that override onEnable/onDisable call these versions.
//
// The renderer keeps drawables in a grid of world cells by their bounds and asks only those
// in cells near a camera's view for their bounds again, skipping those wholly outside it: a
// frame's cost follows what is in view, not the size of the world. Bounds are read again
// when the object (or a parent) moves and whenever the drawable is near a view; a drawable
// whose bounds can change without either (see boundsFollowObject) is asked every frame.

#include <cstdint>
#include <vector>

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
    // True when the bounds change only as the object and its parents move, or stay within
    // half a view of where they were while the drawable is far from every view (a sway, a
    // pulse): then the renderer need not ask while it is away.
    virtual bool boundsFollowObject() const { return true; }

private:
    friend class Renderer;
    // The grid's bookkeeping: the cells it is listed in (x0, y0, x1, y1; empty when x1 < x0)
    // and its place in each cell's list (column by column), its slot in the every-frame list
    // and in the queue to be indexed (-1 if not in them), the last query that met it. The
    // places make leaving a crowded cell constant time.
    int32_t m_cells[4] = {0, 0, -1, -1};
    std::vector<uint32_t> m_cellSlots;
    int32_t m_everySlot = -1;
    int32_t m_queueSlot = -1;
    uint32_t m_queryStamp = 0;
    // The renderer's bookkeeping: the slot in its list (swap-remove) and the registration
    // number that breaks ties in the draw order.
    int32_t m_slot = -1;
    uint64_t m_registration = 0;
};

}  // namespace engine
