#pragma once
// A canvas: the root of a widget tree, laid out at the design resolution and scaled
// uniformly to the screen (centred, so its edges line up with a letterboxed camera).
// Canvases draw after the cameras, by sortingOrder; a higher one is on top and takes the
// pointer first. A canvas inside another is part of the outer one's drawing unless it
// overrides the sorting: then it is drawn (and takes the pointer) by its own sortingOrder,
// as a popup placed under a low canvas must still come over a higher one.

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/view.h"

namespace engine {

class Canvas : public Component {
public:
    // Its scene-file fields, with their ranges and names (ui_components.cpp).
    static void fields(Fields<Canvas>& f);
    int sortingOrder = 0;
    bool overrideSorting = false;  // inside another canvas: sorted on its own
    Vec2 designSize{kDesignWidth, kDesignHeight};

    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
