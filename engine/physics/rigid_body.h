#pragma once
// A 2D rigid body on its scene object. The colliders on the object and on its children
// (down to the next body) move with it. Settings come from the scene file; the body enters
// the world when the component is enabled and leaves when it is disabled or its object
// becomes inactive. World units are metres, angles degrees, time seconds, mass kilograms.
//
// The physics writes the body's pose into the object's transform after every step; moving
// the object (setPosition/setRotation) between steps teleports the body. What cameras and
// drawing see of a moving body lies between its last two steps (see
// PhysicsWorld::beginPresentation), so it moves evenly at any frame rate.

#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

class b2Body;

namespace engine {

class Collider;
class PhysicsWorld;

enum class BodyType { Static, Kinematic, Dynamic };

class RigidBody : public Component {
public:
    // Its scene-file fields, with their ranges and names (physics_components.cpp).
    static void fields(Fields<RigidBody>& f);
    RigidBody() { m_physicsPart = PhysicsPart::Body; }
    ~RigidBody() override;

    BodyType bodyType() const { return m_type; }
    void setBodyType(BodyType type);

    Vec2 velocity() const;  // m/s
    void setVelocity(Vec2 v);
    float angularVelocity() const;  // degrees/s
    void setAngularVelocity(float degreesPerSecond);

    // Multiplies the world's gravity for this body (0: floats, 1: normal).
    float gravityScale() const { return m_gravityScale; }
    void setGravityScale(float scale);
    // Mass in kilograms, whatever the colliders' areas (dynamic bodies only).
    float mass() const { return m_mass; }
    void setMass(float kg);
    bool fixedRotation() const { return m_fixedRotation; }
    void setFixedRotation(bool on);
    float linearDamping() const { return m_linearDamping; }
    void setLinearDamping(float perSecond);
    float angularDamping() const { return m_angularDamping; }
    void setAngularDamping(float perSecond);
    // Continuous collision detection against fast tunnelling (dynamic bodies).
    bool bullet() const { return m_bullet; }
    void setBullet(bool on);
    // A body that is not simulated keeps its place and takes part in no contact or query;
    // switched on again it wakes.
    bool simulated() const { return m_simulated; }
    void setSimulated(bool on);

    // The body's pose in the world: the transform's until it has entered the world, and
    // also right after the object was moved, before the step that carries the body there
    // (so a move-to-position computed from it starts at the new place).
    Vec2 position() const;
    float rotation() const;  // degrees
    // Teleports the body now (and its object).
    void setPosition(Vec2 p);

    // Moves the body to `target` during the next physics step: the step's velocity is set
    // so that it gets there, walls and other solids still stop it, and the velocity it had
    // before comes back after that step. A later call before the step replaces the target.
    void movePosition(Vec2 target);
    // A force (newtons) acting during the next physics step only: velocity gains F*dt/m.
    void addForce(Vec2 force);
    // An instant change of momentum (N*s): velocity gains J/m at once.
    void addImpulse(Vec2 impulse);
    // Wakes the body (a body at rest sleeps and ignores a slowly moving neighbour otherwise).
    void wakeUp();

    // A held body keeps its place through every step: contacts, gravity, its velocity and
    // move-to-position do not carry it, yet it still touches and is touched (areas go on
    // seeing it). Teleporting it (setPosition, or moving its object) moves where it is held.
    bool held() const { return m_held; }
    void setHeld(bool on);

    // Whether the body is in the world now (enabled, active, not destroyed).
    bool inWorld() const { return m_body != nullptr; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    friend class Collider;
    void applyMassData();

    BodyType m_type = BodyType::Dynamic;
    float m_gravityScale = 1.0f;
    float m_mass = 1.0f;
    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.05f;
    bool m_fixedRotation = false;
    bool m_bullet = false;
    bool m_simulated = true;
    bool m_held = false;

    PhysicsWorld* m_world = nullptr;
    b2Body* m_body = nullptr;
    int m_index = -1;                   // in the world's body list
    std::vector<Collider*> m_attached;  // colliders that move with this body
    Vec2 m_writtenPosition{};           // pose last written to / read from the transform
    float m_writtenRotation = 0;
    // The pose before the last step, for drawing between the last two steps; only while
    // listed in the world's stepped list (the last step moved the body and wrote its transform).
    Vec2 m_previousPosition{};
    float m_previousRotation = 0;
    int m_steppedSlot = -1;
    Vec3 m_builtScale{1, 1, 1};  // object scale the colliders were built for
    bool m_hasMove = false;
    Vec2 m_moveTarget{};
    Vec2 m_velocityBeforeMove{};
    bool m_restoreVelocity = false;
};

}  // namespace engine
