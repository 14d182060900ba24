#pragma once
// The words of input, without its state: keys and pad buttons with their names, the device a
// player used, the bindings of a named action, menu directions, input events and timed scripts
// of them (recorded and replayed input). Code that names a key or plays a script includes
// this; only code that reads or feeds the frame's input state needs engine/core/input.h.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/result.h"

namespace engine {

enum class Key : uint8_t {
    Unknown,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Space,
    Return,
    Escape,
    Tab,
    Backspace,
    Up,
    Down,
    Left,
    Right,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

// "Space", "A", "Left", "F12"...; Key::Unknown for an unknown name.
Key keyFromName(std::string_view name);
const char* keyName(Key key);

// Gamepad buttons, named as on the common layout (A bottom, B right, X left, Y top).
enum class PadButton : uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count
};

// "A", "Start", "DPadLeft"...; PadButton::Count for an unknown name.
PadButton padButtonFromName(std::string_view name);
const char* padButtonName(PadButton button);

// The kind of device the player used last: the keyboard, a gamepad or the pointer.
enum class InputDevice : uint8_t { Keyboard, Gamepad, Pointer };

// The keys and pad buttons that trigger one action.
struct ActionBinding {
    std::vector<Key> keys;
    std::vector<PadButton> buttons;
    bool operator==(const ActionBinding&) const = default;
};

// A direction of menu navigation: arrow keys, D-pad or a stick pushed past half way.
enum class NavDirection : uint8_t { Up, Down, Left, Right };

struct InputEvent {
    enum class Type : uint8_t { KeyDown, KeyUp, PointerMove, PointerDown, PointerUp, Axis, PadDown, PadUp };
    Type type = Type::KeyDown;
    Key key = Key::Unknown;
    PadButton button = PadButton::A;
    Vec2 pointer{};
    std::string axis;  // for Axis: "Horizontal" / "Vertical" from a gamepad
    float value = 0;

    static InputEvent ofKey(Type t, Key k) {
        InputEvent e;
        e.type = t;
        e.key = k;
        return e;
    }
    static InputEvent ofPointer(Type t, Vec2 p) {
        InputEvent e;
        e.type = t;
        e.pointer = p;
        return e;
    }
    static InputEvent ofPad(Type t, PadButton b) {
        InputEvent e;
        e.type = t;
        e.button = b;
        return e;
    }
    static InputEvent ofAxis(std::string name, float v) {
        InputEvent e;
        e.type = Type::Axis;
        e.axis = std::move(name);
        e.value = v;
        return e;
    }
};

// A timed list of input events: "<frame> down <Key>", "<frame> up <Key>",
// "<frame> pointer <x> <y>", "<frame> press <x> <y>", "<frame> release <x> <y>",
// "<frame> axis <Name> <value>", "<frame> pad down <Button>", "<frame> pad up <Button>";
// '#' starts a comment.
class InputScript {
public:
    // Parses a script; a failure says "line N: ...". load's failures name the file.
    static Result<InputScript> parse(std::string_view text);
    static Result<InputScript> load(const std::filesystem::path& file);
    void add(uint64_t frame, InputEvent event) { m_events.push_back({frame, std::move(event)}); }
    std::string serialize() const;
    // Events for `frame`, in order.
    std::vector<InputEvent> eventsAt(uint64_t frame) const;
    bool empty() const { return m_events.empty(); }
    uint64_t lastFrame() const;
    // Every event with its frame, in frame order (file order within a frame).
    const std::vector<std::pair<uint64_t, InputEvent>>& events() const { return m_events; }

private:
    std::vector<std::pair<uint64_t, InputEvent>> m_events;
};

}  // namespace engine
