#pragma once
// A small notice at the top of the screen when a save failed ("could not save: the disk is
// full", in the display language) or a load is not exactly the game played (SaveStatus::tell).
// Each new notice shows once for kShowSeconds of real time; it takes no presses and pauses
// nothing, so play goes on under it. A failure that comes while it is up keeps it up rather
// than flashing it again.
//
// One persistent object carries it across scenes: installSaveNotice() makes it (the launcher
// does, for every run).

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Label;
class Runtime;
class SceneObject;
}  // namespace engine

namespace game {

class SaveNotice : public engine::Component {
public:
    static constexpr float kShowSeconds = 5.0f;

    engine::Ref<engine::SceneObject> panel;  // shown while the notice is up
    engine::Ref<engine::Label> label;

    bool showing() const { return m_left > 0; }
    // The English text shown last (the translation table's key).
    const std::string& notice() const { return m_notice; }

protected:
    void onFrame() override;

private:
    uint64_t m_seen = 0;  // notices already shown
    float m_left = 0;
    std::string m_notice;
};

// The notice's persistent object on its own canvas above every other; nothing when there is one.
SaveNotice* installSaveNotice(engine::Runtime& runtime);

}  // namespace game
