/*
 * Carries a touch through to its consequences: an area or contact callback goes to colliderPlayer,
 * which kills the seed and starts fullyKill; that routine waits, calls trigger() for the world
 * change, saves and finishes the death. trigger() asks TriggersManager first, so the change is
 * made once while the killing can repeat. Enemy moves its body towards the seed on stay reports,
 * and HoeScript passes calls on to a sound and to the hazard on its own object.
 */
#include "game/world/hazards.h"

#include <algorithm>
#include <exception>

#include "engine/audio/event_emitter.h"
#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/rigid_body.h"
#include "game/audio/audio_manager.h"
#include "game/save/plant_manager.h"
#include "game/save/save_load_manager.h"
#include "game/save/triggers_manager.h"
#include "game/world/player_movement.h"
#include "game/world/world_narration.h"

namespace game {

using namespace engine;

void KilledByItToSpawn::onAreaEnter(Collider& other) {
    if (!useCollider) colliderPlayer(other);
}

void KilledByItToSpawn::onContactBegin(Contact& contact) {
    if (useCollider && contact.other) colliderPlayer(*contact.other);
}

void KilledByItToSpawn::colliderPlayer(Collider& collision) {
    // A collider of a child object (the sprout) does not count: the seed's own body does.
    PlayerMovement* seed = collision.object().getComponent<PlayerMovement>();
    // Die sets isDead at once, so further touches by a dead seed start no second routine.
    if (!seed || seed->isDead) return;
    seed->Die(destoryPlayerCollider);
    player = seed;
    if (makeSoundWhenKill)
        if (AudioManager* audio = AudioManager::Instance()) audio->playWater();
    // Read after Die, which raises the count, so the number belongs to this death.
    startRoutine(fullyKill(seed->deathCount()));
}

Routine KilledByItToSpawn::fullyKill(uint64_t death) {
    // The panel gets the list as it is now; a change below is for this hazard's later deaths.
    if (WorldNarration* n = worldNarration()) n->scheduleGameOverText(showDeathString, imageToShow.get(), 3);
    co_await waitSeconds(1.5f);
    bool grewSomething = false;
    try {
        bool anyNew = false;
        // Looked at before trigger(), which switches these objects on; afterwards none of them
        // would look new.
        for (auto& o : spawnObject)
            if (o && !o->activeSelf()) anyNew = true;
        trigger();
        if (anyNew) {
            PlantManager::Instance()->addProgress(progressAmount);
            grewSomething = true;
        }
    } catch (const std::exception& e) {
        // The death still runs its course: the seed must be able to come back.
        log::error("the world change of '" + object().name() + "' failed: " + e.what());
    }
    if (!grewSomething) {
        auto it = std::find(showDeathString.begin(), showDeathString.end(), "increaseProgress");
        if (it != showDeathString.end()) showDeathString.erase(it);
    }
    if (SaveLoadManager* saves = SaveLoadManager::Instance()) saves->saveGame();
    if (PlayerMovement* seed = player.get()) seed->FullyDie(death);
    if (shouldGameEnd)
        if (SceneObject* hint = gameoverHint.get()) hint->setActive(true);
}

void KilledByItToSpawn::trigger() {
    GameTrigger::trigger();
    TriggersManager* triggers = TriggersManager::Instance();
    if (triggers->IsTriggered(this)) return;
    triggers->trigger(this);
    PlantManager::Instance()->unlockPlant(plantName);
    // The loops below and the rest of fullyKill still use this object, so the destruction must not
    // take effect before they finish.
    if (shouldDestroyself) runtime().destroy(&object());
    for (auto& ref : destroyObject)
        if (SceneObject* o = ref.get(); o && o->activeSelf()) o->setActive(false);
    for (auto& ref : spawnObject)
        if (SceneObject* o = ref.get(); o && !o->activeSelf()) o->setActive(true);
}

void Enemy::onStart() { m_body = getComponent<RigidBody>(); }

void Enemy::onPhysicsStep() { ++m_step; }

void Enemy::onAreaStay(Collider& other) {
    if (!other.object().getComponent<PlayerMovement>()) return;
    // Every collider of the enemy and of the seed reports the same stay: one move per step.
    if (m_movedAt == m_step) return;
    RigidBody* body = m_body.get();
    if (!body) return;
    const Vec3 towards = other.object().position() - object().position();
    const float distance = towards.length();
    // Standing on the seed: no direction to go in.
    if (!(distance > 1e-6f)) return;
    // Set only past the checks above, so a stay that cannot move the body does not use up the
    // step.
    m_movedAt = m_step;
    const Vec2 dir = towards.xy() / distance;
    const Vec3 here = object().position();
    // An offset of (3, 4, 0) has length 5 and gives dir (0.6, 0.8); at 1 m/s and a 0.02 s step the
    // body goes 0.012 m across and 0.016 m up.
    body->movePosition(here.xy() + dir * (runtime().clock().fixedDeltaTime() * moveSpeed));
}

// The emitter may sit on a child, the hazard must be on this object; if either is missing, its
// calls do nothing.
void HoeScript::onStart() {
    m_emitter = object().getComponentInChildren<EventEmitter>();
    m_kill = getComponent<KilledByItToSpawn>();
}

void HoeScript::playSound() {
    if (EventEmitter* e = m_emitter.get()) e->play();
}

void HoeScript::killScriptVisible(bool isVisible) {
    if (KilledByItToSpawn* k = m_kill.get()) k->setEnabled(isVisible);
}

}  // namespace game
