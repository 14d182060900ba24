#pragma once
// Something a camera draws in the world. Registered with the renderer while enabled and
// active; subclasses that override onEnable/onDisable call these versions.

#include "engine/core/component.h"

namespace engine {

class Painter;
struct WorldView;

class Drawable : public Component {
public:
    int sortingOrder = 0;  // higher draws later (on top); then farther z first

    void onEnable() override;
    void onDisable() override;
    virtual void draw(Painter& painter, const WorldView& view) = 0;
};

}  // namespace engine
