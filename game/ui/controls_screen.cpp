/*
 * Lists the game's actions with their keys and pad buttons and lets the player rebind them, next
 * to dropdowns for the touch controls and the text size. build creates one row per action, and a
 * row's index is also its index in controls::actions(), which refresh, rowText and onFrame rely
 * on. Clicking a field calls beginCapture; onFrame then waits for a press, binds and stores it,
 * and endCapture returns the screen to rest. While m_capture is 0 or more, the UiLayer is
 * suspended, so each way out of a capture has to pass through endCapture.
 */
#include "game/ui/controls_screen.h"

#include "engine/content/component_registry.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/preferences.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layer.h"
#include "game/core/controls.h"
#include "game/localization/translate_text.h"
#include "game/localization/translator.h"
#include "game/ui/device_prompts.h"
#include "game/ui/modal_pause.h"

namespace game {

using namespace engine;

void ControlsScreen::fields(Fields<ControlsScreen>& f) {
    f.field("list", &ControlsScreen::list)
        .field("message", &ControlsScreen::message)
        .field("touchSetting", &ControlsScreen::touchSetting)
        .field("textSizeSetting", &ControlsScreen::textSizeSetting);
}

namespace {
// The distance from one row to the next; the row itself is 3 units lower, which leaves a gap.
constexpr float kRowHeight = 33;
const Color kInk{0.23f, 0.18f, 0.14f, 1};

std::string translated(const std::string& english) {
    Translator* t = Translator::Instance();
    return t ? t->Translate(english) : english;
}

// With translate set, the label gets a TranslateText component. Action names use it; the key and
// button texts do not, because refresh writes them.
Label* addLabel(Runtime& rt, SceneObject& parent, const std::string& name, float fontSize, TextAlign align,
                bool translate) {
    SceneObject* o = rt.createObject(name, &parent);
    o->addComponent<RectTransform>()->stretch(8, 0, 8, 0);
    auto* l = o->addComponent<Label>();
    l->fontSize = fontSize;
    l->color = kInk;
    l->align = align;
    l->wrap = false;
    if (translate) o->addComponent<TranslateText>();
    return l;
}
}  // namespace

void ControlsScreen::onStart() { build(); }

namespace {
constexpr int kTextSizes[] = {100, 125, 150};
// Gives the dropdown option for a stored percentage: 125 gives 1, while an unlisted 130 gives 0,
// the option for 100 %.
int textSizeIndex(int percent) {
    for (int i = 0; i < 3; ++i)
        if (kTextSizes[i] == percent) return i;
    return 0;
}
}  // namespace

void ControlsScreen::applyTextSize(Runtime& runtime) {
    // Only the sizes offered: a hand-edited value out of them reads as 100 %.
    const int percent = kTextSizes[textSizeIndex(runtime.prefs().getInt(kTextSizeKey, 100))];
    // The widgets' layer is there once a canvas is; a run without one has no text to size.
    if (percent == 100 && !runtime.system<UiLayer>()) return;
    // 125 gives a scale of 1.25. Once the layer exists 100 is written too, since otherwise going
    // back from 150 would leave the scale at 1.5.
    runtime.systemOrAdd<UiLayer>().textScale = static_cast<float>(percent) / 100.0f;
}

// Called from both onStart and open, whichever comes first. m_built is set before the list is
// checked, so a missing list is reported once and not on each opening.
void ControlsScreen::build() {
    if (m_built) return;
    m_built = true;
    SceneObject* parent = list.get();
    if (!parent) {
        log::warning("controls screen: no list to fill");
        return;
    }
    Runtime& rt = runtime();
    controls::ensure(rt.input());
    Ref<ControlsScreen> self(this);
    if (Dropdown* d = touchSetting.get()) {
        d->clearOptions();
        // The option order must match OnScreenControls::Mode (0 automatic, 1 always, 2 never),
        // because the option index is stored as the mode.
        d->addOptions({translated("Automatic"), translated("Always"), translated("Never")});
        d->setValueWithoutNotify(rt.prefs().getInt(OnScreenControls::kSettingKey, OnScreenControls::Automatic));
        // Storing the mode is enough to apply it: OnScreenControls::onFrame reads the setting
        // again each frame.
        d->onValueChanged.add([self](int mode) {
            if (ControlsScreen* me = self.get()) me->runtime().prefs().setInt(OnScreenControls::kSettingKey, mode);
        });
    }
    if (Dropdown* d = textSizeSetting.get()) {
        d->setValueWithoutNotify(textSizeIndex(rt.prefs().getInt(kTextSizeKey, 100)));
        d->onValueChanged.add([self](int option) {
            ControlsScreen* me = self.get();
            // The option indexes kTextSizes, which has three entries, so anything outside 0 to 2
            // is dropped before the lookup.
            if (!me || option < 0 || option > 2) return;
            me->runtime().prefs().setInt(kTextSizeKey, kTextSizes[option]);
            applyTextSize(me->runtime());
        });
    }
    int row = 0;
    for (const controls::Action& a : controls::actions()) {
        SceneObject* r = rt.createObject(a.id, parent);
        auto* rtf = r->addComponent<RectTransform>();
        rtf->anchorMin = {0, 1};
        rtf->anchorMax = {1, 1};
        // Rows hang from the top edge of the list and are placed by their centres: row 0 at -16.5,
        // row 1 at -49.5, row 2 at -82.5.
        rtf->position = {0, -kRowHeight * (static_cast<float>(row) + 0.5f)};
        rtf->size = {0, kRowHeight - 3};
        SceneObject* name = rt.createObject("Name", r);
        name->addComponent<RectTransform>()->place({0, 0.5f}, {200, 0}, {390, kRowHeight});
        Label* nameLabel = addLabel(rt, *name, "Text", 22, TextAlign::Left, true);
        nameLabel->text = a.label;
        Row made;
        // The first pass makes the key field and the second the pad button field; pad picks the
        // position, the width and the Ref in Row that receives the label.
        for (int pad = 0; pad < 2; ++pad) {
            SceneObject* field = rt.createObject(pad ? "Buttons" : "Keys", r);
            field->addComponent<RectTransform>()->place({0, 0.5f}, {pad ? 850.0f : 580.0f, 0},
                                                        {pad ? 220.0f : 280.0f, kRowHeight - 4});
            auto* img = field->addComponent<Image>();
            img->color = Color{0.98f, 0.96f, 0.91f, 1};
            img->shape = "rounded";
            img->cornerRadius = 8;
            auto* b = field->addComponent<Button>();
            // row and pad are captured by value, so each button keeps its own numbers after the
            // loops have moved on.
            b->onClick.add([self, row, pad] {
                if (ControlsScreen* me = self.get()) me->beginCapture(row, pad != 0);
            });
            Label* l = addLabel(rt, *field, "Text", 20, TextAlign::Center, false);
            (pad ? made.buttons : made.keys) = l;
        }
        m_rows.push_back(std::move(made));
        ++row;
    }
    refresh();
}

// An index out of range gives an empty string, and a label that is gone gives an empty part
// between the separators.
std::string ControlsScreen::rowText(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return {};
    const auto& a = controls::actions()[static_cast<size_t>(row)];
    const Label* k = m_rows[static_cast<size_t>(row)].keys.get();
    const Label* b = m_rows[static_cast<size_t>(row)].buttons.get();
    return std::string(a.id) + ": " + (k ? k->text : "") + " | " + (b ? b->text : "");
}

// Rewrites every row from the current bindings, so it must run after any change to them or to the
// capture state. The one field being captured shows "..."; an action without a binding in the
// input shows its defaults.
void ControlsScreen::refresh() {
    Input& in = runtime().input();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const auto& a = controls::actions()[i];
        const ActionBinding* b = in.binding(a.id);
        bool waiting = m_capture == static_cast<int>(i);
        if (Label* k = m_rows[i].keys.get())
            k->text = waiting && !m_capturePad ? "..." : controls::keysText(b ? *b : a.defaults);
        if (Label* p = m_rows[i].buttons.get())
            p->text = waiting && m_capturePad ? "..." : controls::buttonsText(b ? *b : a.defaults);
    }
}

