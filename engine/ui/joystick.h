#pragma once
// The on-screen joystick: a round base with a knob. Pressing inside it and dragging moves
// the knob; horizontal() and vertical() read -1..1 (y up), back to 0 on release.

#include "engine/content/fields_fwd.h"
#include "engine/core/math.h"
#include "engine/ui/widget.h"

namespace engine {

enum class JoystickAxes { Both, Horizontal, Vertical };

class Joystick : public Selectable {
public:
    // Its scene-file fields, with their ranges and names (ui_components.cpp).
    static void fields(Fields<Joystick>& f);
    float handleRange = 1;  // how far the knob travels, in base radii
    float deadZone = 0;     // magnitudes below this read as 0
    JoystickAxes axes = JoystickAxes::Both;
    Color baseColor{1, 1, 1, 0.35f};
    Color handleColor{1, 1, 1, 0.8f};

    float horizontal() const { return m_input.x; }
    float vertical() const { return m_input.y; }
    Vec2 direction() const { return m_input; }

    void onPointerDown(const PointerEvent& e) override { moveTo(e); }
    void onPointerDrag(const PointerEvent& e) override { moveTo(e); }
    void onPointerUp(const PointerEvent&) override { m_input = {}; }
    void onDisable() override {
        Selectable::onDisable();
        m_input = {};
    }
    void drawWidget(UiDrawContext& ctx, const RectF& rect) override;

private:
    void moveTo(const PointerEvent& e);
    Vec2 m_input{};
};

}  // namespace engine
