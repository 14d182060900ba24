#pragma once
// Game time stands still while any modal element (a popup, the settings, the book) is open,
// and runs again only when the last of them closes: closing one popup must not start the
// game under another that is still on screen. One per runtime, reached as
// runtime.systemOrAdd<ModalPause>(). A modal that goes away without closing (its object was
// destroyed or hidden, or the component switched off) no longer holds the game: it is let go
// at the latest at the end of that frame.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/runtime.h"

namespace game {

class ModalPause final : public engine::RuntimeSystem {
public:
    explicit ModalPause(engine::Runtime& runtime) : m_runtime(runtime) {}

    // Stops game time; opening the same modal twice counts once.
    void open(engine::Component& modal);
    // Releases `modal`; the time scale goes back to 1 when no open modal is left.
    void close(engine::Component& modal);
    // Open modals still alive and shown.
    size_t openCount();

    void lateFrame() override;

private:
    void prune();
    engine::Runtime& m_runtime;
    std::vector<engine::Ref<engine::Component>> m_open;
};

}  // namespace game
