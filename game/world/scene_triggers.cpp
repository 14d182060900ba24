/*
 * Responds to the seed entering or leaving an area by waking an object or driving a narration
 * panel, and adds two one-time effects for plants and markers. Area callbacks first drop colliders
 * that aren't the seed's, then the text trigger consults its occupant record so that several
 * colliders count as one visit.
 */
#include "game/world/scene_triggers.h"

#include "engine/content/component_registry.h"
#include "engine/render/sprite_renderer.h"
#include "game/audio/audio_manager.h"
#include "game/world/player_movement.h"
#include "game/world/world_narration.h"

namespace game {

using namespace engine;

namespace {
// Looks at the collider's own object and not its parent, so a collider on a child of the seed
// doesn't count here.
bool isSeed(Collider& c) { return c.object().getComponent<PlayerMovement>() != nullptr; }
}  // namespace

void TriggerToSpawn::fields(Fields<TriggerToSpawn>& f) { f.field("spawnItem", &TriggerToSpawn::spawnItem); }

void TriggerToSpawn::onAreaEnter(Collider& other) {
    if (!isSeed(other)) return;
    // The item stays active after the seed leaves, so later entries find activeSelf() true and
    // change nothing.
    if (SceneObject* item = spawnItem.get(); item && !item->activeSelf()) item->setActive(true);
}

void TrigerToShowAction::fields(Fields<TrigerToShowAction>& f) {
    f.field("actionTitle", &TrigerToShowAction::actionTitle).field("isGameover", &TrigerToShowAction::isGameover);
}

void TrigerToShowAction::onAreaEnter(Collider& other) {
    if (!isSeed(other)) return;
    if (!m_inside.enter(other)) return;  // already shown for another of the seed's colliders
    WorldNarration* n = worldNarration();
    if (!n) return;
    if (isGameover) n->showGameOverText(actionTitle);
    else n->showActionText(actionTitle);
}

void TrigerToShowAction::onAreaExit(Collider& other) {
    if (!isSeed(other)) return;
    // With two colliders inside, the first exit keeps the text up and the second hides it.
    if (!m_inside.exit(other)) return;
    WorldNarration* n = worldNarration();
    if (!n) return;
    if (isGameover) n->hideGameOverText();
    else n->hideActionText();
}

void GrowPlant::onStart() {
    if (AudioManager* audio = AudioManager::Instance()) audio->playPlantGrow();
}

void DisableWhenAwake::onCreate() {
    if (SpriteRenderer* sprite = getComponent<SpriteRenderer>()) sprite->setEnabled(false);
}

}  // namespace game
