#include "game/world/character_controller_2d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "engine/anim/animator.h"
#include "engine/audio/event_emitter.h"
#include "engine/audio/parameter_trigger.h"
#include "engine/core/game_clock.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/audio/audio_manager.h"
#include "game/world/player_movement.h"

namespace game {

using namespace engine;

// A circle of radius 0.2 under a world x scale of -1.5 gives a ground radius of 0.2 * 1.5 = 0.3.
// Without a check object or a circle on it, k_GroundedRadius keeps its field value.
void CharacterController2D::onCreate() {
    animator = getComponent<Animator>();
    m_Rigidbody2D = getComponent<RigidBody>();
    // The radius follows the ground-check circle and its world scale; a seed facing left has
    // a negative x scale, which must not give a negative radius.
    if (SceneObject* check = m_GroundCheck.get())
        if (auto* circle = check->getComponent<CircleCollider>())
            k_GroundedRadius = circle->radius() * std::fabs(check->lossyScale().x);
    // Bounds given the wrong way round would make an empty interval.
    if (footstepTimeMin > footstepTimeMax) std::swap(footstepTimeMin, footstepTimeMax);
    footstepTime = drawFootstepTime();
}

float CharacterController2D::drawFootstepTime() {
    // Equal bounds, such as the default 0 and 0, return that value without using up a random
    // number.
    if (footstepTimeMax <= footstepTimeMin) return footstepTimeMin;
    // The distribution excludes its upper bound, so the bound is moved up by one representable
    // float: with 0.3 and 0.5, a draw can then return 0.5 itself.
    std::uniform_real_distribution<float> d(footstepTimeMin,
                                            std::nextafter(footstepTimeMax, std::numeric_limits<float>::max()));
    return d(runtime().random());
}

void CharacterController2D::playFootstep() {
    if (EventEmitter* e = footStepEmitter.get()) e->play();
}

void CharacterController2D::applySurface(const GroundSurface* ground) {
    EventEmitter* e = footStepEmitter.get();
    if (!e) return;
    const float surface = ground ? ground->surface : 0.0f;
    for (const auto& [name, value] : e->parameters)
        if (name == "Surface" && value == surface) return;
    e->setParameter("Surface", surface);
}

void CharacterController2D::playLanding(const GroundSurface* ground) {
    AudioManager* audio = ground && ground->lotus ? AudioManager::Instance() : nullptr;
    if (!audio) {
        playFootstep();
        return;
    }
    if (m_fallSpeed > kHighFallSpeed) audio->playFallOnLotusHigh();
    else audio->playFallOnLotusLow();
}

GroundSurface* CharacterController2D::surfaceOf(Collider& c, bool stillStanding) {
    if (stillStanding && m_surfaceFrom.get() == &c) return m_surface.get();
    GroundSurface* found = nullptr;
    for (SceneObject* o = &c.object(); o && !found; o = o->parent()) found = o->getComponent<GroundSurface>();
    m_surfaceFrom = &c;
    m_surface = found;
    return found;
}

void CharacterController2D::onPhysicsStep() {
    const float dt = runtime().clock().fixedDeltaTime();
    const bool wasGrounded = m_Grounded;
    m_Grounded = false;
    Vec2 center{};
    if (SceneObject* check = m_GroundCheck.get()) {
        Vec3 p = check->position();
        center = {p.x, p.y};
    } else {
        Vec3 p = object().position();
        center = {p.x, p.y};
    }
    runtime().systemOrAdd<PhysicsWorld>().overlapCircle(center, k_GroundedRadius, m_WhatIsGround, nullptr, m_hits);
    const GroundSurface* ground = nullptr;
    // One landing and one footstep however many ground colliders touch; of those, one that
    // says what it is made of (a log or a leaf lying on the soil) gives the surface.
    for (Collider* c : m_hits) {
        if (&c->object() == &object()) continue;
        m_Grounded = true;
        ground = surfaceOf(*c, wasGrounded);
        if (ground) break;
    }
    m_airTime = m_Grounded ? 0 : m_airTime + dt;
    m_sinceJump += dt;
    if (m_Grounded) applySurface(ground);
    // One sound per step: a landing that is also a step's time is heard once, as the landing.
    bool sounded = false;
    if (m_Grounded && !wasGrounded) {
        OnLandEvent.emit();
        playLanding(ground);
        sounded = true;
    }

    RigidBody* body = m_Rigidbody2D.get();
    if (!m_player.get()) m_player = getComponent<PlayerMovement>();
    const PlayerMovement* player = m_player.get();
    const bool alive = !(player && player->isDead);
    if (body && m_Grounded && alive && body->velocity().length() > footStepMakeSoundMinDistance) {
        if (footstepTimer > footstepTime) {
            OnStepEvent.emit();
            if (!sounded) playFootstep();
            footstepTimer = 0;
            footstepTime = drawFootstepTime();
        }
        footstepTimer += dt;
    }
    m_fallSpeed = body && !m_Grounded ? std::max(0.0f, -body->velocity().y) : 0.0f;
}

void CharacterController2D::Move(float move, bool crouch, bool jump) {
    RigidBody* body = m_Rigidbody2D.get();
    if (!body) return;
    if (m_Grounded || m_AirControl) {
        if (crouch) {
            if (!m_wasCrouching) {
                m_wasCrouching = true;
                OnCrouchEvent.emit(true);
            }
            move *= m_CrouchSpeed;
            if (Collider* c = m_CrouchDisableCollider.get()) c->setEnabled(false);
        } else {
            if (Collider* c = m_CrouchDisableCollider.get()) c->setEnabled(true);
            if (m_wasCrouching) {
                m_wasCrouching = false;
                OnCrouchEvent.emit(false);
            }
        }
        Vec2 v = body->velocity();
        Vec3 target{move * 10.0f, v.y, 0};
        Vec3 next =
            smoothDamp({v.x, v.y, 0}, target, m_Velocity, m_MovementSmoothing, runtime().clock().fixedDeltaTime());
        body->setVelocity({next.x, next.y});
        if (move > 0 && !m_FacingRight) Flip();
        else if (move < 0 && m_FacingRight) Flip();
    }
    const float dt = runtime().clock().fixedDeltaTime();
    if (jump) m_buffered = jumpBufferTime;
    // The ground test may still find ground a step or two after a jump: no second start.
    const bool settled = m_sinceJump > 0.15f;
    const bool coyote = coyoteTime > 0 && m_airTime <= coyoteTime && settled;
    const bool buffered = m_buffered > 0 && settled;
    if ((m_Grounded || coyote) && (jump || buffered)) {
        if (AudioManager* audio = AudioManager::Instance()) audio->playJump();
        if (Animator* a = animator.get()) a->setBool("jump", true);
        if (!(jump && m_Grounded) || jumpBufferTime > 0) {
            // Past an edge, or in the last steps of a landing (the ground test reaches below
            // the feet), the seed still falls: a forgiving jump starts from level flight, as
            // one from the ground does. The plain jump keeps losing that speed.
            Vec2 v = body->velocity();
            if (v.y < 0) body->setVelocity({v.x, 0});
        }
        body->addForce({0, m_JumpForce});
        m_buffered = 0;
        m_sinceJump = 0;
        m_airTime = coyoteTime + 1;  // one coyote jump per fall
        m_rising = true;
        return;
    }
    m_buffered = std::max(0.0f, m_buffered - dt);
    if (m_rising) {
        Vec2 v = body->velocity();
        if (v.y <= 0) {
            m_rising = false;
        } else if (!m_jumpHeld && jumpCutFactor < 1) {
            body->setVelocity({v.x, v.y * jumpCutFactor});
            m_rising = false;
        }
    }
}

void CharacterController2D::changeParamByName(const std::string& paramName, float paramValue) {
    if (EventEmitter* e = footStepEmitter.get()) e->setParameter(paramName, paramValue);
}

void CharacterController2D::Flip() {
    m_FacingRight = !m_FacingRight;
    Vec3 s = object().localScale();
    s.x = -s.x;
    object().setLocalScale(s);
}

}  // namespace game
