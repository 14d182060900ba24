#pragma once
// Widgets: components drawn on a canvas inside their object's rectangle (see
// rect_transform.h). Drawing goes in hierarchy order, so later siblings and children are on
// top; the pointer goes to the topmost widget that takes it.

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/view.h"

namespace engine {

class Painter;
class TextRenderer;
class Selectable;

// What a widget draws with: the painter (screen pixels), the canvas mapping and the text.
struct UiDrawContext {
    Painter& painter;
    TextRenderer& text;
    CanvasView view;
    float alpha = 1;      // multiplied into every colour
    float textScale = 1;  // the reader's text size, multiplied into every font size
};

class Widget : public Component {
public:
    // `rect` is in design pixels (origin bottom left).
    virtual void drawWidget(UiDrawContext& /*ctx*/, const RectF& /*rect*/) {}
    // Takes pointer presses inside its rectangle (and keeps them from widgets below).
    virtual bool takesPointer() const { return false; }
    // Drawn once more after everything under its object (shading laid over the children).
    virtual bool drawsOverChildren() const { return false; }
    virtual void drawOverChildren(UiDrawContext& /*ctx*/, const RectF& /*rect*/) {}
    // Limits the drawing and the pointer of its object and everything under it to `clip`
    // (design pixels); false for no limit of its own.
    virtual bool clipsTo(RectF& /*clip*/) const { return false; }
};

// Pointer events as a selectable widget receives them, in design pixels.
struct PointerEvent {
    Vec2 position;
    RectF rect;  // the widget's rectangle
};

// A widget the pointer can act on: hover and pressed states, press, drag, release, click.
class Selectable : public Widget {
public:
    // Its scene-file fields, with their ranges and names (ui_components.cpp).
    static void fields(Fields<Selectable>& f);
    bool interactable = true;
    Color normalTint = Color::white();
    Color hoverTint{0.92f, 0.92f, 0.92f, 1};
    Color pressedTint{0.75f, 0.75f, 0.75f, 1};
    Color disabledTint{0.6f, 0.6f, 0.6f, 0.6f};
    // Reached by the arrow keys and the D-pad (see UiLayer); off for controls that only a
    // finger uses in play (the jump button, the HUD), which the arrows must not steal from.
    bool navigable = true;

    bool hovered() const { return m_hovered; }
    bool pressed() const { return m_pressed; }
    // The tint the widget's look takes in its current state.
    Color stateTint() const {
        if (!interactable) return disabledTint;
        if (m_pressed) return pressedTint;
        if (m_hovered) return hoverTint;
        return normalTint;
    }

    bool takesPointer() const override { return true; }
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerDrag(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    // Released over the same widget it was pressed on.
    virtual void onPointerClick(const PointerEvent&) {}

    void onDisable() override {
        m_hovered = false;
        m_pressed = false;
    }

private:
    friend class UiLayer;
    bool m_hovered = false;
    bool m_pressed = false;
};

}  // namespace engine