// The English template is what gets translated, so the slots are filled afterwards and a
// translation may place them in another order. Only the first occurrence of a slot is replaced,
// and a slot absent from the text is skipped.
void ControlsScreen::say(const std::string& englishTemplate, const std::string& a, const std::string& b) {
    std::string text = translated(englishTemplate);
    auto put = [&](const std::string& slot, const std::string& value) {
        if (auto at = text.find(slot); at != std::string::npos) text.replace(at, slot.size(), value);
    };
    put("{0}", a);
    put("{1}", b);
    if (Label* m = message.get()) m->text = text;
    log::info("controls: " + text);
}

// build does nothing after the first time, so refresh is what brings the rows up to date with
// bindings changed since the last opening.
void ControlsScreen::open() {
    object().setActive(true);
    build();
    refresh();
    say("Choose a key or button to change it");
    runtime().systemOrAdd<ModalPause>().open(*this);
}

// The capture ends before the screen goes inactive, which gives input back to the UiLayer.
void ControlsScreen::close() {
    endCapture();
    if (auto* pause = runtime().system<ModalPause>()) pause->close(*this);
    object().setActive(false);
}

// Covers a screen that is switched off by something other than close, for instance through a
// parent; a capture in progress would otherwise leave the UiLayer suspended. After close,
// endCapture finds nothing to end and returns.
void ControlsScreen::onDisable() {
    endCapture();
    if (auto* pause = runtime().system<ModalPause>()) pause->close(*this);
}

