#pragma once
// The heads-up display's book button: opens the plant book refreshed from the plant registry
// and closes it, each with its sound. It also gives the book's page turns their sound.
// The open book is modal: game time stands still while it is read (the seed takes no keys,
// nothing chases it), and runs again once it is closed, hidden or destroyed.

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace game {

class HUDController : public engine::Component {
public:
    static void fields(engine::Fields<HUDController>& f);
    engine::Ref<engine::SceneObject> Book;

    // Shows the book, refreshes its pages (the control may sit in an inactive child), stops
    // game time and plays the open-book sound.
    void ShowBook();
    // Hides the book, lets game time run (unless another modal is open) and plays the
    // close-book sound.
    void HideBook();

protected:
    void onStart() override;
    // Keeps the music lowered while the book is open.
    void onFrame() override;
};

}  // namespace game
