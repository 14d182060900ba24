#pragma once
// A virtual camera: a rig that moves a real camera. It follows a target (an object, plus an
// offset) with damping, and can be pointed at another target at any time. Of all active
// rigs the one with the highest priority drives the camera (on a tie, the one activated
// last), so switching rigs on and off switches views; the move to a newly live rig blends
// over `blendTime` seconds.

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
    float blendTime = 0.5f;  // seconds to move the camera over when this rig goes live
    Ref<Camera> camera;      // empty: the main camera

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
    Vec2 m_state{};
    bool m_hasState = false;
    bool m_live = false;
    // Blend from the previous view when this rig became live.
    Vec2 m_blendFrom{};
    float m_blendFromSize = 0;
    float m_blendLeft = 0;
};

}  // namespace engine
