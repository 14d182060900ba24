#pragma once
// Where a widget sits on the canvas, in design pixels (1334 x 750, origin bottom left):
// anchors are fractions of the parent's rectangle, the pivot a fraction of this one.
// With equal anchors the size is `size`; with spread anchors the rectangle stretches with
// the parent and `size` is added to the anchored span. `position` moves the pivot from the
// anchor point. An object under a canvas without one fills its parent's rectangle.

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/view.h"

namespace engine {

class RectTransform : public Component {
public:
    // Its scene-file fields, with their ranges and names (ui_components.cpp).
    static void fields(Fields<RectTransform>& f);
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{};      // design pixels, pivot from the anchor point
    Vec2 size{100, 100};  // design pixels (added to the anchor span)

    // The rectangle inside `parent` (design pixels); the object's local scale scales it
    // about the pivot.
    RectF layout(const RectF& parent) const;
    // The rectangle computed by the last layout pass.
    const RectF& rect() const { return m_rect; }
    void setRect(const RectF& r) { m_rect = r; }

    // Helpers for code that builds widgets: fixed size at an anchor, or stretched over the
    // parent with margins (left, bottom, right, top).
    void place(Vec2 anchor, Vec2 pos, Vec2 sz) {
        anchorMin = anchorMax = anchor;
        position = pos;
        size = sz;
    }
    void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0) {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        pivot = {0.5f, 0.5f};
        size = {-(left + right), -(bottom + top)};
        position = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    }

private:
    RectF m_rect;
};

}  // namespace engine
