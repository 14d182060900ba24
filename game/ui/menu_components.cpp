/*
 * Enters the menu components in the registry under the type names that scene files use, and ties
 * operation names to member functions so that a scene's button can call them. The strings are the
 * scene's side of the contract and the member pointers the code's side: a method can be renamed by
 * changing its pointer here, while a changed string no longer matches the scenes that use it.
 * Settings are not bound here; HUDController, PauseMenu and HideUIView, for example, declare
 * theirs in a static fields() function.
 */
#include "game/ui/menu_components.h"

#include "engine/content/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "game/ui/back_out.h"
#include "game/ui/controls_screen.h"
#include "game/ui/device_prompts.h"
#include "game/ui/fitted_caption.h"
#include "game/ui/hide_ui_view.h"
#include "game/ui/hud_controller.h"
#include "game/ui/pause_menu.h"
#include "game/ui/settings_controller.h"
#include "game/ui/start_menu.h"

namespace game {

void registerMenuComponents(engine::ComponentRegistry& registry) {
    registry.add<StartMenu>("StartMenu")
        .operation("onContinueButton", &StartMenu::onContinueButton)
        .operation("onNewGameButton", &StartMenu::onNewGameButton)
        .operation("onSupportButton", &StartMenu::onSupportButton)
        .operation("onCreditButton", &StartMenu::onCreditButton);
    registry.add<SettingsController>("SettingsController")
        .operation("openSetting", &SettingsController::openSetting)
        .operation("closeSetting", &SettingsController::closeSetting)
        .operation("selectLanguage", &SettingsController::selectLanguage)
        .operation("respawn", &SettingsController::respawn)
        .operation("hideUI", &SettingsController::hideUI)
        .operation("playMenuSound", &SettingsController::playMenuSound)
        .operation("OnBackToMenuButton", &SettingsController::OnBackToMenuButton)
        .operation("exitGame", &SettingsController::exitGame);
    registry.add<HUDController>("HUDController")
        .operation("ShowBook", &HUDController::ShowBook)
        .operation("HideBook", &HUDController::HideBook);
    // isOpen() has no operation name, so it can be asked from code but not from a scene's button.
    registry.add<PauseMenu>("PauseMenu")
        .operation("open", &PauseMenu::open)
        .operation("Resume", &PauseMenu::Resume)
        .operation("backToMenu", &PauseMenu::backToMenu);
    registry.add<ControlsScreen>("ControlsScreen")
        .operation("open", &ControlsScreen::open)
        .operation("close", &ControlsScreen::close)
        .operation("resetToDefaults", &ControlsScreen::resetToDefaults);
    // Registered by type name alone: a scene can place these components, but they offer no
    // operation for a button to call.
    registry.add<OnScreenControls>("OnScreenControls");
    registry.add<DevicePrompts>("DevicePrompts");
    registry.add<DeviceHint>("DeviceHint");
    registry.add<FittedCaption>("FittedCaption");
    registry.add<BackOut>("BackOut").operation("askQuit", &BackOut::askQuit);
    registry.add<HideUIView>("HideUIView").operation("show", &HideUIView::show).operation("hide", &HideUIView::hide);
}

}  // namespace game
