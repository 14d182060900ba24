/*
 * Shows one camera object and hides the other while AreaOccupants counts a collider inside, and
 * swaps them back on an exit that leaves the area empty.
 */
#include "game/world/camera_zones.h"

#include "engine/content/component_registry.h"
#include "engine/core/scene_object.h"

namespace game {

using namespace engine;

void SwitchCamera::fields(Fields<SwitchCamera>& f) {
    f.field("turnOnCamera", &SwitchCamera::turnOnCamera).field("turnOffCamera", &SwitchCamera::turnOffCamera);
}

void SwitchCamera::onAreaEnter(Collider& other) {
    m_inside.enter(other);
    // Later entries ask for the same state again, so the first need not be told apart.
    show(true);
}

void SwitchCamera::onAreaExit(Collider& other) {
    if (m_inside.exit(other)) show(false);
}

void SwitchCamera::show(bool switched) {
    if (SceneObject* on = turnOnCamera.get()) on->setActive(switched);
    if (SceneObject* off = turnOffCamera.get()) off->setActive(!switched);
}

}  // namespace game
