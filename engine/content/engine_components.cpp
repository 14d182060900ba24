/*
 * Fills a registry with the engine's component types by calling the register function of each
 * runtime module in turn.
 */
#include "engine/anim/animator.h"
#include "engine/audio/audio_components.h"
#include "engine/content/component_registry.h"
#include "engine/physics/physics_components.h"
#include "engine/platform/spring_bone.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_components.h"

namespace engine {

// Each runtime module registers its own component types here.
void registerEngineComponents(ComponentRegistry& registry) {
    // ComponentRegistry::add replaces an existing name, so if two modules add the same one, the
    // later call wins.
    registerUiComponents(registry);
    registerPhysicsComponents(registry);
    registerAnimComponents(registry);
    registerSpringBoneComponents(registry);
    registerRenderComponents(registry);
    registerAudioComponents(registry);
}

}  // namespace engine
