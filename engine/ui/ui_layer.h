#pragma once
// The widgets' layer: a system of the runtime, made on first use (runtime.systemOrAdd<UiLayer>()), that the
// renderer draws over its cameras as its screen overlay. It lays out every canvas, routes the
// pointer (mouse or touch) to the topmost widget that takes it, and draws the widgets in
// hierarchy order.
//
// Keyboard and gamepad: the arrows, the D-pad or the stick move a focus among the navigable
// selectables of the topmost layer (those above the topmost full-canvas widget that blocks the
// pointer, such as a popup's or a panel's backdrop); Return, Space or pad A activate the
// focused widget (a button clicks, a toggle flips, a dropdown opens and then chooses the
// highlighted option), Left and Right move a slider, and Escape or pad B close an open
// dropdown. The focus is drawn as a ring while the keyboard or a pad was used last; a
// pointer that hovers a widget takes the focus along.

#include <memory>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/runtime.h"
#include "engine/render/screen_overlay.h"
#include "engine/render/view.h"
#include "engine/ui/font_library.h"

struct SDL_Renderer;

namespace engine {

class Input;

class Canvas;
class Widget;
class Selectable;
class Dropdown;
class Painter;
class TextRenderer;

// One widget in draw order, with its rectangle in its canvas's design pixels.
struct UiNode {
    Widget* widget = nullptr;
    RectF rect;
    int canvas = 0;  // index into the layer's canvas views
    bool clipped = false;
    RectF clip;         // design pixels, when clipped
    bool over = false;  // the widget's second pass, after its object's children
};

class UiLayer final : public RuntimeSystem, public ScreenOverlay {
public:
    // Takes in the canvases already enabled in `runtime`.
    explicit UiLayer(Runtime& runtime, FontDef fonts = {});
    ~UiLayer();
    UiLayer(const UiLayer&) = delete;
    UiLayer& operator=(const UiLayer&) = delete;

    void add(Canvas* c);
    void remove(Canvas* c);
    TextRenderer& text() { return *m_text; }

    // Lays out every active canvas on a screen of that size.
    void layout(float screenWidth, float screenHeight);
    const std::vector<UiNode>& nodes() const { return m_nodes; }
    // The topmost widget taking the pointer at `screen` (pixels), or nullptr.
    Widget* widgetAt(Vec2 screen) const;
    // One frame of pointer input; `screen` is the pointer in output pixels.
    void route(const Input& input, Vec2 screen, float screenWidth, float screenHeight);
    void draw(Painter& painter, float screenWidth, float screenHeight);
    void routePointer(const Input& input, Vec2 screen, float screenWidth, float screenHeight) override {
        route(input, screen, screenWidth, screenHeight);
    }
    void drawOverlay(Painter& painter, float screenWidth, float screenHeight) override;

    Selectable* pressed() const { return m_pressed.get(); }
    Selectable* hovered() const { return m_hovered.get(); }

    // The widget with the focus (nullptr when nothing can take it), and the option
    // highlighted in an open dropdown that has it (-1 otherwise).
    Selectable* focused() const { return m_focus.get(); }
    int focusedOption() const { return m_listFocus; }
    void setFocus(Selectable* s);
    // The navigable widgets of the topmost layer in hierarchy order (as of the last layout).
    std::vector<Selectable*> focusables() const;
    // An open dropdown takes the next Escape or pad B: the game must not also back out.
    bool holdsBack() const;
    // While set, keys and buttons are left alone by the focus (a screen waiting for a key to bind).
    bool suspended = false;
    // The reader's text size (1 = as designed): every label and dropdown draws its font this
    // much larger, wrapping in its own rectangle.
    float textScale = 1;
    // Colour of the focus ring.
    Color focusColor{1.0f, 0.78f, 0.12f, 1};

private:
    struct Hit {
        Widget* widget = nullptr;
        Selectable* selectable = nullptr;
        const UiNode* node = nullptr;
        Dropdown* list = nullptr;  // over an open dropdown's list
        int option = -1;
    };
    Hit hitTest(Vec2 screen) const;
    void navigate(const Input& input);
    void drawFocus(Painter& painter);
    const UiNode* nodeOf(const Selectable* s) const;

    std::unique_ptr<TextRenderer> m_text;
    std::vector<Canvas*> m_canvases;
    std::vector<CanvasView> m_views;
    std::vector<Vec2> m_designs;  // each view's canvas design size
    std::vector<UiNode> m_nodes;
    Ref<Selectable> m_pressed;
    Ref<Selectable> m_hovered;
    Ref<Dropdown> m_listPress;
    Ref<Selectable> m_focus;
    std::vector<Ref<Selectable>> m_focusHistory;  // focus left behind by a panel that opened over it
    int m_listFocus = -1;
    bool m_showFocus = false;
    int m_listOption = -1;
    SDL_Renderer* m_lastSdl = nullptr;  // text textures belong to it
};

}  // namespace engine
