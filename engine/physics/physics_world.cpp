#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include <box2d/box2d.h>
#include <nlohmann/json.hpp>

#include "engine/content/field.h"
#include "engine/core/game_clock.h"
#include "engine/core/json_io.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box2d_glue.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/one_way_platform.h"
#include "engine/physics/rigid_body.h"

namespace engine {

// Box2D calls this inside its step: it only decides one-way passage and remembers it.
struct PhysicsWorld::Listener : b2ContactListener {
    // Contacts that began as a pass through a one-way platform; they pass until they end.
    std::unordered_set<b2Contact*> passing;

    void EndContact(b2Contact* contact) override { passing.erase(contact); }

    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override {
        if (passing.count(contact)) {
            contact->SetEnabled(false);
            return;
        }
        if (oldManifold->pointCount > 0) return;  // decided when it began: solid
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        auto passes = [&](b2Fixture* platformFixture, b2Fixture* otherFixture, b2Vec2 towardsOther) {
            Collider* c = colliderOf(platformFixture);
            OneWayPlatform* p = c->platform();
            if (!p || !p->isActiveAndEnabled()) return false;
            float angle = platformFixture->GetBody()->GetAngle();
            b2Vec2 up(-std::sin(angle), std::cos(angle));
            float limit = std::cos(std::clamp(p->surfaceArc, 0.0f, 360.0f) * 0.5f * kDegToRad);
            if (b2Dot(towardsOther, up) <= limit + 0.01f) return true;
            // Rising into it (a jump catching the edge from below) passes too.
            b2Vec2 rel = otherFixture->GetBody()->GetLinearVelocity() - platformFixture->GetBody()->GetLinearVelocity();
            return b2Dot(rel, up) > 0.5f;
        };
        if (passes(fa, fb, wm.normal) || passes(fb, fa, -wm.normal)) {
            passing.insert(contact);
            contact->SetEnabled(false);
        }
    }
};

// Layers through our 32-bit matrix (Box2D's own filter bits stop at 16).
struct PhysicsWorld::Filter : b2ContactFilter {
    const PhysicsWorld* world = nullptr;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return world->layersCollide(colliderOf(a)->m_builtLayer, colliderOf(b)->m_builtLayer);
    }
};

// A touching pair of colliders in one step, keyed by their ids (smaller first).
struct PhysicsWorld::Pair {
    uint64_t key = 0;
    Ref<Collider> a, b;
    bool trigger = false;
    Vec2 normal{};  // from a towards b
    Vec2 point{};
    int pointCount = 0;
};

namespace {
uint64_t pairKey(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }

bool near(Vec2 a, Vec2 b) { return (a - b).lengthSquared() <= 1e-12f; }
bool near(Vec3 a, Vec3 b) { return (a - b).length() <= 1e-6f; }
}  // namespace

void PhysicsWorldDef::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    if (collide) {
        collisionMatrix[a] |= 1u << b;
        collisionMatrix[b] |= 1u << a;
    } else {
        collisionMatrix[a] &= ~(1u << b);
        collisionMatrix[b] &= ~(1u << a);
    }
}

namespace {
constexpr Range kGravityRange{-1000, 1000};  // m/s^2: a hundred times the Earth's either way
}  // namespace

PhysicsWorldDef PhysicsWorldDef::fromProject(const ProjectSettings& project) {
    PhysicsWorldDef def;
    const nlohmann::json* section = project.section("physics");
    if (!section || !section->is_object()) return def;
    const auto& ph = *section;
    if (auto g = ph.find("gravity"); g != ph.end()) {
        // Through the validated reader: a gravity of 1e39 is infinite as a float, and Box2D
        // turns every body it touches into NaN.
        if (Result<Vec2> gravity = read::vec2(*g, kGravityRange)) def.gravity = *gravity;
        else log::warning("project physics: gravity must be [x, y] in m/s^2: " + gravity.error());
    }
    if (auto q = ph.find("queriesHitTriggers"); q != ph.end() && q->is_boolean())
        def.queriesHitTriggers = q->get<bool>();
    if (auto ig = ph.find("ignoreCollisions"); ig != ph.end()) {
        if (!ig->is_array()) log::warning("project physics: ignoreCollisions must be a list of [layer, layer]");
        for (const auto& pair : ig->is_array() ? *ig : nlohmann::json::array()) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                log::warning("project physics: ignoreCollisions entry is not [layer, layer]: " + jsonExcerpt(pair));
                continue;
            }
            int a = project.layerIndex(pair[0].get<std::string>());
            int b = project.layerIndex(pair[1].get<std::string>());
            if (a < 0 || b < 0) {
                log::warning("project physics: unknown layer in ignoreCollisions " + jsonExcerpt(pair));
                continue;
            }
            def.setLayersCollide(a, b, false);
        }
    }
    return def;
}

