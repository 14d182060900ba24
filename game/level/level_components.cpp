/*
 * Makes NarrationControls available to scene files under that name, in the caller's registry.
 */
#include "game/level/level_components.h"

#include "engine/content/component_registry.h"
#include "game/level/narration_controls.h"

namespace game {

void registerLevelComponents(engine::ComponentRegistry& registry) {
    registry.add<NarrationControls>("NarrationControls");
}

}  // namespace game
