#pragma once
// An on/off toggle; onValueChanged fires when the state changes. Drawn as a box at the
// left of its rectangle with a check when on; a click flips it.

#include "engine/content/fields_fwd.h"
#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/ui/widget.h"

namespace engine {

class Toggle : public Selectable {
public:
    // Its scene-file fields, with their ranges and names (ui_components.cpp).
    static void fields(Fields<Toggle>& f);
    Signal<bool> onValueChanged;
    Color boxColor = Color::white();
    Color checkColor{0.15f, 0.45f, 0.2f, 1};

    bool isOn() const { return m_on; }
    void setIsOn(bool on) {
        m_stateGiven = true;
        if (on == m_on) return;
        m_on = on;
        onValueChanged.emit(m_on);
    }
    void setIsOnWithoutNotify(bool on) {
        m_on = on;
        m_stateGiven = true;
    }
    // Scene setting, applied without notifying when the toggle first wakes, unless code has
    // set the state before then (a stored choice put on a toggle in a panel that starts hidden).
    bool initialOn = false;
    void onCreate() override {
        if (!m_stateGiven) m_on = initialOn;
    }

    void onPointerClick(const PointerEvent&) override {
        if (interactable) setIsOn(!m_on);
    }
    void drawWidget(UiDrawContext& ctx, const RectF& rect) override;

private:
    bool m_on = false;
    bool m_stateGiven = false;
};

}  // namespace engine
