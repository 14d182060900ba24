#pragma once
// Hands the scene's on-screen controls to the panels that come in canvas prefabs, which cannot
// name the scene's own objects: the narration panels hide the joystick and the jump button
// while the game-over panel is up (a reference they already hold is kept), and with
// `hideWithInterface` every hide-the-interface overlay also hides this object (the whole
// controls canvas), so only the world is left on screen.
//
// Scene file: {"type": "NarrationControls", "joystick": "@Controls/Joystick", "jumpButton": "@Controls/JumpButton",
//              "hideWithInterface": true}

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

class NarrationControls : public engine::Component {
public:
    static void fields(engine::Fields<NarrationControls>& f);
    engine::Ref<engine::SceneObject> joystick;
    engine::Ref<engine::SceneObject> jumpButton;
    bool hideWithInterface = true;

    void onStart() override;
};

}  // namespace game
