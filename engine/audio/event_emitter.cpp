#include "engine/audio/event_emitter.h"

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"

namespace engine {

void EventEmitter::play() {
    AudioSystem& audio = runtime().systemOrAdd<AudioSystem>();
    auto description = audio.findEvent(event);
    if (!description) {
        log::warning("audio: emitter on \"" + object().name() + "\" has no event " +
                     (event.isNull() ? std::string("(empty reference)") : event.toString()) + "; nothing plays");
        return;
    }
    // A sound that never ends by itself would play on out of reach once the handle moves to
    // the new play: it gives way instead of doubling up.
    if (m_instance.isValid() && m_instance.description()->sound.kind == RecipeKind::Music) stop();
    m_instance = audio.createInstance(std::move(description));
    for (const auto& [name, value] : parameters) m_instance.setParameter(name, value, true);
    m_instance.setPosition(object().position());
    m_instance.start();
}

void EventEmitter::stop() { m_instance.stop(allowFadeOut ? StopMode::AllowFadeOut : StopMode::Immediate); }

bool EventEmitter::isPlaying() const {
    PlaybackState s = m_instance.playbackState();
    return s == PlaybackState::Playing;
}

void EventEmitter::setParameter(const std::string& name, float value) {
    bool found = false;
    for (auto& [n, v] : parameters)
        if (n == name) {
            v = value;
            found = true;
        }
    if (!found) parameters.emplace_back(name, value);
    if (m_instance.isValid() && m_instance.setParameter(name, value) == AudioResult::InvalidParameter)
        log::warning("audio: event " + m_instance.description()->path + " has no parameter \"" + name + "\"");
}

void EventEmitter::onStart() {
    m_started = true;
    if (playOn == When::Start) play();
}

void EventEmitter::onEnable() {
    if (playOn == When::Enable && m_started) play();
}

void EventEmitter::onDisable() {
    if (stopOn == When::Enable) stop();
}

void EventEmitter::onDestroy() {
    // A runtime shutting down without ever having made sound does not open a device for this.
    if (playOn == When::Destroy && runtime().system<AudioSystem>()) play();
    else if (stopOn == When::Destroy) stop();
}

void EventEmitter::onFrame() {
    // Spatial sounds follow their object while they play; an emitter of a sound that does not
    // pan leaves the frame loop for good.
    const EventDescription* d = m_instance.description();
    if (d && !d->spatial) {
        Component::onFrame();
        return;
    }
    if (d && isPlaying()) m_instance.setPosition(object().position());
}

}  // namespace engine
