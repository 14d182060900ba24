#pragma once
// Hazards and what grows from them. A hazard kills the seed on touch; 1.5 s of game time later
// its one-shot world change happens (the plant grows, a spawn point opens, obstacles go), the
// progress rises when something new appeared, the game is saved and the seed is fully dead;
// the narration panel follows at 3 s. A hazard that stays keeps killing without changing the
// world again. A load replays the world change of every fired hazard without the rest.
//
// Enemy chases the seed while it is inside its area; HoeScript lets the hoe's swing switch its
// sound and its deadly phase.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/save/game_trigger.h"

namespace engine {
class Collider;
class EventEmitter;
class RigidBody;
}  // namespace engine

namespace game {

class PlayerMovement;

class KilledByItToSpawn : public GameTrigger {
public:
    static void fields(engine::Fields<KilledByItToSpawn>& f);

    std::vector<engine::Ref<engine::SceneObject>> spawnObject;
    std::vector<engine::Ref<engine::SceneObject>> destroyObject;
    std::vector<std::string> showDeathString;
    bool shouldDestroyself = true;
    int32_t progressAmount = 0;
    bool useCollider = false;
    bool destoryPlayerCollider = true;
    engine::Ref<PlayerMovement> player;  // the seed killed last
    bool shouldGameEnd = false;
    engine::Ref<engine::SceneObject> gameoverHint;
    bool makeSoundWhenKill = false;
    engine::Ref<engine::SceneObject> imageToShow;
    std::string plantName;

    // The kill: only the seed's own colliders count, and only a living seed.
    void colliderPlayer(engine::Collider& collision);
    // The world change of this hazard, at most once (marked in the trigger registry).
    void trigger() override;
    const std::string* grownPlant() const override { return &plantName; }

    void onAreaEnter(engine::Collider& other) override;
    void onContactBegin(engine::Contact& contact) override;

private:
    // `death`: the seed's death number when it was killed, so a late end leaves a new life be.
    engine::Routine fullyKill(uint64_t death);
};

class Enemy : public engine::Component {
public:
    static void fields(engine::Fields<Enemy>& f);
    float moveSpeed = 1;  // metres per second

    void onStart() override;
    void onPhysicsStep() override;
    void onAreaStay(engine::Collider& other) override;

private:
    engine::Ref<engine::RigidBody> m_body;
    uint64_t m_step = 0;                // physics steps so far
    uint64_t m_movedAt = ~uint64_t{0};  // the step of the last move: one move per step
};

class HoeScript : public engine::Component {
public:
    // Key frames of the swing animation.
    void playSound();
    void killScriptVisible(bool isVisible);

    void onStart() override;

private:
    engine::Ref<engine::EventEmitter> m_emitter;
    engine::Ref<KilledByItToSpawn> m_kill;
};

}  // namespace game
