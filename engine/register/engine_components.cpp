/*
 * Passes the caller's registry through seven module functions in a fixed order, widgets first and
 * audio last. It keeps no state and registers nothing itself; a new module needs its header
 * included above and its call added below.
 */
#include "engine/register/engine_components.h"

#include "engine/anim/animator.h"
#include "engine/anim/keyframe_animation.h"
#include "engine/anim/spring_bone.h"
#include "engine/audio/audio_components.h"
#include "engine/content/component_registry.h"
#include "engine/physics/physics_components.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_components.h"

namespace engine {

void registerEngineComponents(ComponentRegistry& registry) {
    registerUiComponents(registry);
    registerPhysicsComponents(registry);
    registerAnimComponents(registry);
    registerKeyframeAnimationComponents(registry);
    registerSpringBoneComponents(registry);
    registerRenderComponents(registry);
    registerAudioComponents(registry);
}

}  // namespace engine
