#pragma once
// The pause menu of the game scene (on the menu's panel object): Resume, Settings, Plant Book,
// Controls and Back to Menu. While it is up the game stands still, as under every modal; the
// settings, the book and the controls screen open over it and give it back when they close.
//
// Scene file: {"type": "PauseMenu", "settings": "@GameMenus/SettingsPanel#SettingsController"}

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

class SettingsController;

class PauseMenu : public engine::Component {
public:
    static void fields(engine::Fields<PauseMenu>& f);
    engine::Ref<SettingsController> settings;  // Back to Menu saves and leaves through it

    // Shows the menu and holds game time.
    void open();
    // Hides the menu; game time runs again unless another modal is still up.
    void Resume();
    // Saves and goes back to the title.
    void backToMenu();
    bool isOpen() const;

protected:
    void onDisable() override;
};

}  // namespace game
