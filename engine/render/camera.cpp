/*
 * Picks the main camera and turns a camera's normalised viewport and orthographic size into screen
 * pixels and a world scale. view() builds on pixelRect(), and viewSize() on view(). Enabling and
 * disabling keep the renderer's camera list current, which main() reads when there is a renderer.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/render/renderer.h"

namespace engine {

Camera* Camera::main() {
    Runtime* rt = Runtime::current();
    if (!rt) return nullptr;
    Renderer* r = rt->system<Renderer>();
    std::vector<Camera*> list = r ? r->cameras() : rt->findAll<Camera>();
    Camera* best = nullptr;
    for (Camera* c : list) {
        if (!c->isActiveAndEnabled()) continue;
        // A main camera beats an unmarked one whatever the depths; among equals the lower depth
        // wins, and on a tie the earlier in the list stays.
        if (!best || (c->isMain && !best->isMain) || (c->isMain == best->isMain && c->depth < best->depth)) best = c;
    }
    return best;
}

RectF Camera::pixelRect(float sw, float sh) const {
    RectF vp{std::clamp(viewport.x, 0.0f, 1.0f), std::clamp(viewport.y, 0.0f, 1.0f), 0, 0};
    // The size is cut to what is left of the screen: x 0.75 with w 0.5 gives w 0.25.
    vp.w = std::clamp(viewport.w, 0.0f, 1.0f - vp.x);
    vp.h = std::clamp(viewport.h, 0.0f, 1.0f - vp.y);
    // Normalised y runs up from the bottom; screen pixels run down from the top.
    RectF px{vp.x * sw, (1.0f - vp.y - vp.h) * sh, vp.w * sw, vp.h * sh};
    return keepAspect ? fitAspect(px, kDesignWidth / kDesignHeight) : px;
}

WorldView Camera::view(float sw, float sh) const {
    WorldView v;
    v.pixels = pixelRect(sw, sh);
    v.center = object().position().xy();
    // The floor keeps the division below from meeting zero or a negative size.
    float size = orthographicSize > 1e-4f ? orthographicSize : 1e-4f;
    v.pixelsPerMetre = v.pixels.h / (2.0f * size);
    if (v.pixelsPerMetre <= 0) v.pixelsPerMetre = 1;
    return v;
}

WorldView Camera::view() const {
    Renderer* r = runtime().system<Renderer>();
    if (!r) return view(kDesignWidth, kDesignHeight);
    Resolution2D s = r->screenSize();
    return view(static_cast<float>(s.width), static_cast<float>(s.height));
}

Vec2 Camera::viewSize() const {
    WorldView v = view();
    return {v.pixels.w / v.pixelsPerMetre, v.pixels.h / v.pixelsPerMetre};
}

void Camera::onEnable() {
    if (Renderer* r = runtime().system<Renderer>()) r->add(this);
}

void Camera::onDisable() {
    if (Renderer* r = runtime().system<Renderer>()) r->remove(this);
}

}  // namespace engine
