/*
 * Keeps one table of actions and builds querying, rebinding, conflict checks, display text and
 * storage on it. The bindings in force live in the engine's input, keyed by action id; the table
 * supplies the ids, the order and the defaults. Queries fill in missing bindings first, so they
 * work on a fresh input. Stored text is made by serialize, which writes only changed actions, and
 * read by parse, which checks everything before it binds anything. loadStored does the reading
 * once per runtime.
 */
#include "game/core/controls.h"

#include <algorithm>
#include <cctype>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/preferences.h"
#include "engine/core/runtime.h"

namespace game {

namespace controls {
using engine::Key;
using engine::PadButton;

// Built on the first call and shared afterwards. The order also decides which conflict is found
// first and how stored entries are ordered. Ids are part of the stored text: after one is renamed,
// an entry with the old id makes parse refuse the whole text.
const std::vector<Action>& actions() {
    static const std::vector<Action> table = [] {
        auto engineMoves = engine::Input::defaultBindings();
        return std::vector<Action>{
            {"move left", "Move left", engineMoves["move left"]},
            {"move right", "Move right", engineMoves["move right"]},
            {"move up", "Move up", engineMoves["move up"]},
            {"move down", "Move down", engineMoves["move down"]},
            {"jump", "Jump", {{Key::Space, Key::Up, Key::W}, {PadButton::A}}},
            {"respawn", "Choose where to respawn", {{Key::R}, {PadButton::X}}},
            {"select", "Respawn here", {{Key::Space}, {PadButton::A}}},
            {"book", "Plant Book", {{Key::Tab}, {PadButton::Y}}},
            {"menu", "Menu", {{Key::Escape}, {PadButton::Start}}},
            {"screenshot", "Screenshot", {{Key::F12}, {}}},
            {"full screen", "Full screen", {{Key::F11}, {}}},
            {"save", "Save", {{Key::S}, {}}},
            {"load", "Load", {{Key::L}, {}}},
            {"quick death", "Die at once", {{Key::Y}, {}}},
        };
    }();
    return table;
}

const Action* find(std::string_view id) {
    for (const Action& a : actions())
        if (id == a.id) return &a;
    return nullptr;
}

// Existing bindings are left alone, so calling this on every query does not undo a player's
// rebinding.
void ensure(engine::Input& input) {
    for (const Action& a : actions())
        if (!input.binding(a.id)) input.bind(a.id, a.defaults);
}

void resetToDefaults(engine::Input& input) {
    for (const Action& a : actions()) input.bind(a.id, a.defaults);
}

bool down(engine::Input& input, std::string_view id) {
    ensure(input);
    return input.actionDown(id);
}

bool held(engine::Input& input, std::string_view id) {
    ensure(input);
    return input.action(id);
}

bool padDown(engine::Input& input, std::string_view id) {
    ensure(input);
    const engine::ActionBinding* b = input.binding(id);
    return b && std::any_of(b->buttons.begin(), b->buttons.end(), [&](PadButton p) { return input.padDown(p); });
}

namespace {
// The search behind both conflictFor forms; `get` picks which list of a binding is compared. The
// first holder in table order that is not exempt is returned. With the defaults bound, Space for
// select passes over jump, because both ship with it, while Space for book is reported.
template <class T, class Get>
const Action* conflict(const engine::Input& input, std::string_view except, T value, Get get) {
    const Action* self = find(except);
    for (const Action& a : actions()) {
        if (except == a.id) continue;
        const engine::ActionBinding* b = input.binding(a.id);
        if (!b) continue;
        const auto& list = get(*b);
        if (std::find(list.begin(), list.end(), value) == list.end()) continue;
        // Shared in the game's own defaults: the two never meet in play.
        const auto& theirs = get(a.defaults);
        // Both actions' defaults must hold the value. An unknown `except` leaves `self` null, so
        // no exemption applies.
        bool shipped =
            self && std::find(theirs.begin(), theirs.end(), value) != theirs.end() &&
            std::find(get(self->defaults).begin(), get(self->defaults).end(), value) != get(self->defaults).end();
        if (!shipped) return &a;
    }
    return nullptr;
}
}  // namespace

const Action* conflictFor(const engine::Input& input, std::string_view except, Key key) {
    return conflict(input, except, key,
                    [](const engine::ActionBinding& b) -> const std::vector<Key>& { return b.keys; });
}

const Action* conflictFor(const engine::Input& input, std::string_view except, PadButton button) {
    return conflict(input, except, button,
                    [](const engine::ActionBinding& b) -> const std::vector<PadButton>& { return b.buttons; });
}

std::string keysText(const engine::ActionBinding& b) {
    std::string out;
    for (Key k : b.keys) out += (out.empty() ? "" : ", ") + std::string(engine::keyName(k));
    return out.empty() ? "-" : out;
}

// DPadLeft loses its first four letters and becomes "D-pad" plus " Left"; RightShoulder gets a
// space before its S; A gets none, as `out` is still empty.
std::string buttonLabel(PadButton button) {
    std::string_view name = engine::padButtonName(button);
    std::string out;
    if (name.starts_with("DPad")) {
        out = "D-pad";
        name.remove_prefix(4);
    }
    for (char c : name) {
        // The cast keeps isupper defined where char is signed and the value negative.
        if (std::isupper(static_cast<unsigned char>(c)) && !out.empty()) out += ' ';
        out += c;
    }
    return out;
}

std::string buttonsText(const engine::ActionBinding& b) {
    std::string out;
    for (PadButton p : b.buttons) out += (out.empty() ? "" : ", ") + buttonLabel(p);
    return out.empty() ? "-" : out;
}

namespace {
// Empty pieces are kept: "a," gives "a" and "", and an empty string gives one empty piece. That is
// why parse tests a list for emptiness before splitting it.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(sep, start);
        if (end == std::string_view::npos) end = s.size();
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Marks a runtime whose stored bindings have been read.
class StoredControls final : public engine::RuntimeSystem {
public:
    explicit StoredControls(engine::Runtime&) {}
};

constexpr size_t kMaxEntryBytes = 4096;
constexpr size_t kMaxPerAction = 8;
}  // namespace

std::string serialize(const engine::Input& input) {
    std::string out;
    for (const Action& a : actions()) {
        const engine::ActionBinding* b = input.binding(a.id);
        // An action at its defaults is skipped, so an unchanged input gives empty text, which
        // parse reads back as all defaults.
        if (!b || *b == a.defaults) continue;
        // Appended piece by piece: gcc 12 at -O3 warns falsely on chains of string temporaries.
        std::string keys, buttons;
        for (Key k : b->keys) {
            if (!keys.empty()) keys += ',';
            keys += engine::keyName(k);
        }
        for (PadButton p : b->buttons) {
            if (!buttons.empty()) buttons += ',';
            buttons += engine::padButtonName(p);
        }
        if (!out.empty()) out += ';';
        // The slash is written even when a side is empty, since parse requires exactly two halves:
        // jump with nothing bound becomes "jump=/".
        out.append(a.id).append("=").append(keys).append("/").append(buttons);
    }
    return out;
}

bool parse(std::string_view text, engine::Input& input) {
    if (text.size() > kMaxEntryBytes) return false;
    // Entries collect here first, so a failure partway leaves the input as it was.
    std::vector<std::pair<const Action*, engine::ActionBinding>> read;
    if (!text.empty())
        for (std::string_view entry : split(text, ';')) {
            size_t eq = entry.find('=');
            if (eq == std::string_view::npos) return false;
            const Action* a = find(entry.substr(0, eq));
            if (!a) return false;
            auto halves = split(entry.substr(eq + 1), '/');
            if (halves.size() != 2) return false;
            engine::ActionBinding b;
            if (!halves[0].empty())
                for (std::string_view k : split(halves[0], ',')) {
                    Key key = engine::keyFromName(k);
                    if (key == Key::Unknown) return false;
                    b.keys.push_back(key);
                }
            if (!halves[1].empty())
                for (std::string_view p : split(halves[1], ',')) {
                    PadButton button = engine::padButtonFromName(p);
                    if (button == PadButton::Count) return false;
                    b.buttons.push_back(button);
                }
            if (b.keys.size() > kMaxPerAction || b.buttons.size() > kMaxPerAction) return false;
            read.emplace_back(a, std::move(b));
        }
    // Defaults go in first because the text names only changed actions; the others must not keep
    // earlier rebindings.
    resetToDefaults(input);
    for (auto& [a, b] : read) input.bind(a->id, std::move(b));
    return true;
}

void loadStored(engine::Runtime& runtime) {
    if (runtime.system<StoredControls>()) return;
    // Marked before reading, so a damaged entry is not parsed or warned about again in this
    // runtime.
    runtime.systemOrAdd<StoredControls>();
    engine::Preferences& prefs = runtime.prefs();
    ensure(runtime.input());
    if (!prefs.hasKey(kPreferenceKey)) return;
    // A value of another kind reads as the fallback, which no entry can be.
    if (parse(prefs.getString(kPreferenceKey, "\x01"), runtime.input())) return;
    // The failed parse bound nothing, so this replaces whatever bindings the input held before.
    resetToDefaults(runtime.input());
    engine::log::warning("controls: the stored bindings are damaged; using the default keys and buttons");
}

void store(engine::Runtime& runtime) { runtime.prefs().setString(kPreferenceKey, serialize(runtime.input())); }

}  // namespace controls

}  // namespace game
