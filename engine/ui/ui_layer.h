#pragma once
// The widgets' layer: a system of the runtime, made on first use (runtime.systemOrAdd<UiLayer>()), that the
// renderer draws over its cameras as its screen overlay. It lays out every canvas, routes the
// pointer (mouse or touch) to the topmost widget that takes it, and draws the widgets in
// hierarchy order.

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

private:
    struct Hit {
        Widget* widget = nullptr;
        Selectable* selectable = nullptr;
        const UiNode* node = nullptr;
        Dropdown* list = nullptr;  // over an open dropdown's list
        int option = -1;
    };
    Hit hitTest(Vec2 screen) const;
    const UiNode* nodeOf(const Selectable* s) const;

    std::unique_ptr<TextRenderer> m_text;
    std::vector<Canvas*> m_canvases;
    std::vector<CanvasView> m_views;
    std::vector<UiNode> m_nodes;
    Ref<Selectable> m_pressed;
    Ref<Selectable> m_hovered;
    Ref<Dropdown> m_listPress;
    int m_listOption = -1;
    SDL_Renderer* m_lastSdl = nullptr;  // text textures belong to it
};

}  // namespace engine
