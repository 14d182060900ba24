#pragma once
// A button: click listeners run in the order added.

#include "engine/core/component.h"
#include "engine/core/signal.h"

namespace engine {

class Button : public Component {
public:
    bool interactable = true;
    Signal<> onClick;

    // Runs the click listeners (as a pointer click would); nothing when not interactable.
    void click() {
        if (interactable && isActiveAndEnabled()) onClick.emit();
    }
};

}  // namespace engine
