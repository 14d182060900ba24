#pragma once
// A keyframed motion: the object's position, rotation and scale follow a list of keys, once or
// in a loop, from the first frame its object is active; calls wired in the scene file fire as
// the time passes theirs (a swing that sounds at its top and switches a part on only on its way
// down; a thing that grows from a speck when it appears). Game time: a paused game stands still.
//
// Scene file:
//   {"type": "KeyframeAnimation", "loop": true, "smooth": true,
//    "keys": [{"time": 0, "position": [0, 0], "rotation": 0, "scale": [1, 1]}, ...],
//    "calls": [{"time": 0.4, "target": "@Arm#Bell", "call": "ring"},
//              {"time": 0.9, "target": "@Arm/Blade", "call": "setActive", "argument": false}]}
// Positions are offsets from where the object stands at start (in its parent's space),
// rotations are added to its own, scales multiply its own. A key may leave out any of the
// three: it keeps the previous key's value. Key times rise; the last one is the length of a
// loop. A call is an operation that the target's component type lists (as a button's are).
//
// Far from every camera (more than one view size outside each view, with all that it may
// reach and draw; a motion with calls half a view farther still, beyond hearing) a motion
// rests: it takes no frame steps and its object stands still, and the renderer's near-view
// watch wakes it once a camera comes near. Its time goes on meanwhile: on waking it catches up
// at once to the phase it would have had, and fires the calls it passed, each once in its
// order, but of a loop only those of its last round (what they switch stands as it would; a
// sound among them starts late, where it is not heard yet). A finished motion takes no frame
// steps at all. See docs/decisions.md.

#include <functional>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class ComponentRegistry;

class KeyframeAnimation : public Component {
public:
    struct Key {
        float time = 0;
        Vec2 position{};
        float rotation = 0;
        Vec2 scale{1, 1};
    };
    struct Call {
        float time = 0;
        std::function<void()> run;  // bound once the file is built
    };

    static void fields(Fields<KeyframeAnimation>& f);
    bool loop = false;
    bool smooth = true;  // ease in and out between keys (else linear)
    std::vector<Key> keys;
    std::vector<Call> calls;

    // Seconds into the motion (within one loop).
    float time() const { return m_time; }
    bool finished() const { return m_finished; }
    // The pose at `t` seconds, as offsets from the start pose.
    Key sample(float t) const;
    // Advances `dt` seconds of the motion, firing the calls whose time it passes.
    void advance(float dt);

    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;
    // Whether it rests, far from every camera (see above).
    bool resting() const { return m_resting; }

    // Frames between two looks at whether it is far from every camera.
    static constexpr uint64_t kRestCheckFrames = 4;

private:
    float length() const { return keys.empty() ? 0 : keys.back().time; }
    void fire(float after, float upTo);  // calls with after < time <= upTo
    void apply(const Key& k);
    // Advances `seconds` that passed while it rested: whole rounds of a loop pass unseen.
    void catchUp(double seconds);
    // Metres from its object's position that it may draw in over its motion.
    float reach() const;
    void rest();

    Vec3 m_basePosition{};
    float m_baseRotation = 0;
    Vec3 m_baseScale{1, 1, 1};
    float m_time = 0;
    bool m_begun = false;
    bool m_finished = false;
    bool m_resting = false;
    double m_restedAt = 0;      // game time when it began to rest
    double m_owed = 0;          // seconds it rested, caught up in its next frame step
    uint64_t m_checkPhase = 0;  // spreads the motions' checks over the frames
    uint64_t m_watch = 0;       // the renderer's near-view watch while resting
};

// "KeyframeAnimation": loop, smooth, keys, calls (above).
void registerKeyframeAnimationComponents(ComponentRegistry& registry);

}  // namespace engine
