#include "engine/render/drawable.h"

#include "engine/render/renderer.h"

namespace engine {

void Drawable::onEnable() {
    if (Renderer* r = Renderer::of(runtime())) r->add(this);
}

void Drawable::onDisable() {
    if (Renderer* r = Renderer::of(runtime())) r->remove(this);
}

}  // namespace engine
