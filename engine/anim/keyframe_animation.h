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
    void onFrame() override;

private:
    float length() const { return keys.empty() ? 0 : keys.back().time; }
    void fire(float after, float upTo);  // calls with after < time <= upTo
    void apply(const Key& k);

    Vec3 m_basePosition{};
    float m_baseRotation = 0;
    Vec3 m_baseScale{1, 1, 1};
    float m_time = 0;
    bool m_begun = false;
    bool m_finished = false;
};

// "KeyframeAnimation": loop, smooth, keys, calls (above).
void registerKeyframeAnimationComponents(ComponentRegistry& registry);

}  // namespace engine
