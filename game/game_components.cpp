/*
 * Gathers the component types that scene files can name into one registry and installs the popup
 * service on a runtime. registerAllComponents() is the full entry point: it calls the engine's
 * registration, then each game module's own. The registry and the runtime belong to the caller.
 */
#include "game/game_components.h"

#include "engine/content/component_registry.h"
#include "engine/core/runtime.h"
#include "engine/register/engine_components.h"
#include "game/ads/ads_components.h"
#include "game/audio/audio_components.h"
#include "game/core/event_pool.h"
#include "game/core/info_pool.h"
#include "game/demo/demo_components.h"
#include "game/level/level_components.h"
#include "game/save/game_trigger.h"
#include "game/save/plant_manager.h"
#include "game/save/triggers_manager.h"
#include "game/ui/menu_components.h"
#include "game/ui/narrative_components.h"
#include "game/ui/plant_book.h"
#include "game/ui/popup_dialogue.h"
#include "game/world/mechanics_components.h"
#include "game/world/world_components.h"

namespace game {

// Adds just these five types, three of them with a field that scene files can set; the other
// modules' types come in through registerAllComponents().
void registerGameComponents(engine::ComponentRegistry& registry) {
    registry.add<EventPool>("EventPool");
    registry.add<InfoPool>("InfoPool");
    registry.add<GameTrigger>("GameTrigger").field("triggerName", &GameTrigger::triggerName);
    registry.add<TriggersManager>("TriggersManager").field("isGameFinished", &TriggersManager::isGameFinished);
    registry.add<PlantManager>("PlantManager").field("progressText", &PlantManager::progressText);
}

// A new module's register function has to be called here, or its types stay unknown to the
// registry.
void registerAllComponents(engine::ComponentRegistry& registry) {
    engine::registerEngineComponents(registry);
    registerGameComponents(registry);
    registerGameAudioComponents(registry);
    registerWorldComponents(registry);
    registerNarrativeComponents(registry);
    registerAdsComponents(registry);
    registerMechanicsComponents(registry);
    registerMenuComponents(registry);
    registerPlantBookComponents(registry);
    registerDemoComponents(registry);  // the runtime demo scene
    registerLevelComponents(registry);
}

void installGameSystems(engine::Runtime& runtime) {
    // Looked up by the Popups interface, so a runtime that already has an implementation keeps it.
    if (!runtime.system<Popups>()) runtime.addSystem<PopupDialogues>(runtime);
}

}  // namespace game
