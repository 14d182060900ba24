#pragma once
// A button: click listeners run in the order added, after the calls the scene wires to it.
// Its look is the Image on the same object, tinted by the hover, pressed and disabled states.

#include <functional>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/signal.h"
#include "engine/ui/widget.h"

namespace engine {

class Button : public Selectable {
public:
    // Its scene-file fields, with their ranges and names (ui_components.cpp).
    static void fields(Fields<Button>& f);
    Signal<> onClick;
    // Calls wired in the scene file (show a panel, call an operation of a component). They
    // run before the listeners added in code and stay when those are removed.
    std::vector<std::function<void()>> sceneCalls;

    // Runs the click listeners (as a pointer click would); nothing when not interactable.
    void click() {
        if (!interactable || !isActiveAndEnabled()) return;
        for (auto& call : sceneCalls)
            if (call) call();  // a call the scene could not bind (lenient loading) is skipped
        onClick.emit();
    }
    void onPointerClick(const PointerEvent&) override { click(); }
};

}  // namespace engine
