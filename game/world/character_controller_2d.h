#pragma once
// The side-view platform controller on the seed. Every physics step it tests the ground
// under the seed's feet and plays landing and walking footsteps; on request of the player
// component it steers the horizontal speed with critically damped smoothing, faces the
// direction of motion and jumps (a one-step force, only from the ground).
//
// Three allowances make jumps forgiving; each is off at its initial value, which keeps the
// plain behaviour (a jump only from the ground, in the step it is asked for, always to full
// height): `coyoteTime` lets a jump start that long after walking off an edge,
// `jumpBufferTime` keeps a request made that long before landing and jumps on landing, and
// `jumpCutFactor` below 1 scales the rising speed once when the jump input is let go early
// (a short press gives a low hop).
//
// Units: metres, seconds, newtons. Runs on the game thread only.

#include <string>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/signal.h"
#include "engine/physics/layer_mask.h"

namespace engine {
class Animator;
class Collider;
class EventEmitter;
class ParameterTrigger;
class RigidBody;
}  // namespace engine

namespace game {

class PlayerMovement;

// What the ground is made of, for the seed's feet: the footstep sound's "Surface" (0 soil and
// grass, 1 wood and stone) and whether it is a lotus leaf, which answers a landing with a
// splash of its own. Ground without one is soil.
class GroundSurface : public engine::Component {
public:
    static void fields(engine::Fields<GroundSurface>& f);
    float surface = 0;
    bool lotus = false;
};

class CharacterController2D : public engine::Component {
public:
    // An event with one bool argument (crouch started: true, ended: false).
    using BoolEvent = engine::Signal<bool>;

    // Its scene-file fields, with their ranges (world_components.cpp).
    static void fields(engine::Fields<CharacterController2D>& f);

    float m_JumpForce = 400;
    float m_CrouchSpeed = 0.36f;
    float m_MovementSmoothing = 0.05f;
    bool m_AirControl = false;
    engine::LayerMask m_WhatIsGround = engine::LayerMask::nothing();
    engine::Ref<engine::SceneObject> m_GroundCheck;
    engine::Ref<engine::Collider> m_CrouchDisableCollider;
    float k_GroundedRadius = 0.2f;
    bool m_Grounded = false;
    engine::Ref<engine::RigidBody> m_Rigidbody2D;
    bool m_FacingRight = false;
    engine::Vec3 m_Velocity{};
    float footstepTimeMin = 0;
    float footstepTimeMax = 0;
    float footstepTime = 0;
    float footstepTimer = 0;
    engine::Signal<> OnLandEvent;
    engine::Signal<> OnStepEvent;
    engine::Ref<engine::EventEmitter> footStepEmitter;
    engine::Ref<engine::ParameterTrigger> footStepParamChanger;
    float footStepMakeSoundMinDistance = 0.3f;
    BoolEvent OnCrouchEvent;
    bool m_wasCrouching = false;
    engine::Ref<engine::Animator> animator;
    float coyoteTime = 0;      // seconds after leaving the ground that a jump may still start
    float jumpBufferTime = 0;  // seconds a jump request waits for the ground
    float jumpCutFactor = 1;   // rising speed kept when the jump input is let go early (0..1)

    // Whether the player still holds the jump input (read for jumpCutFactor); the player
    // component sets it every frame.
    void setJumpHeld(bool held) { m_jumpHeld = held; }

    // `move` is the horizontal input already scaled by the caller (target speed = move x 10
    // m/s). Call once per physics step; a jump only happens from the ground.
    void Move(float move, bool crouch, bool jump);
    // Sets a parameter of the footstep sound (wired by the scene or an animation).
    void changeParamByName(const std::string& paramName, float paramValue);
    // Plays the footstep sound once (landing, walking, underground steps).
    void playFootstep();
    // A new interval in [footstepTimeMin, footstepTimeMax], ends included.
    float drawFootstepTime();

    void onCreate() override;
    void onPhysicsStep() override;

    // A landing faster than this (metres per second, downwards) on a lotus leaf is a high fall.
    static constexpr float kHighFallSpeed = 6.0f;

private:
    void Flip();
    // Gives the footstep sound the surface under the seed, when it differs from what it has.
    void applySurface(const GroundSurface* ground);
    void playLanding(const GroundSurface* ground);
    // What the collider (or an object above it) says it is made of. Looked up again on each
    // landing and each new collider; kept while standing on the same one, since the lookup
    // walks components and parents, which costs more than the rest of the ground test.
    GroundSurface* surfaceOf(engine::Collider& c, bool stillStanding);
    engine::Ref<engine::Collider> m_surfaceFrom;
    engine::Ref<GroundSurface> m_surface;   // empty when that collider has none
    engine::Ref<PlayerMovement> m_player;   // looked up while empty: a type test each step costs
    float m_fallSpeed = 0;                  // downwards speed at the end of the last step in the air
    std::vector<engine::Collider*> m_hits;  // the ground query's result, kept to avoid allocating
    float m_airTime = 0;                    // seconds since the ground test last found ground
    float m_buffered = 0;                   // seconds a buffered request still waits
    float m_sinceJump = 1e9f;               // seconds since the last jump started
    bool m_jumpHeld = true;
    bool m_rising = false;  // a jump of ours is still going up and may be cut
};

}  // namespace game
