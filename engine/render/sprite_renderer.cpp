/*
 * Turns a shape description into an outline, places it in the world and fills it on screen.
 * placement merges the object's transform, the current look and the flips; worldOutline and
 * worldBounds both start from it, so the drawn shape and its culling box agree. draw then converts
 * the outline to screen positions in a reused buffer and fills it, using cached triangles for
 * polygons.
 */
#include "engine/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/scene_object.h"
#include "engine/render/painter.h"
#include "engine/render/view.h"

namespace engine {

// An unknown name leaves "out" untouched; placement relies on this to keep the sprite's own shape.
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
    // Moves the centred outline so that the pivot falls on the object's origin. With size {2, 1}
    // and pivot {0, 0} the shift is {1, 0.5}, and the shape spans 0..2 by 0..1.
    Vec2 shift{(0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y};
    switch (shape) {
        case SpriteShape::Rect:
            out = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
            break;
        case SpriteShape::RoundedRect:
            // A corner is a quarter turn, so it takes a quarter of the segments, but at least 2 to
            // look round.
            roundedRectOutline(half, cornerRadius, std::max(2, curveSegments(cornerRadius * ppm) / 4), out);
            break;
        case SpriteShape::Ellipse: ellipseOutline(half, curveSegments(std::max(half.x, half.y) * ppm), out); break;
        case SpriteShape::Polygon: out = points; return;  // polygon points are already relative to the object's origin
    }
    for (auto& p : out) p += shift;
}

const SpriteLook* SpriteRenderer::currentLook() const {
    const auto* source = getComponent<SpriteLookSource>();
    return source ? source->spriteLook() : nullptr;
}

SpriteRenderer::Placement SpriteRenderer::placement() const {
    const SceneObject& o = object();
    Placement p{o.position(), o.lossyScale(), o.rotation(), {}, shape};
    if (const SpriteLook* look = currentLook()) {
        p.scale.x *= look->scale.x;
        p.scale.y *= look->scale.y;
        p.degrees += look->rotation;
        p.offset = look->offset;
        if (!look->shape.empty()) spriteShapeFromName(look->shape, p.shape);
    }
    // Negates whatever sign is there, so a flip on an already mirrored object cancels out.
    if (flipX) p.scale.x = -p.scale.x;
    if (flipY) p.scale.y = -p.scale.y;
    return p;
}

void SpriteRenderer::worldOutline(std::vector<Vec2>& out, float ppm) const {
    Placement pl = placement();
    float rad = pl.degrees * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(rad), s = std::sin(rad);
    float maxScale = std::max(std::fabs(pl.scale.x), std::fabs(pl.scale.y));
    // The outline is built before scaling, so the scale goes into the detail level; otherwise a
    // small shape scaled up would show its corners.
    localOutline(pl.shape, out, ppm * maxScale);
    for (auto& p : out) {
        // The offset is added before scale and rotation, so it follows the object: {1, 0} at scale
        // 2 and 90 degrees moves the shape 2 metres along world y.
        Vec2 q{(p.x + pl.offset.x) * pl.scale.x, (p.y + pl.offset.y) * pl.scale.y};
        p = {pl.position.x + q.x * c - q.y * s, pl.position.y + q.x * s + q.y * c};
    }
}

bool SpriteRenderer::worldBounds(Aabb& out) const {
    Placement pl = placement();
    // Every outline lies inside its shape's local box (an ellipse's points are on it).
    Aabb local;
    if (pl.shape == SpriteShape::Polygon) {
        for (Vec2 p : points) local.add(p);
    } else {
        Vec2 half = size * 0.5f;
        Vec2 shift{(0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y};
        local = {shift - half, shift + half};
    }
    out = {};
    // A polygon without points has no box to transform, so "out" stays empty.
    if (local.empty()) return true;
    float rad = pl.degrees * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(rad), s = std::sin(rad);
    // Rotation can make any corner the outermost, so all four are needed: a 2x2 box turned 45
    // degrees reaches about 1.41 each way. The transform must match worldOutline's, or visible
    // sprites could be culled.
    const Vec2 corners[4] = {local.min, {local.max.x, local.min.y}, local.max, {local.min.x, local.max.y}};
    for (Vec2 p : corners) {
        Vec2 q{(p.x + pl.offset.x) * pl.scale.x, (p.y + pl.offset.y) * pl.scale.y};
        out.add({pl.position.x + q.x * c - q.y * s, pl.position.y + q.x * s + q.y * c});
    }
    return true;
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
    // The renderer culled by worldBounds already.
    for (auto& p : m_scratch) p = view.toScreen(p);
    if (shape == SpriteShape::Polygon && m_scratch.size() == points.size()) {
        // Triangles are indices into the points, so moving, turning or scaling the sprite keeps
        // them valid; only edited points call for a new triangulation.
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
