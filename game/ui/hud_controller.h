#pragma once
// The heads-up display's book button: opens the plant book refreshed from the plant registry
// and closes it, each with its sound. It also gives the book's page turns their sound.

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

class HUDController : public engine::Component {
public:
    static void fields(engine::Fields<HUDController>& f);
    engine::Ref<engine::SceneObject> Book;

    // Shows the book, refreshes its pages (the control may sit in an inactive child) and
    // plays the open-book sound.
    void ShowBook();
    // Hides the book and plays the close-book sound.
    void HideBook();

protected:
    void onStart() override;
};
