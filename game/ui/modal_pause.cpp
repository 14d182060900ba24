/*
 * Keeps the list of open modals and drives the clock from it: scale 0 when one opens, 1 when none
 * is left.
 */
#include "game/ui/modal_pause.h"
#include "engine/core/game_clock.h"

namespace game {

void ModalPause::prune() {
    std::erase_if(m_open, [](const engine::Ref<engine::Component>& r) {
        return !r || r->isDestroying() || !r->isActiveAndEnabled();
    });
}

void ModalPause::open(engine::Component& modal) {
    prune();
    bool known = false;
    for (auto& r : m_open) known = known || r.get() == &modal;
    if (!known) m_open.emplace_back(&modal);
    m_runtime.clock().setTimeScale(0);
}

void ModalPause::close(engine::Component& modal) {
    prune();
    std::erase_if(m_open, [&](const engine::Ref<engine::Component>& r) { return r.get() == &modal; });
    // With a popup over the settings, closing the popup leaves one entry and time stays stopped;
    // closing the settings empties the list.
    if (m_open.empty()) m_runtime.clock().setTimeScale(1);
}

size_t ModalPause::openCount() {
    prune();
    return m_open.size();
}

void ModalPause::lateFrame() {
    // Only a hold that this class set is lifted: time stopped by anyone else stays stopped.
    if (m_open.empty()) return;
    prune();
    if (m_open.empty()) m_runtime.clock().setTimeScale(1);
}

}  // namespace game
