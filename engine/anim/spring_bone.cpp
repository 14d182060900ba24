#include "engine/anim/spring_bone.h"

#include <algorithm>
#include <cmath>

#include "engine/content/component_registry.h"
#include "engine/core/game_clock.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"

namespace engine {
namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kMaxCatchUp = 0.25f;  // seconds of sway one frame may owe, at most

Vec2 rotate(Vec2 v, float degrees) {
    float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}
}  // namespace

std::vector<Vec2> SpringBone::restPose() const {
    int n = std::max(jointCount, 0);
    std::vector<Vec2> out;
    out.reserve(static_cast<size_t>(n) + 1);
    SceneObject& o = object();
    Vec3 scale = o.lossyScale();
    Vec2 dir = rotate(Vec2{direction.x * scale.x, direction.y * scale.y}.normalized(), o.rotation());
    float len = segmentLength * std::max(std::fabs(scale.x), std::fabs(scale.y));
    Vec2 p = o.position().xy();
    out.push_back(p);
    for (int i = 0; i < n; ++i) out.push_back(p += dir * len);
    return out;
}

void SpringBone::reset() {
    m_joints = restPose();
    m_velocity.assign(m_joints.size(), Vec2{});
    m_accumulator = 0;
}

void SpringBone::onEnable() {
    reset();
    m_resting = false;
    resumeFrameSteps();  // it may have been disabled while resting
    // Spread by place, not by some shared counter, so every run checks on the same frames.
    Vec2 p = object().position().xy();
    m_checkPhase = static_cast<uint64_t>(static_cast<int64_t>(std::floor(p.x * 7.0f + p.y * 13.0f))) % kRestCheckFrames;
}

void SpringBone::onDisable() {
    if (m_watch)
        if (Renderer* r = runtime().system<Renderer>()) r->unwatchNearView(m_watch);
    m_watch = 0;
}

float SpringBone::reach() const {
    Vec3 scale = object().lossyScale();
    return segmentLength * std::max(std::fabs(scale.x), std::fabs(scale.y)) *
           static_cast<float>(std::max(jointCount, 0));
}

bool SpringBone::farFromEveryView() const {
    const Renderer* r = runtime().system<Renderer>();
    if (!r) return false;
    Vec2 root = object().position().xy();
    const float reach = this->reach();
    return !r->nearView(Aabb{root, root}.expanded({reach, reach}));
}

void SpringBone::rest() {
    Renderer* r = runtime().system<Renderer>();
    if (!r) return;
    m_resting = true;
    m_watch = r->watchNearView(object(), reach(), [this] {
        m_watch = 0;
        wake();
        resumeFrameSteps();
    });
    Component::onFrame();  // no frame steps until the watch wakes it
}

void SpringBone::wake() {
    m_resting = false;
    // Carried along if its object moved meanwhile; the sway goes on from the kept pose.
    if (!m_joints.empty()) {
        Vec2 shift = object().position().xy() - m_joints[0];
        for (Vec2& p : m_joints) p += shift;
    }
    m_accumulator = 0;
}

void SpringBone::onFrame() {
    if ((runtime().clock().frameCount() + m_checkPhase) % kRestCheckFrames == 0 && farFromEveryView()) {
        rest();
        return;
    }
    simulate(runtime().clock().deltaTime());
}

const std::vector<Vec2>& SpringBone::joints() const {
    if (m_joints.size() != static_cast<size_t>(std::max(jointCount, 0)) + 1) {
        m_joints = restPose();
        m_velocity.assign(m_joints.size(), Vec2{});
    }
    return m_joints;
}

bool SpringBone::chainJoints(std::vector<Vec2>& out) const {
    if (!enabled()) return false;
    out = joints();
    if (m_resting && !out.empty()) {
        // Drawn (or culled) where its object is now, should that have moved while it rested.
        Vec2 shift = object().position().xy() - out[0];
        for (Vec2& p : out) p += shift;
    }
    return true;
}

void SpringBone::simulate(float dt) {
    joints();  // the chain follows a changed joint count
    if (!(dt > 0)) return;
    m_accumulator = std::min(m_accumulator + dt, kMaxCatchUp);
    while (m_accumulator >= kSubStep) {
        substep(kSubStep);
        m_accumulator -= kSubStep;
    }
}

