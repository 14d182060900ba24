#pragma once
// A virtual camera: a rig that moves a real camera. It follows a target (an object, plus an
// offset) with damping, and can be pointed at another target at any time. Of all active
// rigs the one with the highest priority drives the camera (on a tie, the one activated
// last), so switching rigs on and off switches views; the move to a newly live rig blends
// over `blendTime` seconds.
//
// Framing a walking target: with a vertical dead zone the rig keeps its height while the
// target moves within `deadZoneBelow` under and `deadZoneAbove` over the height it was
// framed at (a jump on the spot does not move the ground on screen), follows it past those
// edges, and frames it again once it has stood at a new height for `settleSeconds`. With a
// lead the view moves `lead` metres ahead in the direction the target walks, easing over
// `leadDamping` seconds. All of it is off at 0.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class Camera;

class VirtualCamera : public Component {
public:
    // Its scene-file fields, with their ranges and names (render_components.cpp).
    static void fields(Fields<VirtualCamera>& f);
    Ref<SceneObject> follow;     // empty: stays where it is
    Vec2 offset{};               // metres, added to the target's position
    float damping = 0.3f;        // seconds to close about 63% of the gap; 0 snaps
    float orthographicSize = 0;  // > 0: the lens size it gives the camera
    int priority = 10;
    float blendTime = 0.5f;   // seconds to move the camera over when this rig goes live
    Ref<Camera> camera;       // empty: the main camera
    float deadZoneAbove = 0;  // metres
    float deadZoneBelow = 0;  // metres
    float settleSeconds = 0.35f;
    float lead = 0;            // metres ahead of a walking target
    float leadDamping = 0.6f;  // seconds

    // Points the rig at another target; the view glides there with the damping.
    void setFollow(SceneObject* target) { follow = target; }
    // Puts the rig on its target at once (after a respawn, at scene start).
    void snap();
    // Where the rig stands now (metres).
    Vec2 state() const { return m_state; }
    bool isLive() const { return m_live; }

    void onEnable() override;
    void onDisable() override;
    void onLateFrame() override;

    // Run by the renderer once per frame, after the late frame steps: picks the live rig
    // of each camera and moves the camera.
    static void driveCameras(std::span<VirtualCamera* const> rigs, float dt);

private:
    Vec2 target() const;
    // The target as framed: the dead zone's height and the lead (once per frame).
    Vec2 framed(Vec2 raw, float dt);
    float m_frameY = 0;  // the height the dead zone is centred on (target metres)
    float m_still = 0;   // seconds the target's height has not changed
    float m_lastY = 0, m_lastX = 0;
    float m_lead = 0;  // the current lead, metres
    bool m_framing = false;
    const SceneObject* m_framedTarget = nullptr;
    Vec2 m_state{};
    bool m_hasState = false;
    bool m_live = false;
    // Blend from the previous view when this rig became live.
    Vec2 m_blendFrom{};
    float m_blendFromSize = 0;
    float m_blendLeft = 0;
};

}  // namespace engine
