/*
 * Shows and hides the pause panel and pairs each showing with a hold in ModalPause, which is
 * released by Resume() or by the panel being disabled.
 */
#include "game/ui/pause_menu.h"

#include "engine/content/component_registry.h"
#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "game/save/saved_data.h"
#include "game/ui/modal_pause.h"
#include "game/ui/settings_controller.h"

namespace game {

void PauseMenu::fields(engine::Fields<PauseMenu>& f) { f.field("settings", &PauseMenu::settings); }

void PauseMenu::open() {
    object().setActive(true);
    // Held after activation, because ModalPause drops entries that are not active.
    runtime().systemOrAdd<ModalPause>().open(*this);
    engine::log::info("pause menu: open");
}

void PauseMenu::Resume() {
    if (auto* pause = runtime().system<ModalPause>()) pause->close(*this);
    // Asked before the panel is switched off; afterwards the answer would be no.
    if (isOpen()) engine::log::info("pause menu: closed");
    object().setActive(false);
}

bool PauseMenu::isOpen() const { return object().activeInHierarchy(); }

void PauseMenu::backToMenu() {
    Resume();
    if (SettingsController* s = settings.get()) {
        s->OnBackToMenuButton();
        return;
    }
    saved_data::saveGame(runtime());
    // Another modal may still hold time at 0 here.
    runtime().clock().setTimeScale(1.0f);
    runtime().loadScene(0);
}

void PauseMenu::onDisable() {
    if (auto* pause = runtime().system<ModalPause>()) pause->close(*this);
}

}  // namespace game
