#include "game/game_components.h"

#include "engine/content/component_registry.h"
#include "game/core/event_pool.h"
#include "game/core/info_pool.h"

namespace game {

void registerGameComponents(engine::ComponentRegistry& registry) {
    registry.add<EventPool>("EventPool");
    registry.add<InfoPool>("InfoPool");
}

void registerAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = engine::ComponentRegistry::global();
    engine::registerEngineComponents(registry);
    registerGameComponents(registry);
}

}  // namespace game
