#pragma once
// A button: click listeners run in the order added. Its look is the Image on the same
// object, tinted by the hover, pressed and disabled states.

#include "engine/core/signal.h"
#include "engine/ui/widget.h"

namespace engine {

class Button : public Selectable {
public:
    Signal<> onClick;

    // Runs the click listeners (as a pointer click would); nothing when not interactable.
    void click() {
        if (interactable && isActiveAndEnabled()) onClick.emit();
    }
    void onPointerClick(const PointerEvent&) override { click(); }
};

}  // namespace engine