void SpringBone::substep(float h) {
    SceneObject& o = object();
    Vec3 scale = o.lossyScale();
    Vec2 dir = rotate(Vec2{direction.x * scale.x, direction.y * scale.y}.normalized(), o.rotation());
    float len = segmentLength * std::max(std::fabs(scale.x), std::fabs(scale.y));
    // Explicit steps stay stable while k*h^2 and c*h stay well below 1.
    float kRoot = std::clamp(stiffness, 0.0f, 0.25f / (h * h));
    float kTip = std::clamp(tipStiffness, 0.0f, 0.25f / (h * h));
    float c = std::clamp(damping, 0.0f, 0.5f / h);
    Vec2 push = Vec2{springForce.x, springForce.y} * forceScale;

    Vec2 rootBefore = m_joints[0];
    Vec2 root = o.position().xy();  // the root goes where the object goes
    if (Vec2::distance(root, rootBefore) > 2 * len * static_cast<float>(m_joints.size())) {
        // A teleport (respawn, scene set-up) carries the whole chain along without a jolt.
        for (Vec2& p : m_joints) p += root - rootBefore;
        m_velocity.assign(m_joints.size(), Vec2{});
        rootBefore = root;
    }
    m_joints[0] = root;
    m_velocity[0] = (root - rootBefore) / h;
    const size_t n = m_joints.size();
    for (size_t i = 1; i < n; ++i) {
        float t = n > 2 ? static_cast<float>(i - 1) / static_cast<float>(n - 2) : 0.0f;
        float k = lerp(kRoot, kTip, t);
        Vec2 parent = m_joints[i - 1];
        // Each segment wants to go on in its parent segment's direction (the first one in
        // the rest direction), so a bend adds up towards the tip like a stem's.
        Vec2 along = i >= 2 ? (parent - m_joints[i - 2]).normalized() : dir;
        if (along.lengthSquared() == 0) along = dir;
        Vec2 rest = parent + along * len;
        Vec2 before = m_joints[i];
        // Damping acts on the motion relative to the parent (bending), plus a little air drag.
        Vec2 relative = m_velocity[i] - m_velocity[i - 1];
        Vec2 accel = (rest - before) * k - relative * c - m_velocity[i] * (0.2f * c) + push;
        Vec2 v = m_velocity[i] + accel * h;
        Vec2 p = before + v * h;
        // Keep the segment's length; the velocity is what the joint really did.
        Vec2 arm = p - parent;
        float l = arm.length();
        p = l > 1e-6f ? parent + arm * (len / l) : rest;
        m_velocity[i] = (p - before) / h;
        m_joints[i] = p;
    }
}

std::vector<SpringBone*> SpringBoneManager::bones() {
    findBones();
    std::vector<SpringBone*> out;
    for (const auto& r : springBones)
        if (SpringBone* b = r.get()) out.push_back(b);
    return out;
}

void SpringBoneManager::setSpringForce(Vec3 force) {
    for (SpringBone* b : bones()) b->springForce = force;
}

void SpringBoneManager::findBones() {
    if (m_searched) return;
    m_searched = true;
    if (!springBones.empty()) return;
    std::vector<SceneObject*> stack{&object()};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        for (SpringBone* b : o->getComponents<SpringBone>()) springBones.emplace_back(b);
        auto& ch = o->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(it->get());
    }
}

// A joint count of 1e9 would allocate; stiffness and damping past these make the chain
// blow up in one step.
void SpringBone::fields(Fields<SpringBone>& f) {
    f.field("jointCount", &SpringBone::jointCount, Range{0, 256})
        .field("segmentLength", &SpringBone::segmentLength, kExtentRange)
        .field("direction", &SpringBone::direction, Range{-1e3, 1e3})
        .field("stiffness", &SpringBone::stiffness, Range{0, 1e4})
        .field("tipStiffness", &SpringBone::tipStiffness, Range{0, 1e4})
        .field("damping", &SpringBone::damping, Range{0, 1e3})
        .field("forceScale", &SpringBone::forceScale, Range{-1e4, 1e4})
        .field("springForce", &SpringBone::springForce, Range{-1e4, 1e4});
}

void SpringBoneManager::fields(Fields<SpringBoneManager>& f) {
    f.field("springBones", &SpringBoneManager::springBones);
}

void registerSpringBoneComponents(ComponentRegistry& registry) {
    registry.add<SpringBone>("SpringBone");
    registry.add<SpringBoneManager>("SpringBoneManager");
}

}  // namespace engine