PhysicsWorld::PhysicsWorld(Runtime& runtime) : PhysicsWorld(runtime, PhysicsWorldDef::fromProject(runtime.project())) {}

PhysicsWorld::PhysicsWorld(Runtime& runtime, const PhysicsWorldDef& def)
    : m_runtime(runtime),
      m_listener(std::make_unique<Listener>()),
      m_filter(std::make_unique<Filter>()),
      m_matrix(def.collisionMatrix),
      m_queriesHitTriggers(def.queriesHitTriggers) {
    m_world = std::make_unique<b2World>(toB2(def.gravity));
    m_world->SetContactListener(m_listener.get());
    m_filter->world = this;
    m_world->SetContactFilter(m_filter.get());
    m_world->SetAllowSleeping(true);
}

PhysicsWorld::~PhysicsWorld() {
    // Objects normally leave before the systems go; anything left just forgets its world.
    for (RigidBody* b : m_bodies) {
        b->m_body = nullptr;
        b->m_world = nullptr;
    }
    for (Collider* c : m_colliders) {
        c->m_fixtures.clear();
        c->m_ownBody = nullptr;
        c->m_world = nullptr;
        c->m_attachedBody = nullptr;
    }
    for (RigidBody* b : m_bodies) b->m_attached.clear();
    m_world->SetContactListener(nullptr);
    m_world->SetContactFilter(nullptr);
}

Vec2 PhysicsWorld::gravity() const { return fromB2(m_world->GetGravity()); }
void PhysicsWorld::setGravity(Vec2 g) { m_world->SetGravity(toB2(g)); }

bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (m_matrix[a] >> b) & 1u;
}

void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    if (collide) {
        m_matrix[a] |= 1u << b;
        m_matrix[b] |= 1u << a;
    } else {
        m_matrix[a] &= ~(1u << b);
        m_matrix[b] &= ~(1u << a);
    }
    if (!m_world) return;  // still reading the project
    for (Collider* c : m_colliders)
        for (b2Fixture* f : c->m_fixtures) f->Refilter();  // contacts are re-filtered next step
    // Pairs that may touch now are only tested for bodies that are awake.
    for (RigidBody* b : m_bodies) b->m_body->SetAwake(true);
}

LayerMask PhysicsWorld::collisionMask(int layer) const {
    return layer >= 0 && layer < 32 ? LayerMask{m_matrix[layer]} : LayerMask::nothing();
}

size_t PhysicsWorld::bodyCount() const { return m_bodies.size(); }

// ---- bodies and colliders entering and leaving ----------------------------------------

void PhysicsWorld::addBody(RigidBody& body) {
    if (body.m_body) return;
    SceneObject& o = body.object();
    Vec3 p = o.position();
    b2BodyDef def;
    def.type = toBox2d(body.m_type);
    def.position.Set(p.x, p.y);
    def.angle = o.rotation() * kDegToRad;
    def.gravityScale = body.m_gravityScale;
    def.fixedRotation = body.m_fixedRotation;
    def.bullet = body.m_bullet;
    def.linearDamping = body.m_linearDamping;
    def.angularDamping = body.m_angularDamping;
    def.enabled = body.m_simulated;
    body.m_body = m_world->CreateBody(&def);
    body.m_world = this;
    body.m_writtenPosition = {p.x, p.y};
    body.m_writtenRotation = o.rotation();
    body.m_builtScale = o.lossyScale();
    body.m_hasMove = false;
    body.m_restoreVelocity = false;
    body.m_index = static_cast<int>(m_bodies.size());
    m_bodies.push_back(&body);
    o.watchTransform(true, MoveWatcher::Physics);
    (void)o.position();  // read, so that its next move is reported
    body.applyMassData();
    reattachUnder(o);
}

