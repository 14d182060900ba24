/*
 * Turns filled shapes into pixels by one of three routes: writes straight into a 32-bit surface,
 * one-pixel-high rectangles queued for a software renderer, or batches of coloured triangles for
 * SDL_RenderGeometry. The constructor picks the route. Shapes are reduced to convex outlines or
 * index triples, which end in span() or in the batch. Because the queues hold work back, clears,
 * clip changes and textures flush them first to keep the paint order. The m_rendererDirty flag
 * tells direct writes that renderer commands must land before them.
 */
#include "engine/render/painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <SDL.h>

namespace engine {
namespace {

// Twice the signed area of the triangle o, a, b. Its sign tells on which side of the line from o
// to a the point b lies: (0,0), (1,0), (0,1) gives +1, and swapping the last two gives -1.
float cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool insideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Only mixed signs put the point outside, so either winding works. A point exactly on an edge
    // gives a zero and counts as inside.
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

SDL_Color sdlColor(Color c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

}  // namespace

// Cuts ears: it finds a convex corner whose triangle holds no other remaining point, emits that
// triangle, removes the corner and starts again. The result indexes pts in threes, so a square
// gives 2 triangles and 6 indices. It is empty for fewer than 3 points, for more than 65535, which
// 16-bit indices are not meant to hold, and for an outline with almost no area.
std::vector<uint16_t> triangulate(std::span<const Vec2> pts) {
    std::vector<uint16_t> out;
    size_t n = pts.size();
    if (n < 3 || n > 65535) return out;
    float area = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 &a = pts[i], &b = pts[(i + 1) % n];
        // The sum is twice the signed area, 2 for a unit square listed counter-clockwise. Besides
        // the flatness test, only its sign is used.
        area += a.x * b.y - b.x * a.y;
    }
    if (std::fabs(area) < 1e-12f) return out;
    float sign = area > 0 ? 1.0f : -1.0f;  // counter-clockwise when positive
    std::vector<uint16_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = static_cast<uint16_t>(i);
    size_t guard = 0;
    // Each pass takes one index out, whether or not it found an ear, so the loop ends after n - 3
    // passes.
    while (idx.size() > 3 && guard < n * n) {
        ++guard;
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            // Adding the size before subtracting 1 keeps the unsigned index from wrapping below
            // zero at i = 0; the neighbour is then the last corner.
            uint16_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
            Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
            // Multiplying by the sign lets clockwise outlines go through the same test as
            // counter-clockwise ones.
            if (cross(a, b, c) * sign <= 0) continue;  // reflex or flat corner
            bool empty = true;
            for (uint16_t k : idx) {
                if (k == ia || k == ib || k == ic) continue;
                if (insideTriangle(pts[k], a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Self-touching outline: drop a flat corner so the rest still fills.
            idx.erase(idx.begin());
        }
    }
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

// Segments grow with the square root of the radius, since a larger circle needs proportionally
// fewer to look round. A radius of 25 pixels gives 20; radii up to 9 stay at 12, and from 324 on
// the count stays at 72.
int curveSegments(float radiusPixels) {
    return std::clamp(static_cast<int>(std::sqrt(std::max(radiusPixels, 0.0f)) * 4.0f), 12, 72);
}

// The outline is centred on the origin, for the caller to move. The first point is not repeated at
// the end, because the fill routines close the outline themselves.
void ellipseOutline(Vec2 radii, int segments, std::vector<Vec2>& out) {
    out.clear();
    segments = std::max(segments, 3);
    for (int i = 0; i < segments; ++i) {
        float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        out.push_back({std::cos(t) * radii.x, std::sin(t) * radii.y});
    }
}

void roundedRectOutline(Vec2 half, float radius, int segmentsPerCorner, std::vector<Vec2>& out) {
    out.clear();
    // A radius larger than half the shorter side would make the corner arcs overlap, so it is cut
    // to that; a 40 by 10 box can have at most 5.
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    if (radius <= 0) {
        out = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
        return;
    }
    segmentsPerCorner = std::max(segmentsPerCorner, 1);
    const Vec2 centers[4] = {{half.x - radius, half.y - radius},
                             {-half.x + radius, half.y - radius},
                             {-half.x + radius, -half.y + radius},
                             {half.x - radius, -half.y + radius}};
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i <= segmentsPerCorner; ++i) {
            // Corner c covers the quarter turn from c * 90 degrees, both ends included, so every
            // corner gives segmentsPerCorner + 1 points. Corner 1 starts at the angle where corner
            // 0 stopped but round another centre, and the gap between the two points is the
            // straight side.
            float t = (static_cast<float>(c) + static_cast<float>(i) / static_cast<float>(segmentsPerCorner)) * 0.5f *
                      std::numbers::pi_v<float>;
            out.push_back({centers[c].x + std::cos(t) * radius, centers[c].y + std::sin(t) * radius});
        }
    }
}

Painter::Painter(SDL_Renderer* renderer, SDL_Surface* direct) : m_renderer(renderer), m_direct(direct) {
    // 32-bit xRGB: the offscreen picture (ARGB) or a window's surface (RGB888, alpha unused).
    if (m_direct && (m_direct->format->BytesPerPixel != 4 || (m_direct->format->format != SDL_PIXELFORMAT_ARGB8888 &&
                                                              m_direct->format->format != SDL_PIXELFORMAT_RGB888)))
        m_direct = nullptr;
    if (m_direct) {
        // m_clip holds left, top, right and bottom in pixels, the last two exclusive.
        m_clip[2] = m_direct->w;
        m_clip[3] = m_direct->h;
    } else if (m_renderer) {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(m_renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
            // The row route is taken only if the output size could be read, because span() clips
            // against it.
            m_rows = SDL_GetRendererOutputSize(m_renderer, &m_clip[2], &m_clip[3]) == 0;
        }
    }
}

// Submits what is still queued, so the renderer must outlive the painter.
Painter::~Painter() { flush(); }

void Painter::flush() {
    flushRows();
    flushGeometry();
}

// Call this before the spans of a shape: a queued rectangle carries no colour, so the whole queue
// shares m_rowArgb and m_rowAlpha. Successive shapes of equal colour and alpha merge into one fill
// call; a different one sends the earlier rows off first.
void Painter::beginRows(uint32_t argb, uint32_t alpha) {
    if (m_direct) {
        beginDirect();
        return;
    }
    flushGeometry();
    if (!m_pendingRows.empty() && (argb != m_rowArgb || alpha != m_rowAlpha)) flushRows();
    m_rowArgb = argb;
    m_rowAlpha = alpha;
}

void Painter::flushRows() {
    if (m_pendingRows.empty()) return;
    SDL_SetRenderDrawBlendMode(m_renderer, m_rowAlpha >= 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(m_renderer, static_cast<uint8_t>(m_rowArgb >> 16), static_cast<uint8_t>(m_rowArgb >> 8),
                           static_cast<uint8_t>(m_rowArgb), static_cast<uint8_t>(m_rowAlpha));
    SDL_RenderFillRects(m_renderer, m_pendingRows.data(), static_cast<int>(m_pendingRows.size()));
    m_pendingRows.clear();
    m_rendererDirty = true;
}

void Painter::flushGeometry() {
    if (m_batchIndices.empty()) return;
    SDL_SetRenderDrawBlendMode(m_renderer, m_batchBlended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(m_renderer, nullptr, m_batchVertices.data(), static_cast<int>(m_batchVertices.size()),
                       m_batchIndices.data(), static_cast<int>(m_batchIndices.size()));
    m_batchVertices.clear();
    m_batchIndices.clear();
    m_rendererDirty = true;
}

namespace {
// The alpha byte is fixed at opaque, and callers pass the shape's real alpha separately for
// blending.
uint32_t packArgb(Color c) {
    return (uint32_t{toByte(c.r)} << 16) | (uint32_t{toByte(c.g)} << 8) | uint32_t{toByte(c.b)} | 0xFF000000u;
}
}  // namespace

void Painter::beginDirect() {
    // Queued renderer work (text) must land before pixels are written around it.
    if (m_rendererDirty) {
        SDL_RenderFlush(m_renderer);
        m_rendererDirty = false;
    }
}

namespace {
// Blends two channels at a time: (src - dst) * a / 256 + dst.
inline void blendRow(uint32_t* row, int x0, int x1, uint32_t argb, uint32_t alpha) {
    uint32_t srb = argb & 0x00FF00FFu, sg = argb & 0x0000FF00u;
    // Stretches 0..255 to 0..256 so that the shift by 8 divides full alpha out exactly: 127 stays
    // 127, 128 becomes 129 and 255 becomes 256.
    uint32_t a = alpha + (alpha >> 7);  // 0..256
    for (int x = x0; x < x1; ++x) {
        uint32_t d = row[x];
        uint32_t drb = d & 0x00FF00FFu, dg = d & 0x0000FF00u;
        // Red and blue lie 16 bits apart, so one multiplication serves both, and the mask drops
        // their fractions. A difference below zero wraps, but the excess falls outside the mask.
        // Source 200 over 0 at alpha 128 gives 200 * 129 >> 8 = 100.
        uint32_t rb = (drb + (((srb - drb) * a) >> 8)) & 0x00FF00FFu;
        uint32_t g = (dg + (((sg - dg) * a) >> 8)) & 0x0000FF00u;
        row[x] = 0xFF000000u | rb | g;
    }
}
}  // namespace

// Does no clipping: callers must pass a range already inside the surface, with x1 and y1
// exclusive.
void Painter::fillDirect(int x0, int y0, int x1, int y1, uint32_t argb) {
    // Plain stores, row by row: SDL_FillRect writes around the cache, and the frame's next
    // shapes and blends then wait on memory for pixels that were just filled.
    auto* base = static_cast<uint8_t*>(m_direct->pixels);
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * m_direct->pitch);
        std::fill(row + x0, row + x1, argb);
    }
}

// Clips one row, x1 exclusive, then writes or queues it. The clip is what keeps the direct write
// inside the surface's memory.
void Painter::span(int y, int x0, int x1, uint32_t argb, uint32_t alpha) {
    if (y < m_clip[1] || y >= m_clip[3]) return;
    x0 = std::max(x0, m_clip[0]);
    x1 = std::min(x1, m_clip[2]);
    if (x1 <= x0) return;
    if (!m_direct) {
        m_pendingRows.push_back(SDL_Rect{x0, y, x1 - x0, 1});
        return;
    }
    auto* row =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_direct->pixels) + static_cast<size_t>(y) * m_direct->pitch);
    if (alpha >= 255) std::fill(row + x0, row + x1, argb);
    else blendRow(row, x0, x1, argb, alpha);
}

