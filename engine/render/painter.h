#pragma once
// Filled shapes and textures on an SDL renderer, in screen pixels. Both backends (window and
// offscreen) draw through this, so a test that reads the offscreen pixels sees what a
// player sees.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/view.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

// Triangle indices (into `points`) for a simple polygon in either winding; empty when the
// outline is degenerate. Ear clipping: fine for the few dozen points of a terrain piece.
std::vector<uint16_t> triangulate(std::span<const Vec2> points);

// Outline points for procedural shapes, centred on the origin.
void ellipseOutline(Vec2 radii, int segments, std::vector<Vec2>& out);
void roundedRectOutline(Vec2 halfSize, float radius, int segmentsPerCorner, std::vector<Vec2>& out);
// Segments that keep a curve of this radius (in pixels) smooth without wasting triangles.
int curveSegments(float radiusPixels);

// With a direct surface (the offscreen picture, or the window's own pixels without a GPU: 32-bit
// xRGB) shapes are filled by
// our own scanline code straight into its pixels: several times faster than the SDL
// software renderer's per-pixel triangle setup. Textures still go through the renderer.
// On an SDL software renderer without one (a window without a GPU) the same scanline code
// hands the rows to SDL as rectangles, one call per run of one colour: SDL's triangles
// test every pixel of each triangle's box, and a translucent one even makes and blends a
// surface of its own. On a GPU renderer shapes are batched into one geometry call until a
// texture, a clip change or a blend change comes between. Work is queued until the next
// such change or the painter's end, so a painter lives for one frame's drawing.
class Painter {
public:
    explicit Painter(SDL_Renderer* renderer, SDL_Surface* direct = nullptr);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    SDL_Renderer* sdl() const { return m_renderer; }
    // Hands queued shapes to the renderer (before reading pixels or drawing around it).
    void flush();

    void clear(Color c);
    // Clips every following draw to `r` (screen pixels); nullptr clears the clip.
    void setClip(const RectF* r);
    void fillRect(RectF r, Color c);
    // A convex outline, as a fan around its first point.
    void fillConvex(std::span<const Vec2> points, Color c);
    // Any triangles over `points`.
    void fillTriangles(std::span<const Vec2> points, std::span<const uint16_t> indices, Color c);
    void fillEllipse(Vec2 center, Vec2 radii, Color c);
    void fillRoundedRect(RectF r, float radius, Color c);
    // A polyline as a ribbon whose width goes from `startWidth` to `endWidth`.
    void strokeTapered(std::span<const Vec2> points, float startWidth, float endWidth, Color c);
    // The whole texture into `dst`, colour-modulated by `tint`.
    void drawTexture(SDL_Texture* texture, RectF dst, Color tint);

private:
    void submit(std::span<const Vec2> points, std::span<const int> indices, Color c);
    // Direct drawing.
    void beginDirect();
    // An opaque rectangle of the direct surface, already clipped (exclusive ends).
    void fillDirect(int x0, int y0, int x1, int y1, uint32_t argb);
    void span(int y, int x0, int x1, uint32_t argb, uint32_t alpha);
    void rasterTriangle(Vec2 a, Vec2 b, Vec2 c, uint32_t argb, uint32_t alpha);
    void rasterConvex(std::span<const Vec2> points, uint32_t argb, uint32_t alpha);
    // Scanline fills: into the direct surface, or as rows for the software renderer.
    bool scanlines() const { return m_direct || m_rows; }
    void beginRows(uint32_t argb, uint32_t alpha);
    void flushRows();
    void flushGeometry();
    SDL_Renderer* m_renderer;
    SDL_Surface* m_direct;
    bool m_rows = false;           // an SDL software renderer without a direct surface
    int m_clip[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 (exclusive) for scanline drawing
    bool m_rendererDirty = false;  // the renderer has queued work not yet in the pixels
    std::vector<int> m_indices;
    std::vector<Vec2> m_scratch;
    // Queued rows of one colour, or queued triangles of one blend mode.
    std::vector<SDL_Rect> m_pendingRows;
    uint32_t m_rowArgb = 0, m_rowAlpha = 0;
    std::vector<SDL_Vertex> m_batchVertices;
    std::vector<int> m_batchIndices;
    bool m_batchBlended = false;
};

// 0..1 float channel to a byte, clamped.
inline uint8_t toByte(float v) { return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f); }

}  // namespace engine
