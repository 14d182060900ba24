#pragma once
// A one-way platform the seed can drop through: Down or S switches its collider off for half a
// second. Every platform of the scene reacts to the key, wherever the seed is.

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Collider;
}

namespace game {

class VerticalPlatform : public engine::Component {
public:
    static constexpr float kDropSeconds = 0.5f;

    void onStart() override;
    void onFrame() override;
    // The collider back on (the delayed end of a drop).
    void changeLayerBack();

private:
    engine::Ref<engine::Collider> m_collider;
};

}  // namespace game
