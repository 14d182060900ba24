/*
 * Adds a canvas to the runtime's UiLayer while enabled; disabling tolerates a missing layer.
 */
#include "engine/ui/canvas.h"

#include "engine/core/runtime.h"
#include "engine/ui/ui_layer.h"

namespace engine {

void Canvas::onEnable() { runtime().systemOrAdd<UiLayer>().add(this); }

void Canvas::onDisable() {
    if (auto* layer = runtime().system<UiLayer>()) layer->remove(this);
}

}  // namespace engine
