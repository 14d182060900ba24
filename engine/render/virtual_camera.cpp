/*
 * Moves each rig towards its target in the late frame step, then lets one rig per camera write its
 * position and lens size to that camera. Enabling and disabling a rig adds it to and removes it
 * from the renderer's list. The camera step reads the state left by the late frame step, so it has
 * to run second.
 */
#include "engine/render/virtual_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_clock.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine {
// With nothing to follow, the rig's own state is the goal, so it holds still; before it has a
// state, its object's position serves. The offset applies only to a followed object.
Vec2 VirtualCamera::target() const {
    if (SceneObject* t = follow.get()) return t->position().xy() + offset;
    return m_hasState ? m_state : object().position().xy();
}

void VirtualCamera::snap() {
    m_state = target();
    m_hasState = true;
}

void VirtualCamera::onEnable() {
    // The first late frame puts the rig on its target, after code has set it up.
    m_hasState = false;
    if (Renderer* r = runtime().system<Renderer>()) r->add(this);
}

void VirtualCamera::onDisable() {
    // Makes the rig count as newly live when it next wins a camera, so its blend start is captured
    // afresh.
    m_live = false;
    if (Renderer* r = runtime().system<Renderer>()) r->remove(this);
}

void VirtualCamera::onLateFrame() {
    float dt = runtime().clock().deltaTime();
    Vec2 goal = target();
    if (damping <= 0 || !m_hasState) {
        m_state = goal;
    } else {
        // Frame-rate independent exponential approach.
        float k = 1.0f - std::exp(-dt / damping);
        // With damping 0.3, one step of 0.3 s closes 63% of the gap; two steps of 0.15 s close 39%
        // each and leave the same 37%.
        m_state += (goal - m_state) * k;
    }
    m_hasState = true;
    object().setPosition({m_state.x, m_state.y, object().position().z});
}

void VirtualCamera::driveCameras(std::span<VirtualCamera* const> rigs, float dt) {
    // Group by the camera each rig drives.
    std::vector<std::pair<Camera*, VirtualCamera*>> live;
    for (VirtualCamera* v : rigs) {
        if (!v->isActiveAndEnabled()) continue;
        Camera* cam = v->camera.get() ? v->camera.get() : Camera::main();
        if (!cam) continue;
        auto it = std::find_if(live.begin(), live.end(), [&](auto& p) { return p.first == cam; });
        if (it == live.end()) live.push_back({cam, v});
        else if (v->priority >= it->second->priority)
            it->second = v;  // rigs register as they are enabled: later ones win ties
    }
    // A rig that lost its camera must drop the flag, or winning again would skip the blend setup
    // below.
    for (VirtualCamera* v : rigs)
        if (v->m_live && std::none_of(live.begin(), live.end(), [&](auto& p) { return p.second == v; }))
            v->m_live = false;
    for (auto& [cam, v] : live) {
        SceneObject& co = cam->object();
        if (!v->m_live) {
            v->m_live = true;
            // The start is the camera's present view, even halfway through another blend, so an
            // interrupted move continues without a jump.
            v->m_blendFrom = co.position().xy();
            v->m_blendFromSize = cam->orthographicSize;
            // The first rig on a camera cuts; later switches blend.
            v->m_blendLeft = cam->rigDriven ? v->blendTime : 0;
            cam->rigDriven = true;
        }
        Vec2 pos = v->m_state;
        float size = v->orthographicSize > 0 ? v->orthographicSize : cam->orthographicSize;
        if (v->m_blendLeft > 0 && v->blendTime > 0) {
            v->m_blendLeft = std::max(0.0f, v->m_blendLeft - dt);
            // With blendTime 0.5 and 0.375 s left, t is 0.25, eased to about 0.16. The end point
            // is the rig's current state, so the blend lands on a moving target.
            float t = 1.0f - v->m_blendLeft / v->blendTime;
            t = t * t * (3 - 2 * t);  // ease in and out
            pos = v->m_blendFrom + (pos - v->m_blendFrom) * t;
            size = lerp(v->m_blendFromSize, size, t);
        }
        co.setPosition({pos.x, pos.y, co.position().z});
        cam->orthographicSize = size;
    }
}

}  // namespace engine
