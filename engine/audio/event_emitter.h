#pragma once
// A component that plays one authored event from its object's position.
//
// Each play makes a new instance, so quick plays of a one-shot overlap; the last one is the
// emitter's current sound, which parameter changes and stop() act on. A looping sound (music)
// is stopped by the next play rather than left running beside it. Parameter values set on
// the emitter are remembered and given to every later play as well.

#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"

namespace engine {

class EventEmitter : public Component {
public:
    // Its scene-file fields, with their ranges and names (audio_components.cpp).
    static void fields(Fields<EventEmitter>& f);
    enum class When { Never, Start, Enable, Destroy };

    // Scene settings.
    EventReference event;
    When playOn = When::Never;
    When stopOn = When::Destroy;  // Never, Destroy, or Enable (meaning: when disabled)
    bool allowFadeOut = true;
    std::vector<std::pair<std::string, float>> parameters;  // initial values for every play

    void play();
    void stop();
    bool isPlaying() const;
    // Sets the value on the current sound (if any) and on every later play.
    void setParameter(const std::string& name, float value);
    const EventInstance& instance() const { return m_instance; }

    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onFrame() override;

private:
    EventInstance m_instance;
    bool m_started = false;
};

}  // namespace engine
