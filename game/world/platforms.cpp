#include "game/world/platforms.h"

#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "game/core/controls.h"

namespace game {

using namespace engine;

void VerticalPlatform::onStart() { m_collider = getComponent<Collider>(); }

void VerticalPlatform::onFrame() {
    Input& in = runtime().input();
    // Most frames nothing went down: one look then, however many platforms the world has.
    if (!in.anyPressed()) return;
    if (!controls::down(in, "move down") && !in.navDown(NavDirection::Down)) return;
    Collider* c = m_collider.get();
    if (!c) return;
    c->setEnabled(false);
    invokeLater(kDropSeconds, [this] { changeLayerBack(); });
}

void VerticalPlatform::changeLayerBack() {
    if (Collider* c = m_collider.get()) c->setEnabled(true);
}

}  // namespace game
