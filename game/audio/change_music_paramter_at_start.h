#pragma once
// Raises the music's intensity to `changeTo` when its object first becomes active.

#include "engine/core/component.h"

namespace game {

class ChangeMusicParamterAtStart : public engine::Component {
public:
    float changeTo = 0;

protected:
    void onStart() override;
};

}  // namespace game
