/*
 * Pushes a stored list of named values into one emitter, at start if so configured or on each
 * trigger call.
 */
#include "engine/audio/parameter_trigger.h"

#include "engine/audio/event_emitter.h"
#include "engine/core/log.h"

namespace engine {

void ParameterTrigger::trigger() {
    EventEmitter* target = emitter.get();
    if (!target) target = getComponent<EventEmitter>();
    if (!target) {
        log::warning("audio: parameter trigger on \"" + object().name() + "\" has no emitter");
        return;
    }
    // Runs in list order, so a repeated name is set last by its later entry.
    for (const auto& [name, value] : parameters) target->setParameter(name, value);
}

void ParameterTrigger::onStart() {
    if (fireOnStart) trigger();
}

}  // namespace engine