void PhysicsWorld::removeBody(RigidBody& body) {
    if (!body.m_body) return;
    // Only its own colliders: leaving costs nothing for the rest of the world.
    while (!body.m_attached.empty()) {
        Collider* c = body.m_attached.back();
        c->m_fixtures.clear();  // they go with the Box2D body
        attach(*c, nullptr);
        colliderChanged(*c);
    }
    m_world->DestroyBody(body.m_body);
    body.m_body = nullptr;
    body.object().watchTransform(false, MoveWatcher::Physics);
    if (body.m_steppedSlot >= 0) {
        m_stepped[static_cast<size_t>(body.m_steppedSlot)] = nullptr;
        body.m_steppedSlot = -1;
    }
    int i = body.m_index;
    if (i >= 0 && i < static_cast<int>(m_bodies.size()) && m_bodies[i] == &body) {
        m_bodies[i] = m_bodies.back();
        m_bodies[i]->m_index = i;
        m_bodies.pop_back();
    }
    body.m_index = -1;
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.m_world) return;
    c.m_world = this;
    c.m_id = m_nextColliderId++;
    c.m_index = static_cast<int>(m_colliders.size());
    m_colliders.push_back(&c);
    c.object().watchTransform(true, MoveWatcher::Physics);
    (void)c.object().position();  // read, so that its next move is reported
    c.m_dirty = false;
    colliderChanged(c);
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (c.m_world != this) return;
    destroyFixtures(c);
    if (c.m_ownBody) {
        m_world->DestroyBody(c.m_ownBody);
        c.m_ownBody = nullptr;
    }
    if (c.m_dirty && c.m_dirtySlot < m_dirty.size() && m_dirty[c.m_dirtySlot] == &c) m_dirty[c.m_dirtySlot] = nullptr;
    c.m_dirty = false;
    int i = c.m_index;
    if (i >= 0 && i < static_cast<int>(m_colliders.size()) && m_colliders[i] == &c) {
        m_colliders[i] = m_colliders.back();
        m_colliders[i]->m_index = i;
        m_colliders.pop_back();
    }
    c.m_index = -1;
    c.object().watchTransform(false, MoveWatcher::Physics);
    attach(c, nullptr);
    c.m_world = nullptr;
}

void PhysicsWorld::attach(Collider& c, RigidBody* body) {
    if (c.m_attachedBody == body) return;
    if (RigidBody* old = c.m_attachedBody) {
        // Swap with the last: a body's colliders are a set, in no particular order.
        auto& list = old->m_attached;
        Collider* last = list.back();
        list[c.m_attachedSlot] = last;
        last->m_attachedSlot = c.m_attachedSlot;
        list.pop_back();
    }
    c.m_attachedBody = body;
    if (body) {
        c.m_attachedSlot = body->m_attached.size();
        body->m_attached.push_back(&c);
    }
}

void PhysicsWorld::colliderChanged(Collider& c) {
    if (c.m_world != this || c.m_dirty) return;
    c.m_dirty = true;
    c.m_dirtySlot = m_dirty.size();
    m_dirty.push_back(&c);
}

void PhysicsWorld::bodyChanged(RigidBody& body) {
    for (Collider* c : body.m_attached) colliderChanged(*c);
}

void PhysicsWorld::reattachUnder(SceneObject& root) {
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        for (auto& comp : o->components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->m_world == this) colliderChanged(*c);
        for (auto& ch : o->children()) stack.push_back(ch.get());
    }
}

void PhysicsWorld::destroyFixtures(Collider& c) {
    b2Body* owner = c.m_attachedBody ? c.m_attachedBody->m_body : c.m_ownBody;
    if (owner)
        for (b2Fixture* f : c.m_fixtures) owner->DestroyFixture(f);
    c.m_fixtures.clear();
}

// Box2D tests a pair only while one of its bodies is awake, so a body at rest would never
// hear of an area (or a solid) that appears, moves, grows or changes layer around it, nor
// of one that moves away. Wake the bodies such a change of `c` concerns: its own, or, for
// a bodiless collider, those it touches or may now touch.
void PhysicsWorld::wakeAround(Collider& c) {
    if (c.m_attachedBody) {
        if (b2Body* b = c.m_attachedBody->m_body) b->SetAwake(true);
        return;
    }
    if (!c.m_ownBody) return;
    for (b2ContactEdge* e = c.m_ownBody->GetContactList(); e; e = e->next) e->other->SetAwake(true);
    struct Query : b2QueryCallback {
        b2Body* self = nullptr;
        bool ReportFixture(b2Fixture* f) override {
            if (f->GetBody() != self) f->GetBody()->SetAwake(true);  // static bodies ignore it
            return true;
        }
    } q;
    q.self = c.m_ownBody;
    for (b2Fixture* f : c.m_fixtures)
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, c.m_ownBody->GetTransform(), i);
            m_world->QueryAABB(&q, box);
        }
}

