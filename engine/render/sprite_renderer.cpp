#include "engine/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/scene_object.h"
#include "engine/render/painter.h"
#include "engine/render/view.h"

namespace engine {

bool spriteShapeFromName(const std::string& name, SpriteShape& out) {
    if (name == "rect" || name == "rectangle") out = SpriteShape::Rect;
    else if (name == "rounded" || name == "rounded_rectangle") out = SpriteShape::RoundedRect;
    else if (name == "ellipse") out = SpriteShape::Ellipse;
    else if (name == "polygon") out = SpriteShape::Polygon;
    else return false;
    return true;
}

void SpriteRenderer::localOutline(SpriteShape shape, std::vector<Vec2>& out, float ppm) const {
    Vec2 half = size * 0.5f;
    Vec2 shift{(0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y};
    switch (shape) {
        case SpriteShape::Rect:
            out = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
            break;
        case SpriteShape::RoundedRect:
            roundedRectOutline(half, cornerRadius, std::max(2, curveSegments(cornerRadius * ppm) / 4), out);
            break;
        case SpriteShape::Ellipse:
            ellipseOutline(half, curveSegments(std::max(half.x, half.y) * ppm), out);
            break;
        case SpriteShape::Polygon:
            out = points;
            return;  // polygon points are already relative to the object's origin
    }
    for (auto& p : out) p += shift;
}

const SpriteLook* SpriteRenderer::currentLook() const {
    const auto* source = getComponent<SpriteLookSource>();
    return source ? source->spriteLook() : nullptr;
}

void SpriteRenderer::worldOutline(std::vector<Vec2>& out, float ppm) const {
    const SceneObject& o = object();
    Vec3 pos = o.position();
    Vec3 scale = o.lossyScale();
    float degrees = o.rotation();
    SpriteShape drawn = shape;
    Vec2 lookOffset{};
    if (const SpriteLook* look = currentLook()) {
        scale.x *= look->scale.x;
        scale.y *= look->scale.y;
        degrees += look->rotation;
        lookOffset = look->offset;
        if (!look->shape.empty()) spriteShapeFromName(look->shape, drawn);
    }
    if (flipX) scale.x = -scale.x;
    if (flipY) scale.y = -scale.y;
    float rad = degrees * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(rad), s = std::sin(rad);
    float maxScale = std::max(std::fabs(scale.x), std::fabs(scale.y));
    localOutline(drawn, out, ppm * maxScale);
    for (auto& p : out) {
        Vec2 q{(p.x + lookOffset.x) * scale.x, (p.y + lookOffset.y) * scale.y};
        p = {pos.x + q.x * c - q.y * s, pos.y + q.x * s + q.y * c};
    }
}

void SpriteRenderer::draw(Painter& painter, const WorldView& view) {
    Color fill = color * tint;
    if (const SpriteLook* look = currentLook()) {
        if (!look->visible) return;
        fill = fill * look->tint;
    }
    if (fill.a <= 0) return;
    worldOutline(m_scratch, view.pixelsPerMetre);
    if (m_scratch.size() < 3) return;
    // Cheap cull: skip shapes wholly outside the camera's rect.
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (auto& p : m_scratch) {
        p = view.toScreen(p);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const RectF& r = view.pixels;
    if (maxX < r.x || minX > r.x + r.w || maxY < r.y || minY > r.y + r.h) return;
    if (shape == SpriteShape::Polygon && m_scratch.size() == points.size()) {
        if (m_triangulated != points) {
            m_triangulated = points;
            m_triangles = triangulate(points);
        }
        painter.fillTriangles(m_scratch, m_triangles, fill);
    } else {
        painter.fillConvex(m_scratch, fill);
    }
}

}  // namespace engine
