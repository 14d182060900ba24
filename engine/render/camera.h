#pragma once
// An orthographic camera: what part of the world shows where on the screen.
//
// The renderer clears the whole screen to black, then draws every active camera in order
// of depth (lower first) into its viewport, then the canvases on top. Only objects on the
// camera's layers are drawn by it.

#include <cstdint>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/render/view.h"

namespace engine {

enum class CameraClear { SolidColor, Nothing };

class Camera : public Component {
public:
    // Its scene-file fields, with their ranges and names (render_components.cpp).
    static void fields(Fields<Camera>& f);
    float orthographicSize = 5;  // half the view's height, metres
    RectF viewport{0, 0, 1, 1};  // normalised: x from the left, y from the bottom
    Color clearColor{0.19f, 0.30f, 0.47f, 1};
    CameraClear clearFlags = CameraClear::SolidColor;
    float depth = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;  // bit per layer
    bool keepAspect = true;              // letterbox the viewport to the design aspect
    bool isMain = true;                  // a candidate for Camera::main()
    bool rigDriven = false;              // set once a virtual camera has moved it
    // Runs before this camera draws (e.g. to clear the whole screen).
    Signal<Camera&> onPreRender;

    // The first enabled camera marked main (lowest depth first), else any enabled one.
    static Camera* main();

    // Where this camera draws on a screen of that size (pixels, top-left origin).
    RectF pixelRect(float screenWidth, float screenHeight) const;
    WorldView view(float screenWidth, float screenHeight) const;
    // On the current screen (the renderer's output; the design size without one).
    WorldView view() const;
    Vec2 worldToScreen(Vec2 world) const { return view().toScreen(world); }
    Vec2 screenToWorld(Vec2 screen) const { return view().toWorld(screen); }
    // World size of the view (width, height) in metres.
    Vec2 viewSize() const;

    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
