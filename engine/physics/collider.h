#pragma once
// Colliders: the shapes of a body. A collider belongs to the nearest enabled RigidBody on
// its object or a parent; without one it is a fixed part of the world (terrain, areas).
// Its physics layer is its object's layer; the collision matrix in assets/project.json
// says which layers touch.
//
// A trigger collider is an area: it blocks nothing and reports onAreaEnter/Stay/Exit; a
// solid one reports onContactBegin/Stay/End. Both go, after the physics step, to the
// enabled components of the collider's object and of its body's object. Switching a
// collider off (setEnabled(false)) takes it out of the world; the colliders it touched
// get their exit/end call after the next step.
//
// Shape settings are in the object's local space (metres before the object's scale).

#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

class b2Body;
class b2Fixture;

namespace engine {

class PhysicsWorld;
class RigidBody;
class OneWayPlatform;

// A convex piece, a circle or a chain of edges, in the collider object's local space.
struct ColliderShape {
    enum class Kind { Polygon, Circle, Chain, Loop } kind = Kind::Polygon;
    std::vector<Vec2> points;  // polygon (convex, at most 8) or chain vertices
    Vec2 center{};             // circle
    float radius = 0;          // circle
};

class Collider : public Component {
public:
    // Its scene-file fields, with their ranges and names (physics_components.cpp).
    static void fields(Fields<Collider>& f);
    Collider() { m_physicsPart = PhysicsPart::Collider; }
    ~Collider() override;

    bool isTrigger() const { return m_trigger; }
    void setTrigger(bool on);
    Vec2 offset() const { return m_offset; }
    void setOffset(Vec2 offset);
    float friction() const { return m_friction; }
    void setFriction(float f);
    float bounciness() const { return m_bounciness; }
    void setBounciness(float restitution);
    // Relative weight of this collider in its body's centre of mass (the mass is the body's).
    float density() const { return m_density; }
    void setDensity(float d);

    // The body it moves with; nullptr when it is a fixed part of the world.
    RigidBody* attachedBody() const;
    bool inWorld() const { return m_world != nullptr; }
    int layer() const;
    // The one-way platform on this collider's object, if any (enabled or not).
    OneWayPlatform* platform() const;

    // World-space tests against the shape as it stands in the world (false when not in it).
    bool overlapPoint(Vec2 worldPoint) const;
    // Axis-aligned bounds in world metres: {min, max}; both zero when not in the world.
    std::pair<Vec2, Vec2> bounds() const;

    void onEnable() override;
    void onDisable() override;

protected:
    // The collider's pieces, in local space including the offset.
    virtual void shapes(std::vector<ColliderShape>& out) const = 0;
    // Call after a shape setting changed: the fixtures are made again before the next step.
    void shapeChanged();

private:
    friend class PhysicsWorld;
    friend class RigidBody;

    bool m_trigger = false;
    Vec2 m_offset{};
    float m_friction = 0.4f;
    float m_bounciness = 0.0f;
    float m_density = 1.0f;

    PhysicsWorld* m_world = nullptr;
    uint32_t m_id = 0;  // unique per world, in order of entering; queries sort by it
    int m_index = -1;   // in the world's collider list
    RigidBody* m_attachedBody = nullptr;
    size_t m_attachedSlot = 0;    // in the attached body's list of colliders
    size_t m_dirtySlot = 0;       // in the world's list of colliders to rebuild
    b2Body* m_ownBody = nullptr;  // static body of a bodiless collider
    std::vector<b2Fixture*> m_fixtures;
    bool m_dirty = true;           // fixtures must be (re)made
    bool m_saidShapeless = false;  // the warning that no shape could be built was given
    int m_builtLayer = 0;
    Vec3 m_builtLocalPosition{}, m_builtLocalScale{1, 1, 1};  // of a child collider, vs its body
    float m_builtLocalRotation = 0;
    Vec2 m_writtenPosition{};  // own static body: pose read from the transform
    float m_writtenRotation = 0;
    Vec3 m_builtScale{1, 1, 1};  // own static body: object scale built for
};

// A box of `size` centred at the offset.
class BoxCollider : public Collider {
public:
    // Its scene-file fields, with their ranges and names (physics_components.cpp).
    static void fields(Fields<BoxCollider>& f);
    Vec2 size() const { return m_size; }
    void setSize(Vec2 size);

protected:
    void shapes(std::vector<ColliderShape>& out) const override;

private:
    Vec2 m_size{1, 1};
};

// A circle; the object's larger scale axis scales the radius.
class CircleCollider : public Collider {
public:
    // Its scene-file fields, with their ranges and names (physics_components.cpp).
    static void fields(Fields<CircleCollider>& f);
    float radius() const { return m_radius; }
    void setRadius(float r);

protected:
    void shapes(std::vector<ColliderShape>& out) const override;

private:
    float m_radius = 0.5f;
};

// A closed polygon, convex or not (split into convex pieces), points in order.
class PolygonCollider : public Collider {
public:
    // Its scene-file fields, with their ranges and names (physics_components.cpp).
    static void fields(Fields<PolygonCollider>& f);
    const std::vector<Vec2>& points() const { return m_points; }
    void setPoints(std::vector<Vec2> points);

protected:
    void shapes(std::vector<ColliderShape>& out) const override;

private:
    std::vector<Vec2> m_points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// A line of edges through the points (terrain); `loop` closes it. Edges are one-sided for
// nothing: bodies collide from either side, so a closed loop holds what is inside it in as
// firmly as it keeps what is outside out. Never a dynamic body's only shape.
class EdgeCollider : public Collider {
public:
    // Its scene-file fields, with their ranges and names (physics_components.cpp).
    static void fields(Fields<EdgeCollider>& f);
    const std::vector<Vec2>& points() const { return m_points; }
    void setPoints(std::vector<Vec2> points);
    bool loop() const { return m_loop; }
    void setLoop(bool on);

protected:
    void shapes(std::vector<ColliderShape>& out) const override;

private:
    std::vector<Vec2> m_points{{-1, 0}, {1, 0}};
    bool m_loop = false;
};

// Splits a simple polygon (either winding) into convex pieces of at most 8 vertices.
// Empty when it is degenerate or self-intersecting beyond repair.
std::vector<std::vector<Vec2>> convexPieces(const std::vector<Vec2>& polygon);

}  // namespace engine
