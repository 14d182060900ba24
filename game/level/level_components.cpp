#include "game/level/level_components.h"

#include "engine/content/component_registry.h"
#include "game/level/narration_controls.h"

void registerLevelComponents(engine::ComponentRegistry& registry) {
    registry.add<NarrationControls>("NarrationControls");
}
