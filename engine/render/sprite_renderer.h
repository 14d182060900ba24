#pragma once
// A sprite made from a procedural shape: rectangle, rounded rectangle, ellipse or polygon,
// in the object's transform (a negative x scale mirrors it), filled with colour x tint.
// A SpriteLookSource on the same object (an animator) changes its look (tint, scale, shape,
// rotation, offset, visibility) each frame.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/math.h"
#include "engine/render/drawable.h"
#include "engine/render/sprite_look.h"

namespace engine {

enum class SpriteShape { Rect, RoundedRect, Ellipse, Polygon };

// "rect", "rounded", "ellipse", "polygon" (or the animator's "rectangle",
// "rounded_rectangle"); false for an unknown name.
bool spriteShapeFromName(const std::string& name, SpriteShape& out);

class SpriteRenderer : public Drawable {
public:
    // Its scene-file fields, with their ranges and names (render_components.cpp).
    static void fields(Fields<SpriteRenderer>& f);
    SpriteShape shape = SpriteShape::Rect;
    Vec2 size{1, 1};             // metres, before the object's scale
    Vec2 pivot{0.5f, 0.5f};      // the object's origin within the size, 0..1
    float cornerRadius = 0.15f;  // metres, for rounded rectangles
    std::vector<Vec2> points;    // polygon outline in local metres (either winding)
    Color color = Color::white();
    Color tint = Color::white();  // multiplied with colour; what an animator changes
    bool flipX = false;           // mirror as a negative x scale does
    bool flipY = false;

    void draw(Painter& painter, const WorldView& view) override;
    // The outline's box from the shape's local box: four corners, no tessellation.
    bool worldBounds(Aabb& out) const override;
    // The outline in world metres (for tests and tools).
    void worldOutline(std::vector<Vec2>& out, float pixelsPerMetre = 100) const;

private:
    const SpriteLook* currentLook() const;
    // Position, scale (flips and the look's scale in it), rotation in degrees, look offset
    // and shape: what the outline is placed with.
    struct Placement {
        Vec3 position;
        Vec3 scale;
        float degrees;
        Vec2 offset;
        SpriteShape shape;
    };
    Placement placement() const;
    void localOutline(SpriteShape shape, std::vector<Vec2>& out, float pixelsPerMetre) const;
    std::vector<Vec2> m_triangulated;  // points the cached triangles were made for
    std::vector<uint16_t> m_triangles;
    std::vector<Vec2> m_scratch;
};

}  // namespace engine
