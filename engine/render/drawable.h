#pragma once
// Something a camera draws in the world. Registered with the renderer while enabled and
// active; subclasses that override onEnable/onDisable call these versions.
//
// The renderer keeps drawables in a grid of world cells by their bounds and asks only those
// in cells near a camera's view for their bounds again, skipping those wholly outside it: a
// frame's cost follows what is in view, not the size of the world. Bounds are read again
// when the object (or a parent) moves and whenever the drawable is near a view; a drawable
// whose bounds can change without either (see boundsFollowObject) is asked every frame. Far
// from every view, a move of less than a metre from where its cells were worked out (a wing's
// flap, a sway) lists nothing again: the cells searched around a view reach half a view
// beyond it, and near a view the bounds are read afresh anyway.

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"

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
    // The renderer's bookkeeping, what registering and leaving touch first, side by side (a
    // teardown of thousands reads each drawable's memory once): the slot in its list
    // (swap-remove), its slot in the queue to be indexed and in the every-frame list (-1 if
    // not in them), and the grid cells it is listed in (x0, y0, x1, y1; empty when x1 < x0).
    int32_t m_slot = -1;
    int32_t m_queueSlot = -1;
    int32_t m_everySlot = -1;
    int32_t m_cells[4] = {0, 0, -1, -1};
    uint32_t m_queryStamp = 0;    // the last query that met it
    uint64_t m_registration = 0;  // breaks ties in the draw order
    Vec2 m_indexedAt{};           // its object's position when its cells were last worked out
    // Its place in each cell's list (column by column), which makes leaving a crowded cell
    // constant time. Most drawables lie in at most four cells: their places are kept inline,
    // the places of larger ones on the heap.
    static constexpr int kInlineCells = 4;
    uint32_t* cellSlots() { return m_cellSlotsHeap ? m_cellSlotsHeap.get() : m_cellSlotsInline; }
    uint32_t m_cellSlotsInline[kInlineCells] = {};
    int32_t m_cellSlotsHeapSize = 0;
    std::unique_ptr<uint32_t[]> m_cellSlotsHeap;  // when listed in more than kInlineCells
};

}  // namespace engine
