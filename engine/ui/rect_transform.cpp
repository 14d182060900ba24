/*
 * Computes a rectangle from the parent's rectangle, the anchors, pivot, position, size and the
 * object's local scale; nothing is stored here.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"

namespace engine {

RectF RectTransform::layout(const RectF& parent) const {
    Vec2 amin{parent.x + anchorMin.x * parent.w, parent.y + anchorMin.y * parent.h};
    Vec2 amax{parent.x + anchorMax.x * parent.w, parent.y + anchorMax.y * parent.h};
    Vec2 span = amax - amin;
    Vec3 s = object().localScale();
    Vec2 sz{(span.x + size.x) * s.x, (span.y + size.y) * s.y};
    Vec2 anchorPoint{amin.x + span.x * pivot.x, amin.y + span.y * pivot.y};
    Vec2 pivotPos = anchorPoint + position;
    RectF r{pivotPos.x - pivot.x * sz.x, pivotPos.y - pivot.y * sz.y, sz.x, sz.y};
    // Negative scale or size can turn the span around: x 50, w -20 becomes x 30, w 20, covering
    // the same ground.
    if (r.w < 0) {
        r.x += r.w;
        r.w = -r.w;
    }
    if (r.h < 0) {
        r.y += r.h;
        r.h = -r.h;
    }
    return r;
}

}  // namespace engine
