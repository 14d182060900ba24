/*
 * Switches a list of scene objects off and later brings back the ones it switched off itself.
 */
#include "game/ui/hide_ui_view.h"

#include "engine/content/component_registry.h"

namespace game {

void HideUIView::fields(engine::Fields<HideUIView>& f) { f.field("objectsToHide", &HideUIView::objectsToHide); }

void HideUIView::show() {
    for (engine::Ref<engine::SceneObject>& r : objectsToHide) {
        engine::SceneObject* o = r.get();
        if (!o || !o->activeSelf()) continue;
        o->setActive(false);
        m_hidden.push_back(r);
    }
}

void HideUIView::hide() {
    // A reference that no longer resolves is skipped; emptying the list keeps a repeated hide()
    // from reviving anything.
    for (engine::Ref<engine::SceneObject>& r : m_hidden)
        if (engine::SceneObject* o = r.get()) o->setActive(true);
    m_hidden.clear();
    object().setActive(false);
}

}  // namespace game
