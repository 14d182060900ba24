#pragma once
// Input state for one frame: keys and gamepad buttons that went down or up this frame, keys
// and buttons held, the raw axes "Horizontal" and "Vertical" (-1, 0, +1 from the move keys, the
// D-pad or a gamepad stick), and the pointer (mouse or touch) in window pixels. Every source
// (SDL, a test, a script or a recorded file) feeds the same queue; queued events apply at the
// start of the next frame.
//
// Named actions ("jump", "menu", ...) bind keys and pad buttons; the game reads them by name
// so that a player can rebind them. The axes read the actions "move left", "move right",
// "move up" and "move down" (arrows and WASD, and the D-pad, unless rebound).

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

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
    // Parses a script; on error returns nullopt and sets `error` to "line N: ...".
    static std::optional<InputScript> parse(std::string_view text, std::string* error = nullptr);
    static std::optional<InputScript> load(const std::filesystem::path& file, std::string* error = nullptr);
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

class Input {
public:
    bool keyDown(Key key) const { return m_down[idx(key)]; }
    bool key(Key key) const { return m_held[idx(key)]; }
    bool keyUp(Key key) const { return m_up[idx(key)]; }
    bool anyKeyDown() const;
    bool padDown(PadButton b) const { return m_padDown[pidx(b)]; }
    bool pad(PadButton b) const { return m_padHeld[pidx(b)]; }
    bool padUp(PadButton b) const { return m_padUp[pidx(b)]; }
    // "Horizontal" or "Vertical": -1, 0 or +1 from the move keys or the D-pad, else the stick.
    float axisRaw(std::string_view axis) const;
    // The device of the last key, button, stick or pointer event (initially the pointer).
    InputDevice lastDevice() const { return m_lastDevice; }
    // A key or pad button of `action` went down this frame / is held; false for an unbound name.
    bool actionDown(std::string_view action) const;
    bool action(std::string_view action) const;
    // Menu navigation this frame: arrows, D-pad, or the stick crossing half way.
    bool navDown(NavDirection d) const;
    // Activate (Return, Space, pad A) and back (Escape, pad B) in menus.
    bool submitDown() const;
    bool backDown() const;

    // Bindings by action name; binding an action replaces what it had.
    void bind(std::string action, ActionBinding binding) {
        m_actions[std::move(action)] = std::move(binding);
        ++m_bindingsRevision;
    }
    // Counts the binds, so that what names the keys can tell when to say them again.
    uint64_t bindingsRevision() const { return m_bindingsRevision; }
    const ActionBinding* binding(std::string_view action) const;
    const std::map<std::string, ActionBinding, std::less<>>& bindings() const { return m_actions; }
    // The engine's own actions (the four move directions) with their default keys and buttons.
    static std::map<std::string, ActionBinding, std::less<>> defaultBindings();

    // The first key or pad button to go down this frame, for rebinding by pressing.
    std::optional<Key> firstKeyDown() const;
    std::optional<PadButton> firstPadDown() const;

    Vec2 pointerPosition() const { return m_pointer; }
    bool pointerDown() const { return m_pointerDown; }  // pressed this frame
    bool pointerHeld() const { return m_pointerHeld; }
    bool pointerUp() const { return m_pointerUp; }  // released this frame

    // Feeding: thread-safe; events apply at the next beginFrame.
    void queue(InputEvent event);
    void pressKey(Key key) { queue(InputEvent::ofKey(InputEvent::Type::KeyDown, key)); }
    void releaseKey(Key key) { queue(InputEvent::ofKey(InputEvent::Type::KeyUp, key)); }
    void movePointer(Vec2 p) { queue(InputEvent::ofPointer(InputEvent::Type::PointerMove, p)); }
    void pressPointer(Vec2 p) { queue(InputEvent::ofPointer(InputEvent::Type::PointerDown, p)); }
    void releasePointer(Vec2 p) { queue(InputEvent::ofPointer(InputEvent::Type::PointerUp, p)); }
    void setAxis(std::string name, float value) { queue(InputEvent::ofAxis(std::move(name), value)); }
    void pressPad(PadButton b) { queue(InputEvent::ofPad(InputEvent::Type::PadDown, b)); }
    void releasePad(PadButton b) { queue(InputEvent::ofPad(InputEvent::Type::PadUp, b)); }

    // Plays a script from frame 0 of the run; records every applied event when recording.
    void setScript(InputScript script) { m_script = std::move(script); }
    void startRecording() { m_recording = true; }
    const InputScript& recorded() const { return m_recorded; }

    // Runtime side.
    void beginFrame(uint64_t frame);

    Input() : m_actions(defaultBindings()) {}

private:
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    static size_t pidx(PadButton b) { return static_cast<size_t>(b); }
    void apply(const InputEvent& e);
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    static constexpr size_t kPads = static_cast<size_t>(PadButton::Count);
    std::array<bool, kKeys> m_down{}, m_held{}, m_up{};
    std::array<bool, kPads> m_padDown{}, m_padHeld{}, m_padUp{};
    std::array<bool, 4> m_stickNav{};  // the stick crossed half way this frame, by NavDirection
    InputDevice m_lastDevice = InputDevice::Pointer;
    std::map<std::string, ActionBinding, std::less<>> m_actions;
    uint64_t m_bindingsRevision = 0;
    Vec2 m_pointer{};
    bool m_pointerDown = false, m_pointerHeld = false, m_pointerUp = false;
    std::map<std::string, float, std::less<>> m_axes;
    std::mutex m_queueMutex;
    std::vector<InputEvent> m_queue;
    std::optional<InputScript> m_script;
    bool m_recording = false;
    InputScript m_recorded;
};

}  // namespace engine
