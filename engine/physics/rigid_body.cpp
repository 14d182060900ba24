/*
 * Holds a body's settings in its own fields and passes them on to the Box2D body while there is
 * one. Velocities, forces and impulses have no such field, so setting them outside the world does
 * nothing. The pose lives in both the object's transform and the Box2D body, and the last written
 * pose tells which of them is newer. Whatever makes Box2D reset the mass is followed by
 * applyMassData, which puts the chosen mass back.
 */
#include "engine/physics/rigid_body.h"

#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/scene_object.h"
#include "engine/physics/box2d_glue.h"
#include "engine/physics/physics_world.h"

namespace engine {

RigidBody::~RigidBody() {
    if (m_world && m_body) m_world->removeBody(*this);
}

void RigidBody::onEnable() {
    m_world = &runtime().systemOrAdd<PhysicsWorld>();
    m_world->addBody(*this);
}

void RigidBody::onDisable() {
    if (m_world) m_world->removeBody(*this);
}

void RigidBody::setBodyType(BodyType type) {
    m_type = type;
    if (!m_body) return;
    m_body->SetType(toBox2d(type));  // resets the mass data
    applyMassData();
}

Vec2 RigidBody::velocity() const {
    if (!m_body) return {};
    b2Vec2 v = m_body->GetLinearVelocity();
    return {v.x, v.y};
}

void RigidBody::setVelocity(Vec2 v) {
    if (!m_body) return;
    m_body->SetLinearVelocity({v.x, v.y});
    if (v.lengthSquared() > 0) m_body->SetAwake(true);
    m_restoreVelocity = false;  // an explicit velocity outlives a pending move
}

float RigidBody::angularVelocity() const { return m_body ? m_body->GetAngularVelocity() / kDegToRad : 0.0f; }

void RigidBody::setAngularVelocity(float degreesPerSecond) {
    if (m_body) m_body->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void RigidBody::setGravityScale(float scale) {
    m_gravityScale = scale;
    if (m_body) {
        m_body->SetGravityScale(scale);
        // Box2D does not integrate a sleeping body, so without this a resting body would ignore
        // the new scale.
        m_body->SetAwake(true);
    }
}

void RigidBody::setMass(float kg) {
    // Zero, a negative number or NaN fails the test and keeps the previous mass.
    m_mass = kg > 0 ? kg : m_mass;
    applyMassData();
}

void RigidBody::setFixedRotation(bool on) {
    m_fixedRotation = on;
    if (!m_body) return;
    m_body->SetFixedRotation(on);  // resets the mass data
    applyMassData();
}

void RigidBody::setLinearDamping(float perSecond) {
    m_linearDamping = perSecond;
    if (m_body) m_body->SetLinearDamping(perSecond);
}

void RigidBody::setAngularDamping(float perSecond) {
    m_angularDamping = perSecond;
    if (m_body) m_body->SetAngularDamping(perSecond);
}

void RigidBody::setBullet(bool on) {
    m_bullet = on;
    if (m_body) m_body->SetBullet(on);
}

void RigidBody::setSimulated(bool on) {
    m_simulated = on;
    if (!m_body) return;
    m_body->SetEnabled(on);
    // A body that slept before would stay asleep: no gravity and no new contacts.
    if (on) m_body->SetAwake(true);
}

Vec2 RigidBody::position() const {
    // The limit below is a squared distance: 1e-12 means the transform may differ by a micrometre
    // before it counts as moved.
    Vec2 t = object().position().xy();
    // The transform moved since the body last wrote or read it: the body goes there at the
    // start of the next step, so that is where it is as far as callers are concerned.
    if (!m_body || (t - m_writtenPosition).lengthSquared() > 1e-12f) return t;
    return fromB2(m_body->GetPosition());
}

float RigidBody::rotation() const {
    float r = object().rotation();
    if (!m_body || r != m_writtenRotation) return r;
    return m_body->GetAngle() / kDegToRad;
}

void RigidBody::setPosition(Vec2 p) {
    Vec3 cur = object().position();
    object().setPosition({p.x, p.y, cur.z});
    if (!m_body) return;
    m_body->SetTransform({p.x, p.y}, m_body->GetAngle());
    m_body->SetAwake(true);
    // Read back from the object instead of copied from p, so rounding in the transform is not
    // taken for a later move.
    m_writtenPosition = object().position().xy();
    // A pending movePosition would otherwise carry the body away from here in the next step.
    m_hasMove = false;
}

void RigidBody::setHeld(bool on) {
    m_held = on;
    if (on && m_body) m_body->SetLinearVelocity({0, 0});
}

void RigidBody::movePosition(Vec2 target) {
    m_hasMove = true;
    m_moveTarget = target;
}

void RigidBody::addForce(Vec2 force) {
    if (m_body) m_body->ApplyForceToCenter({force.x, force.y}, true);
}

void RigidBody::addImpulse(Vec2 impulse) {
    if (m_body) m_body->ApplyLinearImpulseToCenter({impulse.x, impulse.y}, true);
}

void RigidBody::wakeUp() {
    if (m_body) m_body->SetAwake(true);
}

// Box2D gives and takes inertia about the body's origin, while only the part about the centre
// scales with mass. With shapes of 2 kg, I = 3 and centre (1, 0), that part is 3 - 2 = 1; for a
// mass of 4 it becomes 2, and I = 2 + 4 = 6.
void RigidBody::applyMassData() {
    if (!m_body || m_type != BodyType::Dynamic) return;
    m_body->ResetMassData();
    b2MassData md;
    m_body->GetMassData(&md);
    b2MassData want;
    want.mass = m_mass;
    want.center = md.center;
    if (md.mass > 0) {
        // Keep the shapes' distribution of inertia, scaled to the chosen mass.
        float aboutCenter = md.I - md.mass * b2Dot(md.center, md.center);
        want.I = aboutCenter * (m_mass / md.mass) + m_mass * b2Dot(md.center, md.center);
    } else {
        // No shape has mass, so there is no inertia to scale, and with zero Box2D lets no torque
        // turn the body.
        want.I = 0;
    }
    m_body->SetMassData(&want);
}

}  // namespace engine
