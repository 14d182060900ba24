#include "game/ui/save_notice.h"

#include <utility>

#include "engine/core/game_clock.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/core/save_status.h"
#include "game/localization/translator.h"

namespace game {

void SaveNotice::onFrame() {
    SaveStatus* status = runtime().system<SaveStatus>();
    SaveStatus::Notice newest = status ? status->newestNotice() : SaveStatus::Notice{};
    if (newest.count > m_seen) {
        m_seen = newest.count;
        m_notice = std::move(newest.text);
        // The cached translator only: a notice must not make a manager in a scene without one.
        Translator* t = Translator::CachedInstance();
        if (engine::Label* l = label.get()) l->setText(t ? t->Translate(m_notice) : m_notice);
        m_left = kShowSeconds;
        if (engine::SceneObject* p = panel.get()) p->setActive(true);
    }
    if (m_left <= 0) return;
    // Real time: a paused game (a menu open) still counts the notice down.
    m_left -= runtime().clock().unscaledDeltaTime();
    if (m_left <= 0)
        if (engine::SceneObject* p = panel.get()) p->setActive(false);
}

SaveNotice* installSaveNotice(engine::Runtime& rt) {
    if (SaveNotice* existing = rt.findFirst<SaveNotice>()) return existing;
    rt.systemOrAdd<SaveStatus>();
    engine::SceneObject* root = rt.createObject("SaveNotice");
    root->setPersistent(true);
    root->addComponent<engine::Canvas>()->sortingOrder = 1000;
    engine::SceneObject* panel = rt.createObject("Panel", root);
    auto* rect = panel->addComponent<engine::RectTransform>();
    rect->anchorMin = rect->anchorMax = {0.5f, 1.0f};
    rect->pivot = {0.5f, 1.0f};
    rect->position = {0, -108};  // below the HUD's row of buttons
    rect->size = {600, 76};      // two lines of the longest notice
    auto* back = panel->addComponent<engine::Image>();
    back->color = {0.45f, 0.12f, 0.10f, 1};  // opaque: the tutorial's line lies under it
    back->shape = "rounded";
    back->raycastTarget = false;  // play goes on under it
    engine::SceneObject* text = rt.createObject("Text", panel);
    text->addComponent<engine::RectTransform>()->stretch(16, 4, 16, 4);
    auto* label = text->addComponent<engine::Label>();
    label->fontSize = 24;
    label->color = {1, 0.96f, 0.92f, 1};
    panel->setActive(false);
    auto* notice = root->addComponent<SaveNotice>();
    notice->panel = panel;
    notice->label = label;
    return notice;
}

}  // namespace game
