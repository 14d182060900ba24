#pragma once
// Hands the scene's on-screen controls to the narration panels, which hide them while the
// game-over panel is up: the panels come in a canvas prefab that cannot name the scene's own
// objects. A reference the panels already hold is kept.
//
// Scene file: {"type": "NarrationControls", "joystick": "@Controls/Joystick", "jumpButton": "@Controls/JumpButton"}

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

class NarrationControls : public engine::Component {
public:
    static void fields(engine::Fields<NarrationControls>& f);
    engine::Ref<engine::SceneObject> joystick;
    engine::Ref<engine::SceneObject> jumpButton;

    void onStart() override;
};
