#pragma once
// The controls screen (Settings -> Controls, and the pause menu): every action of the game with
// its keys and its pad buttons. Choosing a key or button field waits for the next key (or pad
// button) and binds it in place of the old ones; one already used by another action is
// refused with a message; Escape cancels the wait (and, waiting for a pad button, the menu
// button, Start, which no other action may take). "Reset to defaults" puts every action back.
// Every change is written to the settings file at once.
//
// The rows are built when the screen first opens, inside `list` (under the screen's box).
//
// Scene file: {"type": "ControlsScreen", "list": "@GameMenus/ControlsScreen/Box/List",
//              "message": "@GameMenus/ControlsScreen/Box/Message#Label"}

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Button;
class Dropdown;
class Runtime;
class Label;
class SceneObject;
}  // namespace engine

namespace game {

class ControlsScreen : public engine::Component {
public:
    static void fields(engine::Fields<ControlsScreen>& f);
    engine::Ref<engine::SceneObject> list;
    engine::Ref<engine::Label> message;
    engine::Ref<engine::Dropdown> touchSetting;     // the on-screen controls: automatic, always, never
    engine::Ref<engine::Dropdown> textSizeSetting;  // 100, 125 or 150 %

    // The text size kept in the settings file ("textSize": 100, 125 or 150), put on the widgets.
    static inline const std::string kTextSizeKey = "textSize";
    static void applyTextSize(engine::Runtime& runtime);

    // Shows the screen (over whatever opened it; that one stays as it was) and holds game time.
    void open();
    void close();
    // Waits for a key (pad: false) or a pad button (pad: true) for the action in row `row`.
    void beginCapture(int row, bool pad);
    void resetToDefaults();
    // Waiting, or stopped waiting this frame (the Escape that cancelled goes no further).
    bool waitingForKey() const;
    // The row texts as shown: action, keys, buttons (for tests).
    std::string rowText(int row) const;

protected:
    void onStart() override;
    void onFrame() override;
    void onDisable() override;

private:
    struct Row {
        engine::Ref<engine::Label> keys;
        engine::Ref<engine::Label> buttons;
    };
    void build();
    void refresh();
    void say(const std::string& englishTemplate, const std::string& a = {}, const std::string& b = {});
    void endCapture();
    std::vector<Row> m_rows;
    int m_capture = -1;
    bool m_capturePad = false;
    bool m_built = false;
    uint64_t m_captureFrame = 0;
    uint64_t m_endFrame = UINT64_MAX;
};

}  // namespace game