namespace {

// Puts a collider's local points into the frame of the Box2D body it is built on: local ->
// world (the object's whole transform, scale included) -> the body's position and rotation.
struct BodyFrame {
    const SceneObject& object;
    b2Transform frame;
    b2Vec2 operator()(Vec2 local) const { return b2MulT(frame, toB2(object.transformPoint(local))); }
};

// Makes the fixtures of one collider on its body, sharing the collider's material.
struct FixtureMaker {
    b2Body& target;
    b2FixtureDef def;
    std::vector<b2Fixture*>& out;
    void add(const b2Shape& shape) {
        def.shape = &shape;
        out.push_back(target.CreateFixture(&def));
    }
};

void addCircle(FixtureMaker& make, const BodyFrame& toBody, const ColliderShape& s, Vec3 scale) {
    b2CircleShape circle;
    circle.m_p = toBody(s.center);
    circle.m_radius = s.radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    if (circle.m_radius <= b2_linearSlop) return;
    make.add(circle);
}

void addPolygon(FixtureMaker& make, const BodyFrame& toBody, const ColliderShape& s) {
    if (s.points.size() < 3 || s.points.size() > b2_maxPolygonVertices) return;
    b2Vec2 v[b2_maxPolygonVertices];
    std::vector<Vec2> world;
    for (size_t i = 0; i < s.points.size(); ++i) {
        v[i] = toBody(s.points[i]);
        world.push_back(fromB2(v[i]));
    }
    // Box2D rejects slivers: keep only pieces that stay a polygon once scaled.
    auto pieces = convexPieces(world);
    if (pieces.size() != 1 || pieces[0].size() != s.points.size()) return;
    float minEdge = 1e9f;
    for (size_t i = 0; i < world.size(); ++i)
        minEdge = std::min(minEdge, (world[i] - world[(i + 1) % world.size()]).length());
    if (minEdge <= 2 * b2_linearSlop) return;
    b2PolygonShape poly;
    poly.Set(v, static_cast<int32>(s.points.size()));
    make.add(poly);
}

void addChain(FixtureMaker& make, const BodyFrame& toBody, const ColliderShape& s) {
    // Box2D wants chain vertices further apart than its slop.
    std::vector<b2Vec2> v;
    for (Vec2 p : s.points) {
        b2Vec2 q = toBody(p);
        if (v.empty() || b2DistanceSquared(q, v.back()) > 4 * b2_linearSlop * b2_linearSlop) v.push_back(q);
    }
    if (s.kind == ColliderShape::Kind::Loop) {
        while (v.size() > 1 && b2DistanceSquared(v.front(), v.back()) <= 4 * b2_linearSlop * b2_linearSlop)
            v.pop_back();
        if (v.size() < 3) return;
        // A Box2D loop holds only from the side its winding faces (counter-clockwise: from
        // outside). A wall loop must hold on both sides (a tunnel keeps the seed in, a rock
        // keeps it out), so the loop is made twice, once each way round; each keeps the
        // chain's smooth passage over its own vertices.
        for (int side = 0; side < 2; ++side) {
            b2ChainShape chain;
            chain.CreateLoop(v.data(), static_cast<int32>(v.size()));
            make.add(chain);
            std::reverse(v.begin(), v.end());
        }
        return;
    }
    // Open lines collide from both sides: separate two-sided edges.
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        b2EdgeShape edge;
        edge.SetTwoSided(v[i], v[i + 1]);
        make.add(edge);
    }
}

}  // namespace

// The nearest body in the world on the collider's object or above it, or nullptr.
RigidBody* PhysicsWorld::attachedBodyOf(Collider& c) const {
    for (SceneObject* o = &c.object(); o; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->m_body && rb->m_world == this) return rb;
    return nullptr;
}

// The Box2D body the fixtures go on: the attached body's, or else the collider's own static
// body, made, moved to the object or let go as needed.
b2Body& PhysicsWorld::placeCollider(Collider& c, RigidBody* body) {
    if (body) {
        if (c.m_ownBody) {
            m_world->DestroyBody(c.m_ownBody);
            c.m_ownBody = nullptr;
        }
        // Fixtures are made in the body's frame. A query flushes before the step teleports a
        // moved body, so a body whose object moved goes there first: otherwise the new
        // fixtures would keep the distance moved as an offset from the body.
        teleportToObject(*body);
        return *body->m_body;
    }
    const SceneObject& co = c.object();
    Vec3 cp = co.position();
    float crot = co.rotation();
    if (!c.m_ownBody) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(cp.x, cp.y);
        def.angle = crot * kDegToRad;
        c.m_ownBody = m_world->CreateBody(&def);
    } else {
        c.m_ownBody->SetTransform({cp.x, cp.y}, crot * kDegToRad);
    }
    return *c.m_ownBody;
}

// What the fixtures were built from, so a later move or change of the object is noticed.
void PhysicsWorld::recordBuiltPose(Collider& c, RigidBody* body, const b2Transform& frame) {
    const SceneObject& co = c.object();
    Vec3 cp = co.position();
    float crot = co.rotation();
    c.m_builtScale = co.lossyScale();
    c.m_writtenPosition = {cp.x, cp.y};
    c.m_writtenRotation = crot;
    if (body && &body->object() != &co) {
        b2Vec2 rel = b2MulT(frame, toB2(cp.xy()));
        c.m_builtLocalPosition = {rel.x, rel.y, 0};
        c.m_builtLocalRotation = crot - body->object().rotation();
        c.m_builtLocalScale = c.m_builtScale;
    }
    c.m_builtLayer = co.layer();
}

