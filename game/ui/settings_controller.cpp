/*
 * Runs the settings panel: language choice, pause, respawn, hiding the interface and the ways out
 * of the game. A choice in the dropdown goes to the Translator, whose change signal comes back to
 * fillLanguages, so the list follows changes made here or elsewhere. m_optionLanguages links the
 * two sides and has to match the dropdown's options entry for entry. openSetting and closeSetting
 * pair up on ModalPause with this controller as the key.
 */
#include "game/ui/settings_controller.h"

#include <algorithm>

#include "engine/content/component_registry.h"
#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/dropdown.h"
#include "game/audio/audio_manager.h"
#include "game/localization/translator.h"
#include "game/save/saved_data.h"
#include "game/ui/hide_ui_view.h"
#include "game/ui/modal_pause.h"
#include "game/world/player_movement.h"

namespace game {

void SettingsController::fields(engine::Fields<SettingsController>& f) {
    f.field("hideUILayer", &SettingsController::hideUILayer)
        .field("languageDropdown", &SettingsController::languageDropdown);
}

std::string SettingsController::ownName(const std::string& tableName) {
    if (tableName == "Chinese") return "中文";
    return tableName;
}

void SettingsController::onStart() {
    fillLanguages();
    if (engine::Dropdown* d = languageDropdown.get()) {
        // The listener holds a reference rather than a bare this, so a change signalled after the
        // controller is gone does nothing.
        engine::Ref<SettingsController> self(this);
        m_dropdownListener = d->onValueChanged.add([self](int option) {
            SettingsController* me = self.get();
            // An option outside the current list is ignored instead of indexing past
            // m_optionLanguages.
            if (!me || option < 0 || option >= static_cast<int>(me->m_optionLanguages.size())) return;
            me->selectLanguage(me->m_optionLanguages[static_cast<size_t>(option)]);
        });
    }
    if (Translator* t = Translator::Instance()) {
        m_languageListener = t->DisplayLanguageChanged.add([this] { fillLanguages(); }, this);
        m_listening = true;
    }
}

void SettingsController::onDestroy() {
    if (engine::Dropdown* d = languageDropdown.get(); d && m_dropdownListener)
        d->onValueChanged.remove(m_dropdownListener);
    // The cached instance is enough here: teardown should not make a new Translator just to remove
    // a listener from it.
    if (Translator* t = Translator::CachedInstance(); t && m_listening)
        t->DisplayLanguageChanged.remove(m_languageListener);
}

// Rebuilds the options and the option-to-index table together. With table columns 0 and 1 the
// sorted indices are -1, 0, 1; a current language index of 1 then selects option 2.
void SettingsController::fillLanguages() {
    engine::Dropdown* d = languageDropdown.get();
    Translator* t = Translator::Instance();
    if (!d || !t) return;
    std::vector<std::pair<int, std::string>> languages{{Translator::kEnglishIndex, "English"}};
    if (t->termData)
        for (const auto& [name, index] : t->termData->languageIndicies)
            if (index != Translator::kEnglishIndex) languages.emplace_back(index, ownName(name));  // the source column
    // Pairs sort by index first, which puts English (-1) at the top whatever order the table
    // yields.
    std::sort(languages.begin(), languages.end());
    m_optionLanguages.clear();
    std::vector<std::string> names;
    // Option 0, English, stays selected when the current index matches no listed language.
    int current = 0;
    for (const auto& [index, name] : languages) {
        if (index == t->currentLanguageIndex) current = static_cast<int>(m_optionLanguages.size());
        m_optionLanguages.push_back(index);
        names.push_back(name);
    }
    d->clearOptions();
    d->addOptions(names);
    // Set without notifying: a notification would call selectLanguage from inside the refresh that
    // a language change started.
    d->setValueWithoutNotify(current);
}

void SettingsController::openSetting() { runtime().systemOrAdd<ModalPause>().open(*this); }

void SettingsController::closeSetting() {
    runtime().systemOrAdd<ModalPause>().close(*this);
    object().setActive(false);
}

void SettingsController::selectLanguage(int l) {
    if (Translator* t = Translator::Instance()) t->SetDisplayLanguage(l);
}

void SettingsController::respawn() {
    // The panel closes before the player is looked up, so the pause is released even in a scene
    // without one.
    closeSetting();
    if (PlayerMovement* player = runtime().findFirst<PlayerMovement>()) {
        player->suicide();
        return;
    }
    engine::log::warning("respawn: no seed in this scene");
}

void SettingsController::hideUI() {
    closeSetting();
    engine::SceneObject* layer = hideUILayer.get();
    if (!layer) {
        engine::log::warning("hide UI: no overlay set");
        return;
    }
    layer->setActive(true);
    if (HideUIView* view = layer->getComponent<HideUIView>()) view->show();
}

void SettingsController::playMenuSound() {
    if (AudioManager* audio = AudioManager::Instance()) audio->playMenuButton();
}

void SettingsController::OnBackToMenuButton() {
    // Saved before the scene load is requested, while the game being left is still there to save.
    saved_data::saveGame(runtime());
    runtime().systemOrAdd<ModalPause>().close(*this);
    // Set outright, in addition to releasing this panel's own hold, so the title does not depend
    // on what else had stopped time.
    runtime().clock().setTimeScale(1.0f);
    runtime().loadScene(0);
}

void SettingsController::exitGame() { saved_data::exitApp(runtime()); }

}  // namespace game
