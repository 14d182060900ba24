#include "game/level/narration_controls.h"

#include "engine/content/component_registry.h"
#include "game/ui/dialogues.h"

void NarrationControls::fields(engine::Fields<NarrationControls>& f) {
    f.field("joystick", &NarrationControls::joystick).field("jumpButton", &NarrationControls::jumpButton);
}

void NarrationControls::onStart() {
    Dialogues* panels = Dialogues::Instance();
    if (!panels->joystick) panels->joystick = joystick;
    if (!panels->jumpButton) panels->jumpButton = jumpButton;
}