void PhysicsWorld::createFixtures(Collider& c, b2Body& target) {
    FixtureMaker make{target, {}, c.m_fixtures};
    make.def.friction = c.m_friction;
    make.def.restitution = c.m_bounciness;
    make.def.density = c.m_density;
    make.def.isSensor = c.m_trigger;
    make.def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    const BodyFrame toBody{c.object(), target.GetTransform()};
    std::vector<ColliderShape> pieces;
    c.shapes(pieces);
    for (const ColliderShape& s : pieces) {
        switch (s.kind) {
            case ColliderShape::Kind::Circle: addCircle(make, toBody, s, c.m_builtScale); break;
            case ColliderShape::Kind::Polygon: addPolygon(make, toBody, s); break;
            case ColliderShape::Kind::Chain:
            case ColliderShape::Kind::Loop: addChain(make, toBody, s); break;
        }
    }
    // A collider that silently collides with nothing is a trap for whoever drew it (three points
    // in a line, a sliver); said once, and not for an object shrunk to nothing while it grows.
    const Vec3 scale = c.m_builtScale;
    const auto* polygon = dynamic_cast<const PolygonCollider*>(&c);
    const bool drawn = !pieces.empty() || (polygon && polygon->points().size() >= 3);
    if (drawn && c.m_fixtures.empty() && !c.m_saidShapeless && std::fabs(scale.x) >= 0.01f &&
        std::fabs(scale.y) >= 0.01f) {
        c.m_saidShapeless = true;
        log::warning("physics: the collider of \"" + c.object().path() +
                     "\" has no shape the physics can use (points in a line, too close together or a sliver); "
                     "it collides with nothing");
    }
}

void PhysicsWorld::buildCollider(Collider& c) {
    RigidBody* oldBody = c.m_attachedBody;
    destroyFixtures(c);
    c.m_dirty = false;
    RigidBody* body = attachedBodyOf(c);
    attach(c, body);
    b2Body& target = placeCollider(c, body);
    recordBuiltPose(c, body, target.GetTransform());
    createFixtures(c, target);
    // Mass follows the fixtures, on the body that gained them and on the one that lost them.
    if (body) body->applyMassData();
    if (oldBody && oldBody != body) oldBody->applyMassData();
    wakeAround(c);
}

void PhysicsWorld::flush() {
    while (!m_dirty.empty()) {
        auto list = std::move(m_dirty);
        m_dirty.clear();
        for (Collider* c : list)  // a collider that left meanwhile left a null behind
            if (c && c->m_world == this && c->m_dirty) buildCollider(*c);
    }
}

// ---- queries ---------------------------------------------------------------------------

std::vector<Collider*> PhysicsWorld::overlapCircle(Vec2 center, float radius, LayerMask layers,
                                                   const SceneObject* excludeObject) {
    std::vector<Collider*> out;
    overlapCircle(center, radius, layers, excludeObject, out);
    return out;
}

