#pragma once
// Swaying plants. RandomWind pushes the spring bones of its object with a gentle Perlin wind,
// each object at its own random offset, and for `windTime` seconds harder after interact().
// PlayerMoveBy calls interact() when the seed touches the object.

#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {
class SpringBone;
}

namespace game {

class RandomWind : public engine::Component {
public:
    static void fields(engine::Fields<RandomWind>& f);

    std::vector<engine::Ref<engine::SpringBone>> springBones;  // from the object's spring-bone manager
    bool isWindActive = true;
    float startValue = 0;  // drawn at start, in [0, 1]
    float speed = 0.05f;
    bool isStronger = false;
    float strongerScale = 3;
    float windTime = 1;  // seconds

    // A burst; overlapping bursts end with the first one to end.
    void interact();

    void onStart() override;
    void onFrame() override;

private:
    engine::Routine wind();
};

class PlayerMoveBy : public engine::Component {
public:
    void onAreaEnter(engine::Collider& other) override;
    void onContactBegin(engine::Contact& contact) override;

private:
    void touched(engine::Collider& other);
};

}  // namespace game
