#pragma once
// Input state for one frame (the keys, buttons, events and scripts it speaks of are in
// engine/core/input_events.h): keys and gamepad buttons that went down or up this frame, keys
// and buttons held, the raw axes "Horizontal" and "Vertical" (-1, 0, +1 from the move keys, the
// D-pad or a gamepad stick), and the pointer (mouse or touch) in window pixels. Every source
// (SDL, a test, a script or a recorded file) feeds the same queue; queued events apply at the
// start of the next frame.
//
// Named actions ("jump", "menu", ...) bind keys and pad buttons; the game reads them by name
// so that a player can rebind them. The axes read the actions "move left", "move right",
// "move up" and "move down" (arrows and WASD, and the D-pad, unless rebound).

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input_events.h"
#include "engine/core/math.h"

namespace engine {

class Input {
public:
    bool keyDown(Key key) const { return m_down[idx(key)]; }
    bool key(Key key) const { return m_held[idx(key)]; }
    bool keyUp(Key key) const { return m_up[idx(key)]; }
    bool anyKeyDown() const;
    // Some key or pad button went down this frame, or the stick crossed half way: false means
    // that no actionDown, padDown or navDown can be true this frame (one look, for the many).
    bool anyPressed() const { return m_anyPressed; }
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
    bool m_anyPressed = false;
    std::map<std::string, ActionBinding, std::less<>> m_actions;
    uint64_t m_bindingsRevision = 0;
    Vec2 m_pointer{};
    bool m_pointerDown = false, m_pointerHeld = false, m_pointerUp = false;
    std::map<std::string, float, std::less<>> m_axes;
    std::mutex m_queueMutex;
    std::vector<InputEvent> m_queue;
    std::atomic<bool> m_queued{false};  // m_queue has events; written under m_queueMutex
    std::optional<InputScript> m_script;
    bool m_recording = false;
    InputScript m_recorded;
};

}  // namespace engine
