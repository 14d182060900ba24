#pragma once
// An overlay that takes the interface off the screen so that only the world shows, and
// brings it back. show() hides the listed objects; hide() shows again those that show() took
// away (an object that was already hidden stays hidden) and then removes the overlay itself.

#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace game {

class HideUIView : public engine::Component {
public:
    static void fields(engine::Fields<HideUIView>& f);
    std::vector<engine::Ref<engine::SceneObject>> objectsToHide;

    void show();
    void hide();

private:
    // What show() switched off: only these come back. A second show() before hide() adds
    // nothing, so what the first one hid is not forgotten.
    std::vector<engine::Ref<engine::SceneObject>> m_hidden;
};

}  // namespace game
