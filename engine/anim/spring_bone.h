#pragma once
// Spring bones: a chain of joints rooted at its object that bends under a force (wind, a
// player brushing past) and springs back, damped. The simulation runs in fixed sub-steps
// of game time, so it sways the same at any frame rate and stands still while paused.
// The joint positions are for drawing the chain (a tapered chain).
//
// Far from every camera (more than one view size outside each view) a bone rests: it stops
// simulating and keeps its pose, and takes up its sway again from there once a camera comes
// near. Nobody sees a resting bone, so resting changes nothing on screen. A swaying bone looks
// every few frames whether it is far, against the view boxes the renderer keeps; a resting one
// takes no frame steps at all: the renderer's grid of near-view watches wakes it, so a world
// of resting plants costs nothing a frame.
//
// Scene file:
//   "SpringBone":        jointCount, segmentLength, direction [x, y], stiffness, tipStiffness,
//                        damping, forceScale, springForce [x, y(, z)]
//   "SpringBoneManager": springBones ["@Path#SpringBone", ...] (empty: those on its object
//                        and its children, found at start)

#include <cstdint>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/joint_chain.h"

namespace engine {

class ComponentRegistry;

class SpringBone : public Component, public JointChainSource {
public:
    // Its scene-file fields, with their ranges and names (spring_bone.cpp).
    static void fields(Fields<SpringBone>& f);
    int jointCount = 4;           // joints after the root
    float segmentLength = 0.25f;  // metres between joints (times the object's scale)
    Vec2 direction{0, 1};         // the chain at rest, in the object's local space
    float stiffness = 80;         // 1/s^2: pull of a joint back to its rest place, at the root
    float tipStiffness = 30;      // the same at the tip; joints between take a blend
    float damping = 6;            // 1/s: how fast a sway dies out
    float forceScale = 40;        // acceleration (m/s^2) per unit of springForce
    Vec3 springForce{};           // written by whoever blows on it; acts on every joint

    // World positions, root first (jointCount + 1 of them); the rest pose before the first
    // step. A teleport of the object carries the chain along; a quick move leaves the tip
    // trailing.
    const std::vector<Vec2>& joints() const;
    bool chainJoints(std::vector<Vec2>& out) const override;
    // Where the joints would be at rest now.
    std::vector<Vec2> restPose() const;
    // Back to the rest pose with no motion.
    void reset();
    // Advances `dt` seconds of sway (onFrame does this with the frame's game time).
    void simulate(float dt);

    void onEnable() override;
    void onDisable() override;
    void onFrame() override;
    // Whether onFrame left it resting (far from every camera).
    bool resting() const { return m_resting; }

    static constexpr float kSubStep = 1.0f / 120.0f;
    // Frames between two looks at whether it is near a camera.
    static constexpr uint64_t kRestCheckFrames = 4;

private:
    void substep(float h);
    float reach() const;
    bool farFromEveryView() const;
    void rest();
    void wake();
    mutable std::vector<Vec2> m_joints, m_velocity;  // remade when jointCount changes
    float m_accumulator = 0;
    bool m_resting = false;
    uint64_t m_checkPhase = 0;  // spreads the bones' checks over the frames
    uint64_t m_watch = 0;       // the renderer's near-view watch while resting
};

// Holds the bones of one swaying thing (so that one wind component drives them all).
class SpringBoneManager : public Component {
public:
    // Its scene-file fields, with their ranges and names (spring_bone.cpp).
    static void fields(Fields<SpringBoneManager>& f);
    std::vector<Ref<SpringBone>> springBones;

    // The bones still alive. With none given, those on its object and its children are
    // found by the first call or the start step, whichever comes first (a neighbour may
    // ask in its own start step, before this one's).
    std::vector<SpringBone*> bones();
    // Sets every bone's spring force.
    void setSpringForce(Vec3 force);
    void onStart() override { findBones(); }

private:
    void findBones();
    bool m_searched = false;
};

void registerSpringBoneComponents(ComponentRegistry& registry);

}  // namespace engine