void Painter::rasterTriangle(Vec2 a, Vec2 b, Vec2 c, uint32_t argb, uint32_t alpha) {
    Vec2 t[3] = {a, b, c};
    rasterConvex(t, argb, alpha);
}

void Painter::rasterConvex(std::span<const Vec2> pts, uint32_t argb, uint32_t alpha) {
    size_t n = pts.size();
    if (n < 3) return;
    // Edges that cross some pixel-centre row, as (first row, last row + 1, x at the first
    // row's centre, x step per row): the row loop then only adds.
    struct Edge {
        int y0, y1;
        float x, dx;
    };
    // Kept on the stack, and few enough for the one-byte indices in active. The largest outline
    // built in this file fits: a rounded rectangle with 18 segments per corner has 76 points.
    Edge edges[96];
    size_t count = 0;
    float minY = pts[0].y, maxY = pts[0].y;
    for (size_t i = 0; i < n && count < 96; ++i) {
        Vec2 p = pts[i], q = pts[(i + 1) % n];
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        if (p.y == q.y) continue;
        if (p.y > q.y) std::swap(p, q);
        // An edge from y 1.2 to 3.7 covers the centres 1.5, 2.5 and 3.5, so rows 1 to 3, stored as
        // 1 and 4. One that passes no centre is dropped.
        int y0 = static_cast<int>(std::ceil(p.y - 0.5f)), y1 = static_cast<int>(std::ceil(q.y - 0.5f));
        if (y1 <= y0) continue;
        float dx = (q.x - p.x) / (q.y - p.y);
        // Moves x from the upper end to the first row's centre. From (0, 1.2) to (5, 3.7) the step
        // is 2 and x starts at 0.3 * 2 = 0.6, then 2.6 and 4.6.
        edges[count++] = {y0, y1, p.x + (static_cast<float>(y0) + 0.5f - p.y) * dx, dx};
    }
    if (n > 96) {  // long outlines: the exact per-row intersection
        int ya = std::max(static_cast<int>(std::ceil(minY - 0.5f)), m_clip[1]);
        int yb = std::min(static_cast<int>(std::ceil(maxY - 0.5f)), m_clip[3]);
        for (int y = ya; y < yb; ++y) {
            float cy = static_cast<float>(y) + 0.5f, left = 1e30f, right = -1e30f;
            for (size_t i = 0; i < n; ++i) {
                Vec2 p = pts[i], q = pts[(i + 1) % n];
                if ((p.y <= cy) == (q.y <= cy)) continue;
                float x = p.x + (cy - p.y) * (q.x - p.x) / (q.y - p.y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
            if (right >= left)
                span(y, static_cast<int>(std::ceil(left - 0.5f)), static_cast<int>(std::ceil(right - 0.5f)), argb,
                     alpha);
        }
        return;
    }
    int ya = std::max(static_cast<int>(std::ceil(minY - 0.5f)), m_clip[1]);
    int yb = std::min(static_cast<int>(std::ceil(maxY - 0.5f)), m_clip[3]);
    // By first row, so each row looks only at the few edges that cross it (two, for a convex
    // outline) and not at every edge of a rounded rectangle.
    std::sort(edges, edges + count, [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    uint8_t active[96];
    size_t activeCount = 0, next = 0;
    for (int y = ya; y < yb; ++y) {
        // When the clip cuts off the top of the shape, the first pass takes in all the edges that
        // began above it.
        for (; next < count && edges[next].y0 <= y; ++next) active[activeCount++] = static_cast<uint8_t>(next);
        float left = 1e30f, right = -1e30f;
        for (size_t i = 0; i < activeCount;) {
            const Edge& e = edges[active[i]];
            if (y >= e.y1) {
                // The last active edge fills the gap, and i stays where it is so that this edge is
                // tested as well.
                active[i] = active[--activeCount];
                continue;
            }
            // Worked out from the edge's own first row, so rows skipped by the clip need no
            // stepping through.
            float x = e.x + static_cast<float>(y - e.y0) * e.dx;
            left = std::min(left, x);
            right = std::max(right, x);
            ++i;
        }
        if (right >= left)
            span(y, static_cast<int>(std::ceil(left - 0.5f)), static_cast<int>(std::ceil(right - 0.5f)), argb, alpha);
    }
}

// Covers the whole target whatever the clip is, with alpha forced to opaque. Without the flush,
// shapes queued earlier would land on top of the new background.
void Painter::clear(Color c) {
    flush();
    if (m_direct) {
        beginDirect();
        fillDirect(0, 0, m_direct->w, m_direct->h, packArgb(c));
        return;
    }
    SDL_SetRenderDrawColor(m_renderer, toByte(c.r), toByte(c.g), toByte(c.b), 255);
    SDL_RenderClear(m_renderer);
}

// The clip is held twice: in m_clip for spans and in the SDL renderer for what it draws itself.
// Queued work is flushed first because SDL applies the clip in force when the draw call is made.
// Null lifts the clip.
void Painter::setClip(const RectF* r) {
    flush();
    if (scanlines()) {
        int w = 0, h = 0;
        if (m_direct) {
            w = m_direct->w;
            h = m_direct->h;
        } else {
            SDL_GetRendererOutputSize(m_renderer, &w, &h);
        }
        if (r) {
            // Clamping to the target matters beyond looks, as direct fills use these values as
            // memory bounds.
            m_clip[0] = std::clamp(static_cast<int>(std::lround(r->x)), 0, w);
            m_clip[1] = std::clamp(static_cast<int>(std::lround(r->y)), 0, h);
            m_clip[2] = std::clamp(static_cast<int>(std::lround(r->x + r->w)), 0, w);
            m_clip[3] = std::clamp(static_cast<int>(std::lround(r->y + r->h)), 0, h);
        } else {
            m_clip[0] = m_clip[1] = 0;
            m_clip[2] = w;
            m_clip[3] = h;
        }
    }
    if (!r) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        return;
    }
    SDL_Rect rect{static_cast<int>(std::lround(r->x)), static_cast<int>(std::lround(r->y)),
                  static_cast<int>(std::lround(r->w)), static_cast<int>(std::lround(r->h))};
    SDL_RenderSetClipRect(m_renderer, &rect);
}

void Painter::fillRect(RectF r, Color c) {
    if (c.a <= 0 || r.w <= 0 || r.h <= 0) return;
    if (m_direct) {
        beginDirect();
        // The same pixel-centre rule as for outlines, so rectangles meeting at x = 2.5 share no
        // column: the left one ends with pixel 1 and the right one starts at pixel 2.
        int x0 = static_cast<int>(std::ceil(r.x - 0.5f)), x1 = static_cast<int>(std::ceil(r.x + r.w - 0.5f));
        int y0 = std::max(static_cast<int>(std::ceil(r.y - 0.5f)), m_clip[1]);
        int y1 = std::min(static_cast<int>(std::ceil(r.y + r.h - 0.5f)), m_clip[3]);
        if (c.a >= 1) {
            int cx0 = std::max(x0, m_clip[0]), cx1 = std::min(x1, m_clip[2]);
            if (cx1 > cx0 && y1 > y0) fillDirect(cx0, y0, cx1, y1, packArgb(c));
            return;
        }
        // Clipped once for all rows: a shadow's bands are a few pixels wide and hundreds high.
        x0 = std::max(x0, m_clip[0]);
        x1 = std::min(x1, m_clip[2]);
        if (x1 <= x0) return;
        const uint32_t argb = packArgb(c), alpha = toByte(c.a);
        if (alpha >= 255) {
            if (y1 > y0) fillDirect(x0, y0, x1, y1, argb);
            return;
        }
        auto* base = static_cast<uint8_t*>(m_direct->pixels);
        for (int y = y0; y < y1; ++y)
            blendRow(reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * m_direct->pitch), x0, x1, argb, alpha);
        return;
    }
    // Here the rectangle is drawn at once instead of being queued, so whatever was queued before
    // it has to go first.
    flush();
    SDL_SetRenderDrawBlendMode(m_renderer, c.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(m_renderer, toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    SDL_FRect f{r.x, r.y, r.w, r.h};
    SDL_RenderFillRectF(m_renderer, &f);
}

// The common end of the triangle shapes. Indices are read in threes; an incomplete last group is
// ignored, and a triangle naming a point that does not exist is dropped while the others are still
// drawn.
void Painter::submit(std::span<const Vec2> points, std::span<const int> indices, Color c) {
    if (c.a <= 0 || points.size() < 3) return;
    if (scanlines()) {
        uint32_t argb = packArgb(c), alpha = toByte(c.a);
        beginRows(argb, alpha);
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            // A negative index becomes a huge size_t, so the single upper-bound test below rejects
            // it too.
            size_t a = static_cast<size_t>(indices[i]), b = static_cast<size_t>(indices[i + 1]),
                   d = static_cast<size_t>(indices[i + 2]);
            if (a < points.size() && b < points.size() && d < points.size())
                rasterTriangle(points[a], points[b], points[d], argb, alpha);
        }
        return;
    }
    // Vertices carry their colour, so shapes of any colour share a batch of one blend mode.
    SDL_Color col = sdlColor(c);
    bool blended = c.a < 1;
    // Blend mode is set per draw call, so a change closes the batch: two opaque shapes followed by
    // a translucent one take two calls.
    if (blended != m_batchBlended) {
        flushGeometry();
        m_batchBlended = blended;
    }
    // Indices count from the shape's own first point and are shifted past the vertices already
    // queued: with 4 waiting, 0, 1, 2 become 4, 5, 6.
    int base = static_cast<int>(m_batchVertices.size());
    for (Vec2 p : points) m_batchVertices.push_back(SDL_Vertex{{p.x, p.y}, col, {0, 0}});
    auto valid = [&](int i) { return i >= 0 && static_cast<size_t>(i) < points.size(); };
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        if (valid(indices[i]) && valid(indices[i + 1]) && valid(indices[i + 2]))
            m_batchIndices.insert(m_batchIndices.end(),
                                  {base + indices[i], base + indices[i + 1], base + indices[i + 2]});
}

void Painter::fillConvex(std::span<const Vec2> points, Color c) {
    if (points.size() < 3) return;
    if (scanlines()) {
        if (c.a <= 0) return;
        beginRows(packArgb(c), toByte(c.a));
        rasterConvex(points, packArgb(c), toByte(c.a));
        return;
    }
    m_indices.clear();
    // A fan from point 0, which covers a convex outline exactly: five points give (0,1,2), (0,2,3)
    // and (0,3,4).
    for (size_t i = 1; i + 1 < points.size(); ++i)
        m_indices.insert(m_indices.end(), {0, static_cast<int>(i), static_cast<int>(i + 1)});
    submit(points, m_indices, c);
}

void Painter::fillTriangles(std::span<const Vec2> points, std::span<const uint16_t> indices, Color c) {
    // Widens 16-bit indices, as triangulate() returns them, to the int that submit() takes, in a
    // buffer reused between calls.
    m_indices.assign(indices.begin(), indices.end());
    submit(points, m_indices, c);
}

void Painter::fillEllipse(Vec2 center, Vec2 radii, Color c) {
    ellipseOutline(radii, curveSegments(std::max(radii.x, radii.y)), m_scratch);
    // m_scratch is handed on as a span, so nothing further down the fill may change it; fillConvex
    // builds its fan in m_indices.
    for (auto& p : m_scratch) p += center;
    fillConvex(m_scratch, c);
}

void Painter::fillRoundedRect(RectF r, float radius, Color c) {
    if (radius <= 0.5f) return fillRect(r, c);
    // A quarter of a full circle's segments for each corner, at least 2: radius 16 gives 16 / 4 =
    // 4, hence 20 points.
    roundedRectOutline({r.w * 0.5f, r.h * 0.5f}, radius, std::max(2, curveSegments(radius) / 4), m_scratch);
    Vec2 mid = r.center();
    for (auto& p : m_scratch) p += mid;
    fillConvex(m_scratch, c);
}

void Painter::strokeTapered(std::span<const Vec2> pts, float startWidth, float endWidth, Color c) {
    if (pts.size() < 2) return;
    // Two vertices per joint, offset along the averaged normal.
    m_scratch.clear();
    size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        // The end joints follow their only segment, inner ones the line between both neighbours:
        // for (0,0), (10,0), (10,10) the middle joint points along the diagonal, so the strip
        // turns without a break.
        Vec2 dir = i == 0 ? pts[1] - pts[0] : (i == n - 1 ? pts[n - 1] - pts[n - 2] : pts[i + 1] - pts[i - 1]);
        dir = dir.normalized();
        Vec2 normal{-dir.y, dir.x};
        // Width runs with the joint's number, not with the distance along the line: three joints
        // from width 6 to 2 get 6, 4 and 2 even when unevenly spaced.
        float t = static_cast<float>(i) / static_cast<float>(n - 1);
        float half = lerp(startWidth, endWidth, t) * 0.5f;
        m_scratch.push_back(pts[i] + normal * half);
        m_scratch.push_back(pts[i] - normal * half);
    }
    m_indices.clear();
    for (size_t i = 0; i + 1 < n; ++i) {
        // Joint i owns vertices 2i and 2i + 1, so the first segment becomes the triangles (0,1,2)
        // and (1,3,2).
        int a = static_cast<int>(2 * i), b = a + 1, cc = a + 2, d = a + 3;
        m_indices.insert(m_indices.end(), {a, b, cc, b, d, cc});
    }
    submit(m_scratch, m_indices, c);
}

void Painter::drawTexture(SDL_Texture* texture, RectF dst, Color tint) {
    if (!texture || tint.a <= 0) return;
    flush();
    // SDL keeps the tint on the texture itself, so it is set for every draw or the previous draw's
    // colour would remain.
    SDL_SetTextureColorMod(texture, toByte(tint.r), toByte(tint.g), toByte(tint.b));
    SDL_SetTextureAlphaMod(texture, toByte(tint.a));
    SDL_FRect f{dst.x, dst.y, dst.w, dst.h};
    SDL_RenderCopyF(m_renderer, texture, nullptr, &f);
    // In direct mode this makes the next shape flush the renderer first, so that the texture lands
    // beneath it.
    m_rendererDirty = true;
}

}  // namespace engine
