#pragma once
// The in-game settings panel (the controller sits on the panel object): pauses the game
// while open, switches the display language, respawns the seed, hides the interface, goes
// back to the title and leaves the app. The volume sliders are ChangeBusVolume components
// of their own.
//
// The language dropdown, when set, lists English and then every language of the loaded
// table, each under its own name; option i selects language index i - 1, and the dropdown
// follows a language chosen elsewhere.
//
// Going back to the title saves first and always runs game time again: the title's
// backgrounds and popups must not stand frozen because the panel paused the game.

#include <string>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/signal.h"

namespace engine {
class Dropdown;
}

namespace game {

class SettingsController : public engine::Component {
public:
    static void fields(engine::Fields<SettingsController>& f);
    engine::Ref<engine::SceneObject> hideUILayer;    // the overlay carrying a HideUIView
    engine::Ref<engine::Dropdown> languageDropdown;  // may be empty

    // Pauses the game (time scale 0) until the panel closes; the calling button shows it.
    void openSetting();
    // Runs game time again and hides the panel.
    void closeSetting();
    // Language index: -1 English, 0 onwards the table's columns.
    void selectLanguage(int l);
    // Closes the panel and has the seed start again at the nearest open spawn point.
    void respawn();
    // Closes the panel and shows the overlay, which hides the interface.
    void hideUI();
    void playMenuSound();
    // Saves, then loads the title scene.
    void OnBackToMenuButton();
    // Saves a started game and leaves the app.
    void exitGame();

    // The name a language goes by in its own tongue ("Chinese" -> "中文").
    static std::string ownName(const std::string& tableName);

protected:
    void onStart() override;
    void onDestroy() override;

private:
    void fillLanguages();
    std::vector<int> m_optionLanguages;  // dropdown option -> language index
    engine::Signal<int>::Id m_dropdownListener = 0;
    unsigned m_languageListener = 0;
    bool m_listening = false;
};

}  // namespace game
