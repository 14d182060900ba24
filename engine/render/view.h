#pragma once
// Where metres and design pixels become screen pixels. Every conversion between world
// units, canvas units and the screen goes through these two small types.
//
// Screen pixels: origin at the top left of the output, y down (as SDL draws).
// World: metres, y up. Canvas: design pixels (1334 x 750), origin bottom left, y up.

#include "engine/core/math.h"

namespace engine {

// An axis-aligned rectangle; in screen pixels its (x, y) is the top-left corner, in
// design pixels the bottom-left one.
struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    constexpr Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool operator==(const RectF&) const = default;
};

// The design resolution the scenes and the canvas are laid out for: the one place it is
// written. Whole pixels for outputs (offscreen pictures, windows), floats for layout.
inline constexpr int kDesignPixelsWide = 1334;
inline constexpr int kDesignPixelsHigh = 750;
inline constexpr float kDesignWidth = static_cast<float>(kDesignPixelsWide);
inline constexpr float kDesignHeight = static_cast<float>(kDesignPixelsHigh);

// An axis-aligned box in world metres (y up); empty when min > max.
struct Aabb {
    Vec2 min{1e30f, 1e30f};
    Vec2 max{-1e30f, -1e30f};

    constexpr bool empty() const { return min.x > max.x || min.y > max.y; }
    constexpr void add(Vec2 p) {
        min = {p.x < min.x ? p.x : min.x, p.y < min.y ? p.y : min.y};
        max = {p.x > max.x ? p.x : max.x, p.y > max.y ? p.y : max.y};
    }
    // Grown by `by` on every side.
    constexpr Aabb expanded(Vec2 by) const { return {{min.x - by.x, min.y - by.y}, {max.x + by.x, max.y + by.y}}; }
    // Touching counts: a shape on the view's edge is drawn.
    constexpr bool overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
    }
};

// The largest rectangle of the given aspect (width / height) centred in `area`.
RectF fitAspect(RectF area, float aspect);

// A camera's view of the world on the screen.
struct WorldView {
    Vec2 center;  // metres, at the middle of the pixel rect
    float pixelsPerMetre = 1;
    RectF pixels;  // screen pixels

    Vec2 toScreen(Vec2 world) const {
        return {pixels.x + pixels.w * 0.5f + (world.x - center.x) * pixelsPerMetre,
                pixels.y + pixels.h * 0.5f - (world.y - center.y) * pixelsPerMetre};
    }
    Vec2 toWorld(Vec2 screen) const {
        return {center.x + (screen.x - pixels.x - pixels.w * 0.5f) / pixelsPerMetre,
                center.y - (screen.y - pixels.y - pixels.h * 0.5f) / pixelsPerMetre};
    }
    // The part of the world the pixel rect shows.
    Aabb worldBox() const {
        Vec2 half{pixels.w * 0.5f / pixelsPerMetre, pixels.h * 0.5f / pixelsPerMetre};
        return {center - half, center + half};
    }
};

// The canvas on the screen: design pixels scaled uniformly and centred (letterboxed).
struct CanvasView {
    float scale = 1;  // screen pixels per design pixel
    Vec2 origin;      // screen position of the design point (0, designHeight)
    float designHeight = kDesignHeight;

    static CanvasView fit(float screenWidth, float screenHeight, float designWidth = kDesignWidth,
                          float designHeight = kDesignHeight);
    Vec2 toScreen(Vec2 design) const {
        return {origin.x + design.x * scale, origin.y + (designHeight - design.y) * scale};
    }
    Vec2 toDesign(Vec2 screen) const {
        return {(screen.x - origin.x) / scale, designHeight - (screen.y - origin.y) / scale};
    }
    // A design rect (bottom-left origin) as a screen rect (top-left origin).
    RectF toScreen(RectF design) const {
        Vec2 tl = toScreen(Vec2{design.x, design.y + design.h});
        return {tl.x, tl.y, design.w * scale, design.h * scale};
    }
};

}  // namespace engine
