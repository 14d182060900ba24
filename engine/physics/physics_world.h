#pragma once
// The 2D physics of a runtime (Box2D 2.4 underneath): a system made from a PhysicsWorldDef
// (runtime.addSystem<PhysicsWorld>(runtime, def)) or on first use with the settings of
// assets/project.json (runtime.systemOrAdd<PhysicsWorld>(), which colliders and bodies use):
//
//   "physics": {
//     "gravity": [0, -9.81],
//     "ignoreCollisions": [["Player", "UI"], ["Hazard", "Hazard"]],
//     "queriesHitTriggers": true
//   }
//
// Every layer touches every layer unless a pair is listed. Each fixed step: pending
// collider and body changes are flushed, moved objects teleport their bodies, Box2D steps,
// poses are written back to the transforms, and then the contacts of the step are
// dispatched (Box2D callbacks only record; nothing changes the world inside them).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/physics/layer_mask.h"

class b2Body;
class b2World;
struct b2Transform;

namespace engine {

class Collider;
class RigidBody;
class SceneObject;

// The settings a world is made with. Can be re-used for any number of worlds.
struct PhysicsWorldDef {
    Vec2 gravity{0, -9.81f};  // m/s^2
    // Bit b of row a: layers a and b touch. Symmetric; every pair touches by default.
    std::array<uint32_t, 32> collisionMatrix = [] {
        std::array<uint32_t, 32> all;
        all.fill(0xFFFFFFFFu);
        return all;
    }();
    bool queriesHitTriggers = true;  // overlap queries report trigger colliders too

    // Both directions at once; layers outside 0..31 are ignored.
    void setLayersCollide(int a, int b, bool collide);
    // The "physics" section of a project (see above); a malformed entry logs a warning and
    // keeps the default.
    static PhysicsWorldDef fromProject(const ProjectSettings& project);
};

class PhysicsWorld : public RuntimeSystem {
public:
    PhysicsWorld(Runtime& runtime, const PhysicsWorldDef& def);
    // On first use: the settings of the runtime's project file.
    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec2 gravity() const;  // m/s^2
    void setGravity(Vec2 g);

    // The collision matrix (symmetric). Changes apply to colliders at once.
    bool layersCollide(int a, int b) const;
    void setLayersCollide(int a, int b, bool collide);
    LayerMask collisionMask(int layer) const;

    // Whether overlap queries report trigger colliders too.
    bool queriesHitTriggers() const { return m_queriesHitTriggers; }
    void setQueriesHitTriggers(bool on) { m_queriesHitTriggers = on; }

    // Colliders that overlap the circle, on the layers of `layers`, in a stable order (the
    // order in which they entered the world). Colliders on `excludeObject` itself (not its
    // children) are left out. Sees the world as of the last step plus any flushed changes.
    std::vector<Collider*> overlapCircle(Vec2 center, float radius, LayerMask layers = LayerMask::everything(),
                                         const SceneObject* excludeObject = nullptr);
    // The same into `out` (cleared first), without allocating once `out` has grown.
    void overlapCircle(Vec2 center, float radius, LayerMask layers, const SceneObject* excludeObject,
                       std::vector<Collider*>& out);
    // The first collider (in the same order) that contains the point, or nullptr.
    Collider* overlapPoint(Vec2 point, LayerMask layers = LayerMask::everything());

    // One fixed step of `dt` seconds (the runtime calls this; tests may too).
    void physicsStep(float dt) override;
    // Makes pending fixtures now (queries and steps do this themselves).
    void flush();
    // For the systems' late and render steps, each body the last step moved and nothing
    // moved since stands where it was that far between its last two steps (the clock's
    // fixedStepFraction); the end puts the step's poses back. Logic never sees these poses.
    void beginPresentation() override;
    void endPresentation() override;

    size_t bodyCount() const;
    size_t colliderCount() const { return m_colliders.size(); }
    Runtime& runtime() const { return m_runtime; }

    // Engine side: bodies and colliders enter and leave through these.
    void addBody(RigidBody& body);
    void removeBody(RigidBody& body);
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    void colliderChanged(Collider& collider);
    void bodyChanged(RigidBody& body);  // its colliders must be made again
    // Colliders whose attachment may change (a body appeared or went in this subtree).
    void reattachUnder(SceneObject& root);
    b2World& box2d() { return *m_world; }

private:
    struct Listener;
    struct Filter;
    struct Pair;
    // Makes a collider's fixtures again, in these steps: find the body it belongs to, place
    // the Box2D body the fixtures go on, remember the pose they were built at, make them.
    void buildCollider(Collider& c);
    RigidBody* attachedBodyOf(Collider& c) const;
    b2Body& placeCollider(Collider& c, RigidBody* body);
    void recordBuiltPose(Collider& c, RigidBody* body, const b2Transform& frame);
    void createFixtures(Collider& c, b2Body& target);
    void destroyFixtures(Collider& c);
    void attach(Collider& c, RigidBody* body);  // keeps the body's list of its colliders
    void wakeAround(Collider& c);
    // Only what moved (or changed layer) since the last step: the physics watchers' list.
    void syncFromTransforms();
    void syncBody(RigidBody& b);
    void teleportToObject(RigidBody& b);  // where its object stands, if it moved since written
    void syncCollider(Collider& c);
    void writeTransforms();
    void collectPairs();
    void dispatch();

    Runtime& m_runtime;
    std::unique_ptr<b2World> m_world;
    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<Filter> m_filter;
    std::vector<RigidBody*> m_bodies;
    std::vector<Collider*> m_colliders;
    std::vector<Collider*> m_dirty;         // a collider that leaves nulls its slot
    std::vector<Ref<SceneObject>> m_moved;  // taken from the runtime at each step
    std::vector<RigidBody*> m_stepped;      // moved by the last step; a body that leaves nulls its slot
    std::array<uint32_t, 32> m_matrix{};
    bool m_queriesHitTriggers = true;
    uint32_t m_nextColliderId = 1;
    std::vector<Pair> m_pairs, m_previousPairs;
    bool m_dispatching = false;
    struct Shown {
        Ref<SceneObject> object;
        Vec3 localPosition;  // logic's own transform, put back exactly
        float localRotation;
        Vec3 shownPosition;  // what presentation set: a different one means someone moved it
    };
    std::vector<Shown> m_shown;
};

}  // namespace engine
