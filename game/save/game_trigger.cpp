/*
 * Settles the trigger's name before registering it, so the registry is handed a named trigger;
 * firing only logs.
 */
#include "game/save/game_trigger.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "game/save/triggers_manager.h"

namespace game {

void GameTrigger::onCreate() {
    if (triggerName.empty()) triggerName = object().name();
    TriggersManager::Instance()->addTrigger(this);
}

void GameTrigger::trigger() { engine::log::info("trigger " + triggerName); }

}  // namespace game
