/*
 * Ties each level component class to the type name that scene files use for it, so renaming a
 * string here also means changing the scenes that name it.
 */
#include "game/level/level_components.h"

#include "engine/content/component_registry.h"
#include "game/level/keyframe_animation.h"
#include "game/level/narration_controls.h"
#include "game/level/parallax_layer.h"

void registerLevelComponents(engine::ComponentRegistry& registry) {
    registry.add<KeyframeAnimation>("KeyframeAnimation");
    registry.add<ParallaxLayer>("ParallaxLayer");
    registry.add<NarrationControls>("NarrationControls");
}
