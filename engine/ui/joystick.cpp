/*
 * Turns pointer positions into a vector within the unit circle and draws the base and knob from
 * it.
 */
#include "engine/ui/joystick.h"

#include <algorithm>

#include "engine/render/painter.h"

namespace engine {

void Joystick::moveTo(const PointerEvent& e) {
    float radius = std::min(e.rect.w, e.rect.h) * 0.5f;
    if (radius <= 0) return;
    Vec2 v = (e.position - e.rect.center()) / radius;
    // Dropped before the length is taken, so movement along a locked axis neither shortens the
    // vector nor lifts it past deadZone.
    if (axes == JoystickAxes::Horizontal) v.y = 0;
    if (axes == JoystickAxes::Vertical) v.x = 0;
    float len = v.length();
    if (len > 1) v = v / len;
    if (len < deadZone) v = {};
    m_input = v;
}

void Joystick::drawWidget(UiDrawContext& ctx, const RectF& rect) {
    RectF px = ctx.view.toScreen(rect);
    float radius = std::min(px.w, px.h) * 0.5f;
    Vec2 c = px.center();
    Color tint = stateTint();
    ctx.painter.fillEllipse(c, {radius, radius}, baseColor * Color{1, 1, 1, ctx.alpha});
    // The knob follows the input; screen y runs down.
    Vec2 knob{c.x + m_input.x * radius * handleRange * 0.6f, c.y - m_input.y * radius * handleRange * 0.6f};
    // Travel of 0.6 plus this 0.4 lets the knob just touch the base's edge at full input when
    // handleRange is 1.
    float kr = radius * 0.4f;
    ctx.painter.fillEllipse(knob, {kr, kr}, handleColor * tint * Color{1, 1, 1, ctx.alpha});
}

}  // namespace engine
