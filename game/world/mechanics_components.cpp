/*
 * Ties the mechanics to scene data: registerMechanicsComponents enters each component type under a
 * name, with the methods that can be called by name as operations, and the fields functions bind
 * named values to members. The strings are the link to the data, so a class or member can be
 * renamed while its string stays, but a changed string no longer matches what the data holds.
 */
#include "game/world/mechanics_components.h"

#include "engine/content/component_registry.h"
#include "game/save/save_load_manager.h"
#include "game/world/camera_zones.h"
#include "game/world/hazards.h"
#include "game/world/platforms.h"
#include "game/world/scene_triggers.h"
#include "game/world/tunnels.h"
#include "game/world/wind.h"

namespace game {

using namespace engine;

// triggerName is inherited from GameTrigger. player is left out because colliderPlayer sets it at
// each kill. The range lets progressAmount be negative as well.
void KilledByItToSpawn::fields(Fields<KilledByItToSpawn>& f) {
    f.field("triggerName", &KilledByItToSpawn::triggerName)
        .field("spawnObject", &KilledByItToSpawn::spawnObject)
        .field("destroyObject", &KilledByItToSpawn::destroyObject)
        .field("showDeathString", &KilledByItToSpawn::showDeathString)
        .field("shouldDestroyself", &KilledByItToSpawn::shouldDestroyself)
        .field("progressAmount", &KilledByItToSpawn::progressAmount, Range{-1000, 1000})
        .field("useCollider", &KilledByItToSpawn::useCollider)
        .field("destoryPlayerCollider", &KilledByItToSpawn::destoryPlayerCollider)
        .field("shouldGameEnd", &KilledByItToSpawn::shouldGameEnd)
        .field("gameoverHint", &KilledByItToSpawn::gameoverHint)
        .field("makeSoundWhenKill", &KilledByItToSpawn::makeSoundWhenKill)
        .field("imageToShow", &KilledByItToSpawn::imageToShow)
        .field("plantName", &KilledByItToSpawn::plantName);
}

// The range starts at 0 because a negative speed would move the enemy away from the seed.
void Enemy::fields(Fields<Enemy>& f) { f.field("moveSpeed", &Enemy::moveSpeed, Range{0, 1000}); }

void registerMechanicsComponents(ComponentRegistry& registry) {
    registry.add<SaveLoadManager>("SaveLoadManager").operation("exitApp", &SaveLoadManager::exitApp);
    registry.add<KilledByItToSpawn>("KilledByItToSpawn");
    registry.add<Enemy>("Enemy");
    // HoeScript binds no fields: it looks up its sound and its hazard in onStart.
    registry.add<HoeScript>("HoeScript")
        .operation("playSound", &HoeScript::playSound)
        .operation("killScriptVisible", &HoeScript::killScriptVisible);
    registry.add<UndergroundGenerator>("UndergroundGenerator");
    registry.add<VerticalPlatform>("VerticalPlatform").operation("changeLayerBack", &VerticalPlatform::changeLayerBack);
    registry.add<RandomWind>("RandomWind").operation("interact", &RandomWind::interact);
    registry.add<PlayerMoveBy>("PlayerMoveBy");
    registry.add<SwitchCamera>("SwitchCamera");
    registry.add<TriggerToSpawn>("TriggerToSpawn");
    registry.add<TrigerToShowAction>("TrigerToShowAction");
    registry.add<GrowPlant>("GrowPlant");
    registry.add<DisableWhenAwake>("DisableWhenAwake");
}

}  // namespace game
