/*
 * Holds the collider settings, turns them into shape pieces in the object's local space, and
 * splits polygons into convex pieces of at most 8 vertices. Enabling a collider hands it to the
 * physics world; after that, shape settings only report a change through shapeChanged, while
 * friction and bounciness are written straight to the existing fixtures. Queries flush the world's
 * pending rebuilds before reading fixtures. For polygons, convexPieces cleans the outline and
 * makes it counter-clockwise, returns it whole if it is convex and small enough, and otherwise
 * cuts it into triangles and joins them again.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/physics/box2d_glue.h"
#include "engine/physics/one_way_platform.h"
#include "engine/physics/physics_world.h"

namespace engine {

Collider::~Collider() {
    // A collider destroyed while still registered has to leave the world, or the world would keep
    // a dangling pointer to it.
    if (m_world) m_world->removeCollider(*this);
}

void Collider::onEnable() { runtime().systemOrAdd<PhysicsWorld>().addCollider(*this); }

void Collider::onDisable() {
    if (m_world) m_world->removeCollider(*this);
}

void Collider::shapeChanged() {
    // Outside the world the new setting is just stored; shapes() reads the current values whenever
    // it is called.
    if (m_world) m_world->colliderChanged(*this);
}

void Collider::setTrigger(bool on) {
    if (m_trigger == on) return;
    m_trigger = on;
    shapeChanged();
}

void Collider::setOffset(Vec2 offset) {
    m_offset = offset;
    shapeChanged();
}

void Collider::setFriction(float f) {
    m_friction = f;
    // Each fixture holds its own copy of the value, so it is written through here and no rebuild
    // is needed.
    for (b2Fixture* fx : m_fixtures) fx->SetFriction(f);
}

void Collider::setBounciness(float restitution) {
    m_bounciness = restitution;
    for (b2Fixture* fx : m_fixtures) fx->SetRestitution(restitution);
}

void Collider::setDensity(float d) {
    m_density = d;
    shapeChanged();
}

RigidBody* Collider::attachedBody() const {
    // While the collider is dirty its body may be out of date, so this getter can trigger the
    // world's rebuild.
    if (m_world && m_dirty) m_world->flush();
    return m_attachedBody;
}

int Collider::layer() const { return object().layer(); }

OneWayPlatform* Collider::platform() const { return object().getComponent<OneWayPlatform>(); }

bool Collider::overlapPoint(Vec2 p) const {
    if (!m_world) return false;
    // Must come before the loop: a flush can replace the fixtures, so m_fixtures may only be
    // walked afterwards.
    m_world->flush();
    for (b2Fixture* f : m_fixtures)
        if (f->TestPoint(toB2(p))) return true;
    return false;
}

std::pair<Vec2, Vec2> Collider::bounds() const {
    if (!m_world) return {};
    m_world->flush();
    // The first box replaces the zero one instead of joining it; otherwise a collider spanning x
    // 10 to 12 would report 0 to 12.
    bool any = false;
    b2AABB box;
    box.lowerBound.SetZero();
    box.upperBound.SetZero();
    for (b2Fixture* f : m_fixtures) {
        const b2Shape* s = f->GetShape();
        // A chain shape has one child per edge, and each has its own box; polygons and circles
        // have a single child.
        for (int i = 0; i < s->GetChildCount(); ++i) {
            b2AABB a;
            s->ComputeAABB(&a, f->GetBody()->GetTransform(), i);
            if (!any) box = a;
            else box.Combine(a);
            any = true;
        }
    }
    if (!any) return {};
    return {fromB2(box.lowerBound), fromB2(box.upperBound)};
}

// ---- shapes ----------------------------------------------------------------------------

void BoxCollider::setSize(Vec2 size) {
    // One negative side would make the corners in shapes() run clockwise, so (-2, 1) is stored as
    // (2, 1).
    m_size = {std::fabs(size.x), std::fabs(size.y)};
    shapeChanged();
}

void BoxCollider::shapes(std::vector<ColliderShape>& out) const {
    Vec2 h = m_size * 0.5f, o = offset();
    ColliderShape s;
    s.kind = ColliderShape::Kind::Polygon;
    // Counter-clockwise from the lower left. Size (2, 1) at offset (3, 0) gives (2, -0.5), (4,
    // -0.5), (4, 0.5), (2, 0.5).
    s.points = {{o.x - h.x, o.y - h.y}, {o.x + h.x, o.y - h.y}, {o.x + h.x, o.y + h.y}, {o.x - h.x, o.y + h.y}};
    out.push_back(std::move(s));
}

void CircleCollider::setRadius(float r) {
    m_radius = std::fabs(r);
    shapeChanged();
}

void CircleCollider::shapes(std::vector<ColliderShape>& out) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Circle;
    s.center = offset();
    s.radius = m_radius;
    out.push_back(std::move(s));
}

void PolygonCollider::setPoints(std::vector<Vec2> points) {
    m_points = std::move(points);
    shapeChanged();
}

void PolygonCollider::shapes(std::vector<ColliderShape>& out) const {
    std::vector<Vec2> moved = m_points;
    for (Vec2& p : moved) p += offset();
    // A degenerate outline yields no pieces, and then nothing is added to out.
    for (auto& piece : convexPieces(moved)) {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Polygon;
        s.points = std::move(piece);
        out.push_back(std::move(s));
    }
}

void EdgeCollider::setPoints(std::vector<Vec2> points) {
    m_points = std::move(points);
    shapeChanged();
}

void EdgeCollider::setLoop(bool on) {
    m_loop = on;
    shapeChanged();
}

void EdgeCollider::shapes(std::vector<ColliderShape>& out) const {
    ColliderShape s;
    s.kind = m_loop ? ColliderShape::Kind::Loop : ColliderShape::Kind::Chain;
    s.points = m_points;
    for (Vec2& p : s.points) p += offset();
    out.push_back(std::move(s));
}

// ---- convex decomposition --------------------------------------------------------------

namespace {
// Twice the signed area of triangle o, a, b: positive when b lies left of the line from o to a.
// (0, 0), (1, 0), (0, 1) gives 1.
float cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Shoelace sum, positive for counter-clockwise points; the modulo closes the outline from last
// point to first.
float signedArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2& u = p[i];
        const Vec2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

bool isConvex(const std::vector<Vec2>& p) {  // counter-clockwise input
    // The small negative tolerance lets straight runs and rounding noise pass as convex.
    for (size_t i = 0; i < p.size(); ++i)
        if (cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]) < -1e-7f) return false;
    return true;
}

// Inside or on the border: a vertex on an ear's edge (collinear runs) blocks the ear.
bool insideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    if (p == a || p == b || p == c) return false;
    return cross(a, b, p) >= -1e-7f && cross(b, c, p) >= -1e-7f && cross(c, a, p) >= -1e-7f;
}

// Ear clipping into counter-clockwise triangles.
std::vector<std::vector<Vec2>> triangulate(std::vector<Vec2> p) {
    std::vector<std::vector<Vec2>> tris;
    // Each pass clips one vertex or returns, so n points need n - 3 passes. The guard is a
    // generous upper bound: 33 for 5 points, where 2 passes do.
    size_t guard = p.size() * p.size() + 8;
    while (p.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (size_t i = 0; i < p.size(); ++i) {
            Vec2 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
            if (cross(a, b, c) <= 1e-7f) continue;  // reflex or flat
            bool ear = true;
            for (size_t k = 0; k < p.size() && ear; ++k) {
                if (k == i || k == (i + 1) % p.size() || k == (i + p.size() - 1) % p.size()) continue;
                if (insideTriangle(p[k], a, b, c)) ear = false;
            }
            if (!ear) continue;
            tris.push_back({a, b, c});
            // Removing b makes a to c an edge of what remains. Indices and neighbours have
            // shifted, so the search restarts from the first vertex.
            p.erase(p.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        // Triangles already cut are dropped too, so the caller gets nothing rather than part of
        // the shape.
        if (!clipped) return {};  // self-intersecting
    }
    if (p.size() == 3 && cross(p[0], p[1], p[2]) > 1e-7f) tris.push_back(p);
    return tris;
}

// Greedily joins neighbouring triangles while the union stays convex and small enough.
std::vector<std::vector<Vec2>> mergeConvex(std::vector<std::vector<Vec2>> pieces) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i)
            for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
                auto& a = pieces[i];
                auto& b = pieces[j];
                // The two ends of the shared edge are counted once in the union: two triangles
                // make 3 + 3 - 2 = 4 vertices.
                if (a.size() + b.size() - 2 > 8) continue;
                // A shared edge: a[x]->a[x+1] equals b[y+1]->b[y].
                for (size_t x = 0; x < a.size() && !merged; ++x)
                    for (size_t y = 0; y < b.size() && !merged; ++y) {
                        // Both pieces are counter-clockwise, so a shared edge runs in opposite
                        // directions. Exact comparison works because the pieces hold copies of the
                        // same vertices.
                        if (!(a[x] == b[(y + 1) % b.size()] && a[(x + 1) % a.size()] == b[y])) continue;
                        std::vector<Vec2> u;
                        // Splices b's other vertices into the shared edge: a = P, Q, R and b = Q,
                        // P, S with x = y = 0 give P, S, Q, R.
                        for (size_t k = 0; k <= x; ++k) u.push_back(a[k]);
                        for (size_t k = 2; k < b.size(); ++k) u.push_back(b[(y + k) % b.size()]);
                        for (size_t k = x + 1; k < a.size(); ++k) u.push_back(a[k]);
                        if (!isConvex(u)) continue;
                        a = std::move(u);
                        // j is greater than i, so piece i stays in place. The references and
                        // indices are stale after this; setting merged ends all four loops and
                        // starts a new scan.
                        pieces.erase(pieces.begin() + static_cast<long>(j));
                        merged = true;
                    }
            }
    }
    return pieces;
}
}  // namespace

std::vector<std::vector<Vec2>> convexPieces(const std::vector<Vec2>& polygon) {
    // Drop repeated points (closing point included); Box2D welds closer ones anyway.
    std::vector<Vec2> p;
    // Compared with the last point kept, not the last one read. The limit is a squared length, so
    // points within 0.001 of each other count as one.
    for (Vec2 v : polygon)
        if (p.empty() || (v - p.back()).lengthSquared() > 1e-6f) p.push_back(v);
    while (p.size() > 1 && (p.front() - p.back()).lengthSquared() <= 1e-6f) p.pop_back();
    if (p.size() < 3) return {};
    float area = signedArea(p);
    if (std::fabs(area) < 1e-6f) return {};
    // isConvex and triangulate both assume counter-clockwise order, so the winding is settled
    // before either runs.
    if (area < 0) std::reverse(p.begin(), p.end());
    // A convex outline of more than 8 points still goes through the split, because a piece may not
    // exceed 8.
    if (p.size() <= 8 && isConvex(p)) return {p};
    return mergeConvex(triangulate(p));
}

}  // namespace engine
