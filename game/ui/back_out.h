#pragma once
// Escape (the "menu" action: Escape, pad Start) and pad B back out one level: an open
// dropdown closes itself (UiLayer); else the newest popup, the controls screen, the book,
// the settings panel, the hide-the-interface overlay and the pause menu close, in that order
// of precedence. With nothing open, the menu action opens the pause menu in the game and the
// quit question on the title (B alone does neither). The hide-the-interface overlay also goes
// at the pad's tap (the "select" buttons, A), as it goes at a tap anywhere. The "book" action
// opens and closes the book in play; while it is open, the move bindings and the pad's
// shoulders turn its pages. One per scene, on the menus' canvas.
//
// Scene file: {"type": "BackOut", "settingsPanel": "@GameMenus/SettingsPanel#SettingsController",
//              "pauseMenu": "@GameMenus/PauseMenu#PauseMenu", "hud": "@GameMenus/HUD#HUDController",
//              "hideUILayer": "@GameMenus/HideUILayer#HideUIView", "controlsScreen": "...#ControlsScreen"}

#include <string>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace game {

class SettingsController;
class PauseMenu;
class HUDController;
class HideUIView;
class ControlsScreen;

class BackOut : public engine::Component {
public:
    static void fields(engine::Fields<BackOut>& f);
    engine::Ref<SettingsController> settingsPanel;
    engine::Ref<PauseMenu> pauseMenu;  // empty on the title
    engine::Ref<HUDController> hud;    // empty on the title
    engine::Ref<HideUIView> hideUILayer;
    engine::Ref<ControlsScreen> controlsScreen;

    static inline const std::string kQuitQuestion = "Do you want to quit the game?";

    // One step back, as the keys do; false when nothing was open (and nothing opened).
    bool backOut(bool menuKey);
    // The quit question of the title: YES saves a started game and leaves.
    void askQuit();

protected:
    void onCreate() override;
    void onFrame() override;

private:
    void turnPages(engine::SceneObject& book);
};

}  // namespace game
