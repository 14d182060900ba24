/*
 * Forwards a component's enabling, routines and frame steps to the Runtime reached through
 * m_object, so the routine calls need a component already attached to an object.
 */
#include "engine/core/component.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

Component::~Component() = default;

void logHookFailure(const Component& c, const char* hook, std::string_view what) {
    log::error("exception in " + (c.typeName().empty() ? std::string("component") : c.typeName()) + "." + hook +
               " on '" + c.object().path() + "': " + std::string(what));
}

Runtime& Component::runtime() const { return m_object->runtime(); }

void Component::setEnabled(bool on) {
    // An unchanged value returns here, so the runtime hears only of real changes; without an
    // object, just the flag is stored.
    if (m_enabled == on) return;
    m_enabled = on;
    if (m_object) m_object->runtime().componentEnabledChanged(*this);
}

void Component::resumeFrameSteps() {
    // Sets the bit the base onFrame clears: a mask of 6 (late and physics) becomes 7.
    m_tickMask |= TickFrame;
    // Not started yet: the start step lists it.
    if (m_object && m_started && !m_destroying) runtime().listForTicks(*this);
}

bool Component::isActiveAndEnabled() const { return m_enabled && m_object && m_object->activeInHierarchy(); }

RoutineId Component::startRoutine(Routine routine) { return runtime().startRoutine(*this, std::move(routine)); }

void Component::stopRoutine(RoutineId id) { runtime().stopRoutine(*this, id); }

void Component::stopAllRoutines() { runtime().stopRoutines(*this); }

namespace {
// Parameters are taken by value so that the coroutine frame owns fn through the wait, after
// invokeLater has returned.
Routine callAfter(float seconds, std::function<void()> fn) {
    co_await waitSeconds(seconds);
    fn();
}
}  // namespace

RoutineId Component::invokeLater(float seconds, std::function<void()> fn) {
    return startRoutine(callAfter(seconds, std::move(fn)));
}

}  // namespace engine
