#pragma once
// What the screen says and shows for the device in the player's hand.
//
// OnScreenControls (on the controls canvas): the on-screen joystick and jump button are for
// fingers and the mouse. With the setting "touchControls" automatic (0) they show when the
// pointer presses and hide after a key or pad button; 1 shows them always, 2 never. Hiding
// switches their widgets off, so the panels that hide the objects themselves (the game-over
// panel) are left alone.
//
// DevicePrompts (on a canvas): the controls hint at the start of a new game (the seed's
// tutorial panel, which it closes once the seed has moved and jumped) names the keys, the pad
// buttons (as bound now) or the touch controls, whichever was used last, and steps aside (drawn nowhere)
// while the action panel or the game-over panel is up; beside the game-over panel's "Tap to
// respawn." it puts the same device's action.
//
// DeviceHint (on a label of its own): the same for one prompt that shows while the canvas of
// DevicePrompts may be hidden, kept up to date from the label itself: "showInterface" beside
// the hidden interface's "Tap to show the interface", "turnPages" under the plant book.
//
// Scene files:
//   {"type": "OnScreenControls", "joystick": "@Controls/Joystick", "jumpButton": "@Controls/JumpButton"}
//   {"type": "DevicePrompts", "hint": "@Controls/ControlsHint/Text#Label",
//    "gameOverAction": "@MainCanvas/GameOverPanel/DeviceAction#Label", "actionPanel": "@MainCanvas/ActionPanel"}
//   {"type": "DeviceHint", "prompt": "turnPages"}   (beside a Label)

#include <string>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/input_events.h"
#include "engine/core/ref.h"

namespace engine {
class Input;
}  // namespace engine

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace game {

// What a prompt's text was made for: it is made again once the device in hand, the display
// language or a binding changed.
struct PromptFor {
    bool known = false;
    engine::InputDevice device = engine::InputDevice::Pointer;
    int language = -2;
    uint64_t bindings = 0;
    // True (and remembered) when the text must be made again.
    bool changed(const engine::Input& input);
};

class OnScreenControls : public engine::Component {
public:
    static void fields(engine::Fields<OnScreenControls>& f);
    engine::Ref<engine::SceneObject> joystick;
    engine::Ref<engine::SceneObject> jumpButton;

    static inline const std::string kSettingKey = "touchControls";
    enum Mode { Automatic = 0, Always = 1, Never = 2 };
    bool shown() const { return m_shown; }

protected:
    void onStart() override;
    void onFrame() override;

private:
    void show(bool on);
    bool m_shown = true;
    bool m_applied = false;
};

class DevicePrompts : public engine::Component {
public:
    static void fields(engine::Fields<DevicePrompts>& f);
    engine::Ref<engine::Label> hint;               // the controls hint's text
    engine::Ref<engine::Label> gameOverAction;     // beside "Tap to respawn."
    engine::Ref<engine::SceneObject> actionPanel;  // the hint steps aside while it (or the game-over panel) is up

    // The texts for a device, in the display language (for tests and the screen).
    static std::string hintFor(engine::Input& input, engine::InputDevice device);
    static std::string respawnActionFor(engine::Input& input, engine::InputDevice device);
    static std::string showUiActionFor(engine::Input& input, engine::InputDevice device);
    static std::string turnPagesFor(engine::Input& input, engine::InputDevice device);

protected:
    void onFrame() override;

private:
    bool m_hintAside = false;
    PromptFor m_madeFor;
};

class DeviceHint : public engine::Component {
public:
    static void fields(engine::Fields<DeviceHint>& f);
    enum class Prompt { ShowInterface, TurnPages };
    Prompt prompt = Prompt::ShowInterface;

protected:
    void onFrame() override;

private:
    PromptFor m_madeFor;
};

}  // namespace game
