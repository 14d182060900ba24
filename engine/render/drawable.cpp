/*
 * Adds a drawable to the renderer on enable and removes it on disable, if one exists.
 */
#include "engine/render/drawable.h"

#include "engine/render/renderer.h"

namespace engine {

void Drawable::onEnable() {
    if (Renderer* r = runtime().system<Renderer>()) r->add(this);
}

void Drawable::onDisable() {
    if (Renderer* r = runtime().system<Renderer>()) r->remove(this);
}

}  // namespace engine
