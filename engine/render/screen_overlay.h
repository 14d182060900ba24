#pragma once
// Something drawn over every camera in output pixels (the widgets), made by a module above
// the renderer. The renderer finds it among the runtime's systems: it hands it the pointer
// each frame after the virtual cameras move, and has it draw after the cameras.

#include "engine/core/math.h"

namespace engine {

class Input;
class Painter;

class ScreenOverlay {
public:
    // One frame of pointer input; `screen` is the pointer in output pixels.
    virtual void routePointer(const Input& input, Vec2 screen, float screenWidth, float screenHeight) = 0;
    virtual void drawOverlay(Painter& painter, float screenWidth, float screenHeight) = 0;

protected:
    ~ScreenOverlay() = default;
};

}  // namespace engine
