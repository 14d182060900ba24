#pragma once
// The colliders inside a trigger area. An area counts as occupied while any of them is inside:
// an object with several colliders (the seed's body and its sprout) leaves only when the last
// one does. Colliders destroyed or switched off without an exit no longer count.

#include <vector>

#include "engine/core/ref.h"
#include "engine/physics/collider.h"

namespace game {

class AreaOccupants {
public:
    // True when the area was empty before.
    bool enter(engine::Collider& c) {
        prune();
        const bool wasEmpty = m_inside.empty();
        for (auto& r : m_inside)
            if (r.get() == &c) return false;
        m_inside.emplace_back(&c);
        return wasEmpty;
    }
    // True when the area is empty now.
    bool exit(engine::Collider& c) {
        std::erase_if(m_inside, [&](const engine::Ref<engine::Collider>& r) { return r.get() == &c; });
        prune();
        return m_inside.empty();
    }
    bool empty() {
        prune();
        return m_inside.empty();
    }
    void clear() { m_inside.clear(); }

private:
    void prune() {
        std::erase_if(m_inside, [](const engine::Ref<engine::Collider>& r) {
            const engine::Collider* c = r.get();
            return !c || c->isDestroying() || !c->isActiveAndEnabled();
        });
    }
    std::vector<engine::Ref<engine::Collider>> m_inside;
};

}  // namespace game
