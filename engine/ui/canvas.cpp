#include "engine/ui/canvas.h"

#include "engine/render/renderer.h"
#include "engine/ui/ui_layer.h"

namespace engine {

void Canvas::onEnable() {
    if (Renderer* r = Renderer::of(runtime())) r->ui().add(this);
}

void Canvas::onDisable() {
    if (Renderer* r = Renderer::of(runtime())) r->ui().remove(this);
}

}  // namespace engine
