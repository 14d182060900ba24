/*
 * Pressing Down or S disables the platform's collider, and a delayed changeLayerBack enables it
 * again after kDropSeconds, so whatever rests on the platform has that long to fall through.
 */
#include "game/world/platforms.h"

#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"

using namespace engine;

void VerticalPlatform::onStart() { m_collider = getComponent<Collider>(); }

void VerticalPlatform::onFrame() {
    Input& in = runtime().input();
    if (!in.keyDown(Key::Down) && !in.keyDown(Key::S)) return;
    Collider* c = m_collider.get();
    if (!c) return;
    c->setEnabled(false);
    invokeLater(kDropSeconds, [this] { changeLayerBack(); });
}

void VerticalPlatform::changeLayerBack() {
    if (Collider* c = m_collider.get()) c->setEnabled(true);
}