void PhysicsWorld::overlapCircle(Vec2 center, float radius, LayerMask layers, const SceneObject* excludeObject,
                                 std::vector<Collider*>& out) {
    out.clear();
    flush();
    struct Query : b2QueryCallback {
        b2CircleShape circle;
        b2Transform identity;
        LayerMask layers;
        const SceneObject* exclude = nullptr;
        bool triggers = true;
        std::vector<Collider*>* out = nullptr;
        bool ReportFixture(b2Fixture* f) override {
            Collider* c = colliderOf(f);
            if (!layers.contains(c->m_builtLayer) || (f->IsSensor() && !triggers) || &c->object() == exclude)
                return true;
            if (!out->empty() && out->back() == c) return true;  // its other fixture already hit
            const b2Shape* s = f->GetShape();
            for (int i = 0; i < s->GetChildCount(); ++i)
                if (b2TestOverlap(s, i, &circle, 0, f->GetBody()->GetTransform(), identity)) {
                    out->push_back(c);
                    break;
                }
            return true;
        }
    } q;
    q.circle.m_p = toB2(center);
    q.circle.m_radius = std::max(radius, 0.0f);
    q.identity.SetIdentity();
    q.layers = layers;
    q.exclude = excludeObject;
    q.triggers = m_queriesHitTriggers;
    q.out = &out;
    b2AABB box;
    box.lowerBound = toB2(center) - b2Vec2(q.circle.m_radius, q.circle.m_radius);
    box.upperBound = toB2(center) + b2Vec2(q.circle.m_radius, q.circle.m_radius);
    m_world->QueryAABB(&q, box);
    // The tree's order depends on its history; the order of entering the world does not.
    std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->m_id < b->m_id; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

Collider* PhysicsWorld::overlapPoint(Vec2 point, LayerMask layers) {
    flush();
    struct Query : b2QueryCallback {
        b2Vec2 p;
        LayerMask layers;
        bool triggers = true;
        Collider* best = nullptr;
        bool ReportFixture(b2Fixture* f) override {
            Collider* c = colliderOf(f);
            if (!layers.contains(c->m_builtLayer) || (f->IsSensor() && !triggers)) return true;
            if (best && best->m_id <= c->m_id) return true;
            if (f->TestPoint(p)) best = c;
            return true;
        }
    } q;
    q.p = toB2(point);
    q.layers = layers;
    q.triggers = m_queriesHitTriggers;
    b2AABB box;
    box.lowerBound = q.p - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = q.p + b2Vec2(1e-4f, 1e-4f);
    m_world->QueryAABB(&q, box);
    return q.best;
}

// ---- the step --------------------------------------------------------------------------

void PhysicsWorld::syncFromTransforms() {
    m_runtime.takeMovedObjects(m_moved, MoveWatcher::Physics);
    for (auto& ref : m_moved) {
        SceneObject* o = ref.get();
        if (!o) continue;
        (void)o->position();  // read, so that its next move is reported again
        for (auto& comp : o->components()) {
            if (comp->physicsPart() == Component::PhysicsPart::Body) {
                auto* b = static_cast<RigidBody*>(comp.get());
                if (b->m_body && b->m_index >= 0 && b->m_index < static_cast<int>(m_bodies.size()) &&
                    m_bodies[static_cast<size_t>(b->m_index)] == b)
                    syncBody(*b);
            } else if (comp->physicsPart() == Component::PhysicsPart::Collider) {
                auto* c = static_cast<Collider*>(comp.get());
                if (c->m_world == this && c->m_index >= 0) syncCollider(*c);
            }
        }
    }
    m_moved.clear();
    flush();
}

void PhysicsWorld::teleportToObject(RigidBody& b) {
    const SceneObject& o = b.object();
    Vec3 p = o.position();
    float r = o.rotation();
    if (!near(p.xy(), b.m_writtenPosition) || r != b.m_writtenRotation) {
        b.m_body->SetTransform({p.x, p.y}, r * kDegToRad);
        b.m_body->SetAwake(true);
        b.m_writtenPosition = p.xy();
        b.m_writtenRotation = r;
    }
}

void PhysicsWorld::syncBody(RigidBody& b) {
    teleportToObject(b);
    Vec3 s = b.object().lossyScale();
    if (!near(s, b.m_builtScale)) {
        b.m_builtScale = s;
        bodyChanged(b);
    }
}

void PhysicsWorld::syncCollider(Collider& collider) {
    Collider* c = &collider;
    SceneObject& o = c->object();
    if (o.layer() != c->m_builtLayer) {
        c->m_builtLayer = o.layer();
        for (b2Fixture* f : c->m_fixtures) f->Refilter();
        wakeAround(*c);
    }
    if (c->m_ownBody) {
        Vec3 p = o.position();
        float r = o.rotation();
        if (!near(p.xy(), c->m_writtenPosition) || r != c->m_writtenRotation) {
            wakeAround(*c);  // those it leaves
            c->m_ownBody->SetTransform({p.x, p.y}, r * kDegToRad);
            c->m_writtenPosition = p.xy();
            c->m_writtenRotation = r;
            wakeAround(*c);  // those it reaches
        }
        if (!near(o.lossyScale(), c->m_builtScale)) colliderChanged(*c);
    } else if (c->m_attachedBody && &c->m_attachedBody->object() != &o) {
        // A collider on a child: rebuilt when it moved relative to its body.
        SceneObject& bo = c->m_attachedBody->object();
        b2Transform frame(toB2(bo.position().xy()), b2Rot(bo.rotation() * kDegToRad));
        b2Vec2 rel = b2MulT(frame, toB2(o.position().xy()));
        if (!near(Vec2{rel.x, rel.y}, c->m_builtLocalPosition.xy()) ||
            std::fabs(o.rotation() - bo.rotation() - c->m_builtLocalRotation) > 1e-4f ||
            !near(o.lossyScale(), c->m_builtLocalScale))
            colliderChanged(*c);
    }
}

void PhysicsWorld::writeTransforms() {
    for (RigidBody* b : m_bodies) {
        b2Body* body = b->m_body;
        if (body->GetType() == b2_staticBody || !body->IsAwake() || !body->IsEnabled()) continue;
        b2Vec2 p = body->GetPosition();
        float deg = body->GetAngle() / kDegToRad;
        // Awake but not moved by the step: its object still stands where the step found it,
        // and a write would only report a move to every watcher.
        if (p.x == b->m_previousPosition.x && p.y == b->m_previousPosition.y && deg == b->m_previousRotation) continue;
        SceneObject& o = b->object();
        Vec3 cur = o.position();
        o.setPosition({p.x, p.y, cur.z});
        if (!b->m_fixedRotation || deg != b->m_writtenRotation) o.setRotation(deg);
        // Read back: below a parent the transform rounds, and that must not look like a move.
        b->m_writtenPosition = o.parent() ? o.position().xy() : Vec2{p.x, p.y};
        b->m_writtenRotation = o.parent() ? o.rotation() : deg;
        b->m_steppedSlot = static_cast<int>(m_stepped.size());
        m_stepped.push_back(b);
    }
}

void PhysicsWorld::beginPresentation() {
    m_shown.clear();
    const float t = m_runtime.clock().fixedStepFraction();
    if (t >= 1) return;
    for (RigidBody* b : m_stepped) {
        if (!b) continue;
        SceneObject& o = b->object();
        const Vec3 now = o.position();
        // Moved by logic since the step: that place is meant, shown as it is.
        if (!near(now.xy(), b->m_writtenPosition) || o.rotation() != b->m_writtenRotation) continue;
        const Vec2 from = b->m_previousPosition;
        if (near(from, now.xy()) && b->m_previousRotation == b->m_writtenRotation) continue;
        Shown s{Ref<SceneObject>(&o), o.localPosition(), o.localRotation(), {}};
        const Vec2 p = from + (now.xy() - from) * t;
        o.setPosition({p.x, p.y, now.z});
        if (!b->m_fixedRotation) o.setRotation(lerp(b->m_previousRotation, b->m_writtenRotation, t));
        s.shownPosition = o.localPosition();
        m_shown.push_back(std::move(s));
    }
}

void PhysicsWorld::endPresentation() {
    // Latest first: a body below another body gets back its own local pose last moved.
    for (auto it = m_shown.rbegin(); it != m_shown.rend(); ++it) {
        SceneObject* o = it->object.get();
        if (!o || o->localPosition() != it->shownPosition) continue;
        o->setLocalPosition(it->localPosition);
        o->setLocalRotation(it->localRotation);
    }
    m_shown.clear();
}

void PhysicsWorld::physicsStep(float dt) {
    if (dt <= 0) return;
    if (m_dispatching) {
        log::error("physics: a contact hook asked for a physics step; ignored");
        return;
    }
    syncFromTransforms();
    const b2Vec2 g = m_world->GetGravity();
    for (RigidBody* b : m_bodies) {
        if (!b->m_hasMove) continue;
        b->m_hasMove = false;
        b2Body* body = b->m_body;
        if (body->GetType() == b2_staticBody) {
            body->SetTransform(toB2(b->m_moveTarget), body->GetAngle());
            continue;
        }
        b->m_velocityBeforeMove = fromB2(body->GetLinearVelocity());
        b->m_restoreVelocity = true;
        b2Vec2 v = (1.0f / dt) * (toB2(b->m_moveTarget) - body->GetPosition());
        // Gravity adds g*dt before the position moves: take it out so the target is met.
        if (body->GetType() == b2_dynamicBody) v -= (dt * b->m_gravityScale) * g;
        body->SetLinearVelocity(v);
        body->SetAwake(true);
    }
    for (RigidBody* b : m_stepped)
        if (b) b->m_steppedSlot = -1;
    m_stepped.clear();
    for (RigidBody* b : m_bodies) {
        b->m_previousPosition = fromB2(b->m_body->GetPosition());
        b->m_previousRotation = b->m_body->GetAngle() / kDegToRad;
    }
    // Held bodies: the solver may push them while it separates what overlaps them; they are
    // put back where the step found them, so only teleports move them.
    std::vector<std::pair<RigidBody*, b2Transform>> heldAt;
    for (RigidBody* b : m_bodies)
        if (b->m_held && b->m_body->GetType() != b2_staticBody) {
            b->m_restoreVelocity = false;
            b->m_body->SetLinearVelocity({0, 0});
            b->m_body->SetAngularVelocity(0);
            heldAt.emplace_back(b, b->m_body->GetTransform());
        }
    m_world->Step(dt, 8, 3);
    for (RigidBody* b : m_bodies)
        if (b->m_restoreVelocity) {
            b->m_restoreVelocity = false;
            b->m_body->SetLinearVelocity(toB2(b->m_velocityBeforeMove));
        }
    for (auto& [b, at] : heldAt) {
        b->m_body->SetTransform(at.p, at.q.GetAngle());
        b->m_body->SetLinearVelocity({0, 0});
        b->m_body->SetAngularVelocity(0);
    }
    writeTransforms();
    collectPairs();
    dispatch();
}

void PhysicsWorld::collectPairs() {
    std::swap(m_previousPairs, m_pairs);
    m_pairs.clear();
    for (b2Contact* ct = m_world->GetContactList(); ct; ct = ct->GetNext()) {
        if (!ct->IsTouching()) continue;
        b2Fixture* fa = ct->GetFixtureA();
        b2Fixture* fb = ct->GetFixtureB();
        bool trigger = fa->IsSensor() || fb->IsSensor();
        if (!trigger && !ct->IsEnabled()) continue;  // passing through a one-way platform
        Collider* a = colliderOf(fa);
        Collider* b = colliderOf(fb);
        if (a == b) continue;
        Pair p;
        p.trigger = trigger;
        if (!trigger) {
            b2WorldManifold wm;
            ct->GetWorldManifold(&wm);
            p.pointCount = ct->GetManifold()->pointCount;
            p.normal = fromB2(wm.normal);
            b2Vec2 sum(0, 0);
            for (int i = 0; i < p.pointCount; ++i) sum += wm.points[i];
            if (p.pointCount > 0) p.point = fromB2((1.0f / static_cast<float>(p.pointCount)) * sum);
        }
        if (a->m_id > b->m_id) {
            std::swap(a, b);
            p.normal = -p.normal;
        }
        p.key = pairKey(a->m_id, b->m_id);
        p.a = a;
        p.b = b;
        m_pairs.push_back(std::move(p));
    }
    std::sort(m_pairs.begin(), m_pairs.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    // Chains and split polygons touch through several fixtures: one pair per collider pair.
    m_pairs.erase(
        std::unique(m_pairs.begin(), m_pairs.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
        m_pairs.end());
}

namespace {
enum class Phase { Begin, Stay, End };

RigidBody* bodyOf(Collider& c) { return c.attachedBody(); }

Vec2 velocityOf(Collider& c) {
    RigidBody* b = bodyOf(c);
    return b ? b->velocity() : Vec2{};
}

void callHooks(SceneObject& o, Phase phase, bool trigger, Collider& other, Contact* contact) {
    for (size_t i = 0; i < o.components().size(); ++i) {
        Component& c = *o.components()[i];
        if (c.isDestroying() || !c.isActiveAndEnabled()) continue;
        if (trigger) {
            switch (phase) {
                case Phase::Begin: callHook(c, "onAreaEnter", [&] { c.onAreaEnter(other); }); break;
                case Phase::Stay: callHook(c, "onAreaStay", [&] { c.onAreaStay(other); }); break;
                case Phase::End: callHook(c, "onAreaExit", [&] { c.onAreaExit(other); }); break;
            }
        } else {
            switch (phase) {
                case Phase::Begin: callHook(c, "onContactBegin", [&] { c.onContactBegin(*contact); }); break;
                case Phase::Stay: callHook(c, "onContactStay", [&] { c.onContactStay(*contact); }); break;
                case Phase::End: callHook(c, "onContactEnd", [&] { c.onContactEnd(*contact); }); break;
            }
        }
    }
}

// Tells `self`'s object (and its body's object) about `other`.
void deliver(Phase phase, bool trigger, const Ref<Collider>& selfRef, const Ref<Collider>& otherRef, Vec2 normalToSelf,
             Vec2 point, int pointCount) {
    Collider* self = selfRef.get();
    Collider* other = otherRef.get();
    if (!self || !other || self->isDestroying() || self->object().isDestroying()) return;
    if (!self->object().activeInHierarchy()) return;
    Contact contact;
    if (!trigger) {
        contact.self = self;
        contact.other = other;
        contact.otherBody = bodyOf(*other);
        if (phase != Phase::End) {
            contact.normal = normalToSelf;
            contact.point = point;
            contact.pointCount = pointCount;
        }
        contact.relativeVelocity = velocityOf(*other) - velocityOf(*self);
    }
    SceneObject& o = self->object();
    RigidBody* body = self->attachedBody();
    callHooks(o, phase, trigger, *other, &contact);
    if (body && &body->object() != &o && otherRef.get() && body->object().activeInHierarchy())
        callHooks(body->object(), phase, trigger, *other, &contact);
}
}  // namespace

void PhysicsWorld::dispatch() {
    if (m_pairs.empty() && m_previousPairs.empty()) return;
    // Both lists are sorted by key: walk them together. Hooks may change the world; the
    // lists are ours, so that is safe (new changes show in the next step).
    size_t i = 0, j = 0;
    auto both = [](Phase ph, const Pair& p) {
        deliver(ph, p.trigger, p.a, p.b, -p.normal, p.point, p.pointCount);
        deliver(ph, p.trigger, p.b, p.a, p.normal, p.point, p.pointCount);
    };
    const std::vector<Pair>& current = m_pairs;
    const std::vector<Pair>& previous = m_previousPairs;
    m_dispatching = true;
    while (i < current.size() || j < previous.size()) {
        if (j >= previous.size() || (i < current.size() && current[i].key < previous[j].key)) {
            both(Phase::Begin, current[i++]);
        } else if (i >= current.size() || previous[j].key < current[i].key) {
            both(Phase::End, previous[j++]);
        } else {
            // A collider that turned from area to solid (or back) ends one and begins the other.
            if (current[i].trigger != previous[j].trigger) {
                both(Phase::End, previous[j]);
                both(Phase::Begin, current[i]);
            } else {
                both(Phase::Stay, current[i]);
            }
            ++i;
            ++j;
        }
    }
    m_dispatching = false;
}

}  // namespace engine
