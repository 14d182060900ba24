/*
 * At start, passes the scene's joystick and jump button to the shared Dialogues panels and adds
 * this object to what the HideUIView overlays hide.
 */
#include "game/level/narration_controls.h"

#include "engine/content/component_registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "game/ui/dialogues.h"
#include "game/ui/hide_ui_view.h"

namespace game {

void NarrationControls::fields(engine::Fields<NarrationControls>& f) {
    f.field("joystick", &NarrationControls::joystick)
        .field("jumpButton", &NarrationControls::jumpButton)
        .field("hideWithInterface", &NarrationControls::hideWithInterface);
}

void NarrationControls::onStart() {
    Dialogues* panels = Dialogues::Instance();
    // Each reference is tested by itself, so one can be kept while the other is filled in.
    if (!panels->joystick) panels->joystick = joystick;
    if (!panels->jumpButton) panels->jumpButton = jumpButton;
    if (!hideWithInterface) return;
    // The overlays wait inactive until the settings call them up.
    for (HideUIView* overlay : runtime().findAll<HideUIView>(true)) {
        bool listed = false;
        // Compares by object identity, so an overlay that already lists this object does not get
        // it twice.
        for (auto& o : overlay->objectsToHide) listed = listed || o.get() == &object();
        if (!listed) overlay->objectsToHide.emplace_back(&object());
    }
}

}  // namespace game
