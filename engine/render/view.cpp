/*
 * Centres the largest box of a given aspect in an area, and derives the canvas scale and origin
 * from it.
 */
#include "engine/render/view.h"

namespace engine {

RectF fitAspect(RectF area, float aspect) {
    if (area.w <= 0 || area.h <= 0 || aspect <= 0) return area;
    float w = area.w, h = area.w / aspect;
    // Area 1000 x 500, aspect 1: full width needs h = 1000, so both sides become 500.
    if (h > area.h) {
        h = area.h;
        w = area.h * aspect;
    }
    return {area.x + (area.w - w) * 0.5f, area.y + (area.h - h) * 0.5f, w, h};
}

CanvasView CanvasView::fit(float screenWidth, float screenHeight, float designWidth, float designHeight) {
    RectF r = fitAspect({0, 0, screenWidth, screenHeight}, designWidth / designHeight);
    CanvasView v;
    v.scale = designWidth > 0 ? r.w / designWidth : 1;
    v.origin = {r.x, r.y};
    v.designHeight = designHeight;
    return v;
}

}  // namespace engine
