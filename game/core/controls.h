#pragma once
// The game's actions and their default keys and pad buttons. Code asks controls::down(input,
// "jump") and never names a key, so that every action can be rebound from the controls
// screen; an input that has not had the game's table yet gets the defaults on first use.
//
// The defaults keep the desktop keys of the touch game (Space, Up or W jump; R chooses a
// spawn point after a death, Space starts there; Y dies at once; S saves, L loads) and give
// each a pad button.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input_events.h"

namespace engine {
class Input;
}  // namespace engine

namespace game {

namespace controls {

struct Action {
    const char* id;     // the binding's name in the input and the settings file
    const char* label;  // the English text on the controls screen (a translation key)
    engine::ActionBinding defaults;
};

// Every action of the game in the order the controls screen lists them (the engine's four
// move directions first).
const std::vector<Action>& actions();
const Action* find(std::string_view id);

// Installs the default bindings of every action `input` does not have yet.
void ensure(engine::Input& input);
// Puts every action back to its defaults.
void resetToDefaults(engine::Input& input);

// Went down this frame / is held, after ensure().
bool down(engine::Input& input, std::string_view id);
bool held(engine::Input& input, std::string_view id);
// Only the pad buttons of the action went down (the pad's stand-in for a tap).
bool padDown(engine::Input& input, std::string_view id);

// The action, other than `except`, that already uses this key / button, or nullptr. A pair
// of actions that share a key in the defaults (S moves down and saves) is not a conflict.
const Action* conflictFor(const engine::Input& input, std::string_view except, engine::Key key);
const Action* conflictFor(const engine::Input& input, std::string_view except, engine::PadButton button);

// "Space, Up, W" and "A" as the controls screen shows them; "-" for none.
std::string keysText(const engine::ActionBinding& b);
std::string buttonsText(const engine::ActionBinding& b);
// A pad button as a player reads it: "D-pad Left", "Right Shoulder", "A".
std::string buttonLabel(engine::PadButton button);

}  // namespace controls

}  // namespace game

namespace engine {
class Runtime;
}

namespace game {

namespace controls {

// The settings file's entry: "move left=Left,A/DPadLeft;jump=Space/A;...". Only actions that
// differ from their defaults are written.
inline const std::string kPreferenceKey = "controls";
std::string serialize(const engine::Input& input);
// Binds what `text` holds over the defaults; false (and nothing bound) when it is damaged.
bool parse(std::string_view text, engine::Input& input);
// Reads the stored bindings once per runtime; a damaged entry gives the defaults and one warning.
void loadStored(engine::Runtime& runtime);
// Writes the current bindings to the settings file.
void store(engine::Runtime& runtime);

}  // namespace controls

}  // namespace game
