/*
 * Turns input events from scripts and live sources into the state that game code reads during a
 * frame, and converts timed scripts to and from text. Events queued from other threads wait behind
 * a mutex until beginFrame, which clears the one-frame flags, gathers the script's events and then
 * the queued ones, and passes each through apply. Held states, stick values and the pointer
 * position carry over between frames, and apply compares new events with them to tell a fresh
 * press from a repeat. The queries then read the resulting arrays without a lock, so they belong
 * on the thread that calls beginFrame. Applied events can be recorded, and serialize writes them
 * in the words that parse reads.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/core/file_io.h"

namespace engine {
namespace {
// Indexed by the numeric value of Key, so the order must follow the enum: Z is 26 and Num0 is 27,
// whose name here is "0". These words are also the script file format, so changing one stops older
// scripts that use it from parsing.
constexpr const char* kKeyNames[] = {
    "Unknown", "A",         "B",   "C",    "D",    "E",     "F",         "G",          "H",        "I",
    "J",       "K",         "L",   "M",    "N",    "O",     "P",         "Q",          "R",        "S",
    "T",       "U",         "V",   "W",    "X",    "Y",     "Z",         "0",          "1",        "2",
    "3",       "4",         "5",   "6",    "7",    "8",     "9",         "Space",      "Return",   "Escape",
    "Tab",     "Backspace", "Up",  "Down", "Left", "Right", "LeftShift", "RightShift", "LeftCtrl", "RightCtrl",
    "LeftAlt", "RightAlt",  "F1",  "F2",   "F3",   "F4",    "F5",        "F6",         "F7",       "F8",
    "F9",      "F10",       "F11", "F12"};
// Catches an entry added to only one of the two lists, but not two entries swapped.
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));

// Indexed by PadButton in the same way, except that entry 0 is a real button: the value for "no
// such button" is Count, past the end.
constexpr const char* kPadNames[] = {"A",
                                     "B",
                                     "X",
                                     "Y",
                                     "Back",
                                     "Guide",
                                     "Start",
                                     "LeftStick",
                                     "RightStick",
                                     "LeftShoulder",
                                     "RightShoulder",
                                     "DPadUp",
                                     "DPadDown",
                                     "DPadLeft",
                                     "DPadRight"};
static_assert(std::size(kPadNames) == static_cast<size_t>(PadButton::Count));

// The words are views into `line`, valid only as long as the text behind it. Carriage returns
// count as blanks, so files with CRLF line ends parse alike: "5 down A\r" gives "5", "down" and
// "A".
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        // After trailing blanks both indices stand at the end of the line, and no empty word is
        // added.
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// A word of the file as an error line shows it: printable and short.
std::string shownWord(std::string_view w) {
    std::string out;
    for (char c : w.substr(0, 24)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return w.size() > 24 ? out + "..." : out;
}

// Control bytes other than tabs and carriage returns, or bytes of no text encoding.
bool isBinary(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and so less than
        // 0x20. As unsigned they pass, which lets comments hold UTF-8 text; 0xfe and 0xff occur
        // nowhere in UTF-8.
        auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t' && c != '\r') || u == 0x7f || u == 0xff || u == 0xfe;
    });
}

// A day of play at 60 frames a second: a later frame is a damaged number, not a recording (a
// replay of frame 1,000,000,000 would run headless for days before its first input).
constexpr uint64_t kMaxScriptFrame = 24ull * 60 * 60 * 60;
constexpr float kMaxPointer = 1e6f;

// The shortest text that reads back as the same float: a replay must play back exactly what
// was recorded, and six significant digits move a pointer at 9.8e11 by thousands of units.
std::string floatText(float v) {
    char buf[32];
    // Without a precision, to_chars picks the shortest exact form, which for a float fits well
    // within 32 bytes. It writes no terminating zero, hence the string built from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool parseFloat(std::string_view s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole word must be consumed, so "1.5x" fails. from_chars also accepts "inf" and "nan",
    // which isfinite turns away. `out` may have been written even when the result is false.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}
}  // namespace

// The match is exact, including case: "space" is not "Space". The search starts at 1 because entry
// 0 gives the same result as finding nothing.
Key keyFromName(std::string_view name) {
    for (size_t i = 1; i < std::size(kKeyNames); ++i)
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    return Key::Unknown;
}

const char* keyName(Key key) {
    auto i = static_cast<size_t>(key);
    return i < std::size(kKeyNames) ? kKeyNames[i] : "Unknown";
}

PadButton padButtonFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kPadNames); ++i)
        if (name == kPadNames[i]) return static_cast<PadButton>(i);
    return PadButton::Count;
}

// Count and anything beyond it give "Unknown", which padButtonFromName turns back into Count.
const char* padButtonName(PadButton button) {
    auto i = static_cast<size_t>(button);
    return i < std::size(kPadNames) ? kPadNames[i] : "Unknown";
}

// Stops at the first bad line and returns no partial script. Empty text, or text of only blanks
// and comments, gives an empty script.
Result<InputScript> InputScript::parse(std::string_view text) {
    InputScript script;
    size_t lineNo = 0;
    // Captures lineNo by reference, so a message names the line being read at the time of the
    // call. Blank and comment lines are counted too.
    auto fail = [&](const std::string& what) { return Error{"line " + std::to_string(lineNo) + ": " + what}; };
    while (!text.empty()) {
        ++lineNo;
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Tested before the comment is cut off, so a control byte after '#' also fails the parse.
        if (isBinary(line)) return fail("binary data, not a line of text");
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        auto w = splitWords(line);
        if (w.empty()) continue;
        uint64_t frame = 0;
        auto r = std::from_chars(w[0].data(), w[0].data() + w[0].size(), frame);
        // A sign, a fraction or trailing letters fail here: "-1", "2.5" and "10x". So does a
        // number too big for 64 bits, which from_chars reports as out of range.
        if (r.ec != std::errc() || r.ptr != w[0].data() + w[0].size())
            return fail("bad frame number '" + shownWord(w[0]) + "' (a whole number from 0)");
        // The limit works out at 24 * 60 * 60 * 60 = 5,184,000, and that frame itself is still
        // accepted.
        if (frame > kMaxScriptFrame)
            return fail("frame number " + shownWord(w[0]) + " is too large (at most " +
                        std::to_string(kMaxScriptFrame) + ")");
        if (w.size() < 2) return fail("missing event");
        InputEvent e;
        if (w[1] == "down" || w[1] == "up") {
            if (w.size() != 3) return fail("expected a key name");
            e.type = w[1] == "down" ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            e.key = keyFromName(w[2]);
            if (e.key == Key::Unknown) return fail("unknown key '" + shownWord(w[2]) + "'");
        } else if (w[1] == "pointer" || w[1] == "press" || w[1] == "release") {
            // The word count is tested first, since w[2] and w[3] exist only when it holds.
            // Coordinates may be negative, down to -kMaxPointer.
            if (w.size() != 4 || !parseFloat(w[2], e.pointer.x) || !parseFloat(w[3], e.pointer.y) ||
                std::fabs(e.pointer.x) > kMaxPointer || std::fabs(e.pointer.y) > kMaxPointer)
                return fail("expected x and y (pixels)");
            e.type = w[1] == "pointer" ? InputEvent::Type::PointerMove
                     : w[1] == "press" ? InputEvent::Type::PointerDown
                                       : InputEvent::Type::PointerUp;
        } else if (w[1] == "pad") {
            if (w.size() != 4 || (w[2] != "down" && w[2] != "up")) return fail("expected 'pad down|up <Button>'");
            e.type = w[2] == "down" ? InputEvent::Type::PadDown : InputEvent::Type::PadUp;
            e.button = padButtonFromName(w[3]);
            if (e.button == PadButton::Count) return fail("unknown pad button '" + shownWord(w[3]) + "'");
        } else if (w[1] == "axis") {
            if (w.size() != 4 || !parseFloat(w[3], e.value)) return fail("expected axis name and value");
            if (w[2] != "Horizontal" && w[2] != "Vertical") return fail("unknown axis '" + shownWord(w[2]) + "'");
            // A NaN would slip through both comparisons, but parseFloat has already refused it.
            if (e.value < -1 || e.value > 1) return fail("axis value " + shownWord(w[3]) + " is outside -1..1");
            e.type = InputEvent::Type::Axis;
            e.axis = std::string(w[2]);
        } else {
            return fail("unknown event '" + shownWord(w[1]) + "'");
        }
        script.add(frame, std::move(e));
    }
    // Lines may come in any frame order, while eventsAt searches by halves and needs them sorted.
    // The sort must be stable: a "down" and an "up" of one key on the same frame would otherwise
    // be free to change places.
    std::stable_sort(script.m_events.begin(), script.m_events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return script;
}

Result<InputScript> InputScript::load(const std::filesystem::path& file) {
    Result<std::string> text = readFileChecked(file, 64u << 20);
    if (!text)
        return text.failure().kind == Error::Kind::Missing ? Error{"cannot read " + file.string()} : text.failure();
    Result<InputScript> s = parse(*text);
    if (!s) return Error{file.string() + ": " + s.error()};
    return s;
}

// Writes events in stored order, one to a line. Each word must stay in step with the branches of
// parse, and numbers go through floatText so that they read back unchanged.
std::string InputScript::serialize() const {
    std::ostringstream out;
    for (auto& [frame, e] : m_events) {
        out << frame << ' ';
        switch (e.type) {
            case InputEvent::Type::KeyDown: out << "down " << keyName(e.key); break;
            case InputEvent::Type::KeyUp: out << "up " << keyName(e.key); break;
            case InputEvent::Type::PointerMove:
                out << "pointer " << floatText(e.pointer.x) << ' ' << floatText(e.pointer.y);
                break;
            case InputEvent::Type::PointerDown:
                out << "press " << floatText(e.pointer.x) << ' ' << floatText(e.pointer.y);
                break;
            case InputEvent::Type::PointerUp:
                out << "release " << floatText(e.pointer.x) << ' ' << floatText(e.pointer.y);
                break;
            case InputEvent::Type::Axis: out << "axis " << e.axis << ' ' << floatText(e.value); break;
            case InputEvent::Type::PadDown: out << "pad down " << padButtonName(e.button); break;
            case InputEvent::Type::PadUp: out << "pad up " << padButtonName(e.button); break;
        }
        out << '\n';
    }
    return out.str();
}

// Needs m_events sorted by frame; add only appends, so its callers must supply frames in rising
// order. With frames 3, 5, 5, 9, asking for 5 returns two events, while asking for 4 lands on the
// first 5 and returns none.
std::vector<InputEvent> InputScript::eventsAt(uint64_t frame) const {
    std::vector<InputEvent> out;
    auto it = std::lower_bound(m_events.begin(), m_events.end(), frame,
                               [](const auto& p, uint64_t f) { return p.first < f; });
    for (; it != m_events.end() && it->first == frame; ++it) out.push_back(it->second);
    return out;
}

// An empty script gives 0, as does one whose events are all on frame 0; empty() tells them apart.
uint64_t InputScript::lastFrame() const { return m_events.empty() ? 0 : m_events.back().first; }

bool Input::anyKeyDown() const {
    return std::any_of(m_down.begin(), m_down.end(), [](bool b) { return b; });
}

// axisRaw looks these actions up by the same strings, so a name changed here must change there
// too.
std::map<std::string, ActionBinding, std::less<>> Input::defaultBindings() {
    return {
        {"move left", {{Key::Left, Key::A}, {PadButton::DPadLeft}}},
        {"move right", {{Key::Right, Key::D}, {PadButton::DPadRight}}},
        {"move up", {{Key::Up, Key::W}, {PadButton::DPadUp}}},
        {"move down", {{Key::Down, Key::S}, {PadButton::DPadDown}}},
    };
}

// The transparent comparator lets a string_view be looked up without building a string. Map nodes
// stay in place, so the pointer outlives binds of other actions, but rebinding this one changes
// what it points to.
const ActionBinding* Input::binding(std::string_view action) const {
    auto it = m_actions.find(action);
    return it == m_actions.end() ? nullptr : &it->second;
}

// Each bound key counts separately: with Left held, pressing A makes "move left" go down again.
bool Input::actionDown(std::string_view action) const {
    const ActionBinding* b = binding(action);
    if (!b) return false;
    return std::any_of(b->keys.begin(), b->keys.end(), [&](Key k) { return keyDown(k); }) ||
           std::any_of(b->buttons.begin(), b->buttons.end(), [&](PadButton p) { return padDown(p); });
}

bool Input::action(std::string_view action) const {
    const ActionBinding* b = binding(action);
    if (!b) return false;
    return std::any_of(b->keys.begin(), b->keys.end(), [&](Key k) { return key(k); }) ||
           std::any_of(b->buttons.begin(), b->buttons.end(), [&](PadButton p) { return pad(p); });
}

// Uses fixed keys rather than m_actions, so rebinding "move up" leaves menu navigation as it was.
bool Input::navDown(NavDirection d) const {
    switch (d) {
        case NavDirection::Up:
            if (keyDown(Key::Up) || padDown(PadButton::DPadUp)) return true;
            break;
        case NavDirection::Down:
            if (keyDown(Key::Down) || padDown(PadButton::DPadDown)) return true;
            break;
        case NavDirection::Left:
            if (keyDown(Key::Left) || padDown(PadButton::DPadLeft)) return true;
            break;
        case NavDirection::Right:
            if (keyDown(Key::Right) || padDown(PadButton::DPadRight)) return true;
            break;
    }
    // The enum value is the index, in the order in which apply fills the array.
    return m_stickNav[static_cast<size_t>(d)];
}

bool Input::submitDown() const { return keyDown(Key::Return) || keyDown(Key::Space) || padDown(PadButton::A); }

bool Input::backDown() const { return keyDown(Key::Escape) || padDown(PadButton::B); }

// Takes the lowest Key value, not the earliest press: if D and then A go down in one frame, the
// result is A. Unknown is skipped.
std::optional<Key> Input::firstKeyDown() const {
    for (size_t i = 1; i < kKeys; ++i)
        if (m_down[i]) return static_cast<Key>(i);
    return std::nullopt;
}

std::optional<PadButton> Input::firstPadDown() const {
    for (size_t i = 0; i < kPads; ++i)
        if (m_padDown[i]) return static_cast<PadButton>(i);
    return std::nullopt;
}

float Input::axisRaw(std::string_view axis) const {
    float keys = 0;
    if (axis == "Horizontal") {
        // The bools subtract as integers, so right alone gives 1, left alone -1, and both together
        // 0.
        keys = static_cast<float>(action("move right") - action("move left"));
    } else if (axis == "Vertical") {
        keys = static_cast<float>(action("move up") - action("move down"));
    }
    // Keys and D-pad win over the stick. Opposite keys cancel to 0 and so let the stick decide.
    if (keys != 0) return keys;
    auto it = m_axes.find(axis);
    if (it == m_axes.end()) return 0;
    // Raw axes are -1, 0 or +1; a stick past the dead zone counts as fully pressed.
    return it->second > 0.5f ? 1.0f : (it->second < -0.5f ? -1.0f : 0.0f);
}

void Input::queue(InputEvent event) {
    std::lock_guard lock(m_queueMutex);
    m_queue.push_back(std::move(event));
    // Set while the lock is held, as beginFrame clears it, so the flag cannot read false for good
    // while an event waits in the queue.
    m_queued.store(true, std::memory_order_release);
}

// The one-frame flags must be cleared before any event is applied. A key pressed and released
// between two calls has both its down and up flags set for this frame, though it is no longer
// held, so a quick tap is not lost.
void Input::beginFrame(uint64_t frame) {
    m_down.fill(false);
    m_up.fill(false);
    m_pointerDown = m_pointerUp = false;
    m_padDown.fill(false);
    m_padUp.fill(false);
    m_stickNav.fill(false);
    m_anyPressed = false;  // set by apply as presses land: an idle frame scans no arrays
    std::vector<InputEvent> events;
    if (m_script)
        for (auto& e : m_script->eventsAt(frame)) events.push_back(e);
    // Most frames bring no event: those take no lock. One queued as we look lands next frame.
    if (m_queued.load(std::memory_order_acquire)) {
        std::lock_guard lock(m_queueMutex);
        for (auto& e : m_queue) events.push_back(std::move(e));
        m_queue.clear();
        // Relaxed is enough here, because queue stores the flag under the same mutex.
        m_queued.store(false, std::memory_order_relaxed);
    }
    for (auto& e : events) {
        apply(e);
        // Script events are recorded along with live ones, under the frame at which they were
        // applied.
        if (m_recording) m_recorded.add(frame, e);
    }
}

void Input::apply(const InputEvent& e) {
    switch (e.type) {
        case InputEvent::Type::KeyDown:
            m_lastDevice = InputDevice::Keyboard;
            if (!m_held[idx(e.key)]) m_down[idx(e.key)] = m_anyPressed = true;  // key repeat is not a new press
            m_held[idx(e.key)] = true;
            break;
        case InputEvent::Type::KeyUp:
            // A release counts only if the press was seen, so a stray KeyUp sets no flag. Releases
            // leave m_lastDevice alone.
            if (m_held[idx(e.key)]) m_up[idx(e.key)] = true;
            m_held[idx(e.key)] = false;
            break;
        case InputEvent::Type::PointerMove:
            // A resting mouse does not send moves: one that moves is in the player's hand.
            if (!(e.pointer == m_pointer)) m_lastDevice = InputDevice::Pointer;
            m_pointer = e.pointer;
            break;
        case InputEvent::Type::PointerDown:
            m_lastDevice = InputDevice::Pointer;
            m_pointer = e.pointer;
            m_pointerDown = !m_pointerHeld;
            m_pointerHeld = true;
            break;
        case InputEvent::Type::PointerUp:
            m_pointer = e.pointer;
            if (m_pointerHeld) m_pointerUp = true;
            m_pointerHeld = false;
            break;
        case InputEvent::Type::Axis: {
            // An axis not seen before starts at 0, so its first event is compared with a centred
            // stick.
            float& v = m_axes[e.axis];
            // Crossing half way is one step of menu navigation, as a D-pad press is.
            auto crossed = [&](float limit) {
                // Only the move past the limit counts: 0.2 to 0.7 is a step, 0.7 to 0.9 is not,
                // and the stick must come back to 0.5 or less before it can step again. A jump
                // from -0.8 to 0.8 gives one step, to the positive side.
                return limit > 0 ? (v <= limit && e.value > limit) : (v >= limit && e.value < limit);
            };
            bool horizontal = e.axis == "Horizontal";
            if (crossed(0.5f))
                m_stickNav[static_cast<size_t>(horizontal ? NavDirection::Right : NavDirection::Up)] = m_anyPressed =
                    true;
            if (crossed(-0.5f))
                m_stickNav[static_cast<size_t>(horizontal ? NavDirection::Left : NavDirection::Down)] = m_anyPressed =
                    true;
            // A stick returning to rest at 0 does not take over from the device in use.
            if (e.value != 0) m_lastDevice = InputDevice::Gamepad;
            // Must follow the crossing tests, which read the old value through `v`.
            v = e.value;
            break;
        }
        case InputEvent::Type::PadDown:
            m_lastDevice = InputDevice::Gamepad;
            if (!m_padHeld[pidx(e.button)]) m_padDown[pidx(e.button)] = m_anyPressed = true;
            m_padHeld[pidx(e.button)] = true;
            break;
        case InputEvent::Type::PadUp:
            if (m_padHeld[pidx(e.button)]) m_padUp[pidx(e.button)] = true;
            m_padHeld[pidx(e.button)] = false;
            break;
    }
}

}  // namespace engine
