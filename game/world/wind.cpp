/*
 * Writes one horizontal force, drawn from Perlin noise over game time, to the object's spring
 * bones each frame, and lets a touch strengthen it for a while. A collider whose object has
 * PlayerMovement reaches interact() on the touched object's wind; the routine started there only
 * sets and clears a flag, which onFrame reads.
 */
#include "game/world/wind.h"

#include "engine/anim/spring_bone.h"
#include "engine/content/component_registry.h"
#include "engine/core/game_clock.h"
#include "engine/core/perlin_noise.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "game/world/player_movement.h"

namespace game {

using namespace engine;

void RandomWind::fields(Fields<RandomWind>& f) {
    f.field("isWindActive", &RandomWind::isWindActive)
        .field("speed", &RandomWind::speed, Range{0, 1000})
        .field("strongerScale", &RandomWind::strongerScale, Range{0, 1000})
        .field("windTime", &RandomWind::windTime, Range{0, 3600});
}

void RandomWind::onStart() {
    springBones.clear();
    if (SpringBoneManager* m = getComponent<SpringBoneManager>())
        for (SpringBone* b : m->bones()) springBones.emplace_back(b);
    startValue = runtime().randomRange(0, 1);
}

void RandomWind::onFrame() {
    Vec3 force{};
    // Subtracting 0.5 lets the push go both ways: noise 0.9 at speed 0.05 gives 0.02, and a burst
    // at scale 3 makes it 0.06.
    if (isWindActive)
        force.x = (perlinNoise01(static_cast<float>(runtime().clock().time()), startValue) - 0.5f) * speed;
    if (isStronger) force = force * strongerScale;
    // Written even when zero, so the bones do not keep the last force once the wind is off.
    for (auto& ref : springBones)
        if (SpringBone* b = ref.get()) b->springForce = force;
}

void RandomWind::interact() { startRoutine(wind()); }

Routine RandomWind::wind() {
    isStronger = true;
    co_await waitSeconds(windTime);
    isStronger = false;
}

void PlayerMoveBy::onAreaEnter(Collider& other) { touched(other); }

void PlayerMoveBy::onContactBegin(Contact& contact) {
    if (contact.other) touched(*contact.other);
}

void PlayerMoveBy::touched(Collider& other) {
    if (!other.object().getComponent<PlayerMovement>()) return;
    if (RandomWind* w = getComponent<RandomWind>()) w->interact();
}

}  // namespace game