// Calling this during another capture simply moves the wait to the new field. The frame number is
// kept so that onFrame can ignore the press that made the choice.
void ControlsScreen::beginCapture(int row, bool pad) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    m_capture = row;
    m_capturePad = pad;
    m_captureFrame = runtime().clock().frameCount();
    if (auto* ui = runtime().system<UiLayer>()) ui->suspended = true;
    refresh();
    if (!pad) return say("Press a key (Escape cancels)");
    // The message names the first button bound to "menu", or "-" if there is none, so it stays
    // right after a rebind.
    const ActionBinding* menu = runtime().input().binding("menu");
    say("Press a pad button ({0} or Escape cancels)",
        menu && !menu->buttons.empty() ? controls::buttonLabel(menu->buttons.front()) : "-");
}

// A capture that ended in frame 500 still counts as waiting in frame 500 and no longer in 501.
// This keeps BackOut from closing the screen with the same Escape, whichever of the two runs
// first. m_endFrame starts at UINT64_MAX so that it matches no real frame before the first
// capture.
bool ControlsScreen::waitingForKey() const { return m_capture >= 0 || m_endFrame == runtime().clock().frameCount(); }

void ControlsScreen::endCapture() {
    // Without this test, closing an idle screen would set m_endFrame and clear a suspension that
    // no capture here had made.
    if (m_capture < 0) return;
    m_capture = -1;
    m_endFrame = runtime().clock().frameCount();
    if (auto* ui = runtime().system<UiLayer>()) ui->suspended = false;
    refresh();
}

// Ends a running capture first, then resets and stores the bindings; refresh comes after the reset
// because it reads them back from the input.
void ControlsScreen::resetToDefaults() {
    endCapture();
    controls::resetToDefaults(runtime().input());
    controls::store(runtime());
    refresh();
    say("Every action has its default keys and buttons again");
}

void ControlsScreen::onFrame() {
    if (m_capture < 0) return;
    Input& in = runtime().input();
    // The press that chose the field is not the new binding.
    if (runtime().clock().frameCount() == m_captureFrame) return;
    const controls::Action& a = controls::actions()[static_cast<size_t>(m_capture)];
    // A pad player cancels with the menu button (Start), which no other action may take.
    const bool cancel =
        in.keyDown(Key::Escape) || (m_capturePad ? controls::padDown(in, "menu") : in.padDown(PadButton::B));
    // While waiting for a key, pad B cancels as well. While waiting for a pad button, B is a valid
    // choice, so the menu button cancels in its place.
    if (cancel) {
        endCapture();
        say("Nothing changed");
        return;
    }
    // A copy of the whole binding: only the keys or only the buttons are replaced below, and the
    // other half is bound again unchanged.
    ActionBinding b = *in.binding(a.id);
    if (!m_capturePad) {
        auto key = in.firstKeyDown();
        if (!key) return;
        // A key in use elsewhere ends the capture with the old binding intact, so the player has
        // to choose the field again to try another key.
        if (const controls::Action* other = controls::conflictFor(in, a.id, *key)) {
            endCapture();
            say("{0} is already used for: {1}", keyName(*key), translated(other->label));
            return;
        }
        // The new key replaces the whole list, so an action that had two keys is left with one.
        b.keys = {*key};
    } else {
        auto button = in.firstPadDown();
        if (!button) return;
        if (const controls::Action* other = controls::conflictFor(in, a.id, *button)) {
            endCapture();
            say("{0} is already used for: {1}", controls::buttonLabel(*button), translated(other->label));
            return;
        }
        b.buttons = {*button};
    }
    // The order matters: bind changes the live input, store then saves it, and the refresh inside
    // endCapture shows the new binding.
    in.bind(a.id, b);
    controls::store(runtime());
    endCapture();
    // endCapture resets m_capture but leaves m_capturePad alone, so it still tells here which half
    // was changed.
    say("{0} is now: {1}", translated(a.label), m_capturePad ? controls::buttonsText(b) : controls::keysText(b));
}

}  // namespace game
