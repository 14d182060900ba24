/*
 * Shows or hides the touch controls and words the prompts to suit the input device used last. The
 * text builders are static and take the device as an argument; they look up the first bound key or
 * button, translate a template and fill its slots. DevicePrompts and DeviceHint each keep their
 * own PromptFor, which tells them when a text is out of date, so labels are not rewritten every
 * frame. OnScreenControls works apart from them, from a stored mode and the pointer.
 */
#include "game/ui/device_prompts.h"

#include "engine/content/component_registry.h"
#include "engine/core/input.h"
#include "engine/core/preferences.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/ui/label.h"
#include "engine/ui/widget.h"
#include "game/core/controls.h"
#include "game/localization/translator.h"

namespace game {

using namespace engine;

void OnScreenControls::fields(Fields<OnScreenControls>& f) {
    f.field("joystick", &OnScreenControls::joystick).field("jumpButton", &OnScreenControls::jumpButton);
}

namespace {
// Goes through the object and all its descendants. Only Widget components are switched; the
// objects keep their own active state, so code that activates or deactivates them does not clash
// with this.
void setWidgets(SceneObject& o, bool on) {
    for (auto& c : o.components())
        if (auto* w = dynamic_cast<Widget*>(c.get())) w->setEnabled(on);
    for (auto& child : o.children()) setWidgets(*child, on);
}

std::string tr(const std::string& english) {
    Translator* t = Translator::Instance();
    return t ? t->Translate(english) : english;
}

// "Space" for the first key of an action, "A" for its first pad button.
std::string firstKey(Input& in, const char* action) {
    controls::ensure(in);
    const ActionBinding* b = in.binding(action);
    return b && !b->keys.empty() ? keyName(b->keys.front()) : "-";
}
// Like firstKey, gives "-" when the action has no binding or an empty button list, so a prompt
// never has an empty slot.
std::string firstButton(Input& in, const char* action) {
    controls::ensure(in);
    const ActionBinding* b = in.binding(action);
    return b && !b->buttons.empty() ? controls::buttonLabel(b->buttons.front()) : "-";
}
// The 3 is the length of a slot such as "{0}". A text without a slot is left as it is, so unused
// arguments may stay empty.
std::string fill(std::string text, const std::string& a, const std::string& b = {}, const std::string& c = {}) {
    auto put = [&](const char* slot, const std::string& v) {
        if (auto at = text.find(slot); at != std::string::npos) text.replace(at, 3, v);
    };
    put("{0}", a);
    put("{1}", b);
    put("{2}", c);
    return text;
}
}  // namespace

// Automatic starts with the controls shown; onFrame hides them once another device has been used.
void OnScreenControls::onStart() { show(runtime().prefs().getInt(kSettingKey, Automatic) != Never); }

void OnScreenControls::show(bool on) {
    // m_shown starts as true before anything was applied, so m_applied lets the first call through
    // whatever its value. Later calls walk the widgets only on a real change.
    if (m_applied && on == m_shown) return;
    m_applied = true;
    m_shown = on;
    for (SceneObject* o : {joystick.get(), jumpButton.get()})
        if (o) setWidgets(*o, on);
}

void OnScreenControls::onFrame() {
    const int mode = runtime().prefs().getInt(kSettingKey, Automatic);
    if (mode == Always) return show(true);
    if (mode == Never) return show(false);
    const Input& in = runtime().input();
    // A pointer press wins over the last device. With the pointer as last device and no press,
    // neither branch runs and the controls stay as they are.
    if (in.pointerDown()) show(true);
    else if (in.lastDevice() != InputDevice::Pointer) show(false);
}

// Returning true also records the new state, so the next call gives false: a caller has to update
// its text on that one true. known forces the first call through. Without a translator the
// language counts as -1.
bool PromptFor::changed(const Input& in) {
    Translator* t = Translator::CachedInstance();
    const int lang = t ? t->currentLanguageIndex : -1;
    if (known && in.lastDevice() == device && lang == language && in.bindingsRevision() == bindings) return false;
    known = true;
    device = in.lastDevice();
    language = lang;
    bindings = in.bindingsRevision();
    return true;
}

void DevicePrompts::fields(Fields<DevicePrompts>& f) {
    f.field("hint", &DevicePrompts::hint)
        .field("gameOverAction", &DevicePrompts::gameOverAction)
        .field("actionPanel", &DevicePrompts::actionPanel);
}

// Pointer leaves the switch and gets the touch sentence below it, which has no slots and needs no
// binding.
std::string DevicePrompts::hintFor(Input& in, InputDevice device) {
    switch (device) {
        case InputDevice::Keyboard:
            return fill(tr("Move with {0} and {1}, jump with {2}"), firstKey(in, "move left"),
                        firstKey(in, "move right"), firstKey(in, "jump"));
        case InputDevice::Gamepad:
            return fill(tr("Move with the left stick or the D-pad, jump with {0}"), firstButton(in, "jump"));
        case InputDevice::Pointer: break;
    }
    return tr("Drag the stick to move, press the round button to jump");
}

// The two devices name the actions in opposite order: on the keyboard "respawn" comes first, to
// choose the place, and "select" confirms it, while on the pad "select" comes first. The pointer
// gets an empty string.
std::string DevicePrompts::respawnActionFor(Input& in, InputDevice device) {
    switch (device) {
        case InputDevice::Keyboard:
            return fill(tr("{0}: choose where, {1}: respawn there"), firstKey(in, "respawn"), firstKey(in, "select"));
        case InputDevice::Gamepad:
            return fill(tr("{0}: respawn, {1}: choose where"), firstButton(in, "select"), firstButton(in, "respawn"));
        case InputDevice::Pointer: break;
    }
    return "";
}

std::string DevicePrompts::showUiActionFor(Input& in, InputDevice device) {
    switch (device) {
        case InputDevice::Keyboard: return fill(tr("or press {0}"), firstKey(in, "menu"));
        case InputDevice::Gamepad: return fill(tr("or press {0}"), firstButton(in, "select"));
        case InputDevice::Pointer: break;
    }
    return "";
}

// Names the move bindings because BackOut::turnPages reads those same actions, so a rebind changes
// the prompt and the control together.
std::string DevicePrompts::turnPagesFor(Input& in, InputDevice device) {
    switch (device) {
        case InputDevice::Keyboard:
            return fill(tr("Drag a page corner or press {0} and {1} to turn the pages"), firstKey(in, "move left"),
                        firstKey(in, "move right"));
        case InputDevice::Gamepad:
            return fill(tr("Turn the pages with {0} and {1} or the shoulder buttons"), firstButton(in, "move left"),
                        firstButton(in, "move right"));
        case InputDevice::Pointer: break;
    }
    return tr("Drag a page corner to turn the pages");
}

void DevicePrompts::onFrame() {
    // Out of the way of the panels it would sit under or behind: the action text's and the
    // game-over panel (the one that holds gameOverAction).
    const SceneObject* panel = actionPanel.get();
    const SceneObject* gameOver = gameOverAction ? gameOverAction->object().parent() : nullptr;
    const bool aside = (panel && panel->activeInHierarchy()) || (gameOver && gameOver->activeInHierarchy());
    // The tree is walked only when the state flips, not every frame. The label's parent is taken
    // as the hint panel, so its other widgets disappear with the text.
    if (Label* l = hint.get(); l && l->object().parent() && aside != m_hintAside) {
        m_hintAside = aside;
        setWidgets(*l->object().parent(), !aside);
    }
    Input& in = runtime().input();
    // This return ends most frames early, so the stepping aside has to be handled above it.
    if (!m_madeFor.changed(in)) return;
    if (Label* l = hint.get()) l->setText(hintFor(in, m_madeFor.device));
    if (Label* l = gameOverAction.get()) l->setText(respawnActionFor(in, m_madeFor.device));
}

void DeviceHint::fields(Fields<DeviceHint>& f) {
    // Ties the names used in scene files to the enum values; a new Prompt needs an entry here and
    // a branch in onFrame.
    f.enumField("prompt", &DeviceHint::prompt,
                {{"showInterface", Prompt::ShowInterface}, {"turnPages", Prompt::TurnPages}});
}

// Its own frame step: the canvas of DevicePrompts is among what the hidden interface hides.
void DeviceHint::onFrame() {
    Input& in = runtime().input();
    if (!m_madeFor.changed(in)) return;
    Label* l = getComponent<Label>();
    if (!l) return;
    l->setText(prompt == Prompt::TurnPages ? DevicePrompts::turnPagesFor(in, m_madeFor.device)
                                           : DevicePrompts::showUiActionFor(in, m_madeFor.device));
}

}  // namespace game
