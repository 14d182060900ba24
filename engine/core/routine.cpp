/*
 * Suspends coroutines: awaiting a routine runs the child at once inside its parent, while a timed
 * or conditional wait only records in the promise what the runtime's per-frame pass tests later.
 */
#include "engine/core/routine.h"

#include "engine/core/game_clock.h"
#include "engine/core/runtime.h"

namespace engine {

bool Routine::await_suspend(Handle awaiting) {
    awaiting.promise().child = m_handle;
    m_handle.promise().parent = awaiting;
    m_handle.resume();
    if (m_handle.done()) {
        awaiting.promise().child = {};
        return false;  // finished at once: the awaiting routine goes on
    }
    return true;
}

void Routine::await_resume() const {
    if (m_handle && m_handle.promise().error) std::rethrow_exception(m_handle.promise().error);
}

void WaitAwaiter::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = kind;
    p.predicate = predicate;
    Runtime* rt = Runtime::current();
    // Without a current runtime there is no clock to measure against, so the wait becomes None,
    // which the routine pass treats as ready.
    if (!rt) {
        p.wait = WaitKind::None;
        return;
    }
    GameClock& clock = rt->clock();
    p.suspendFrame = clock.frameSerial();
    if (kind == WaitKind::GameTime) p.until = clock.time() + seconds;
    if (kind == WaitKind::RealTime) p.until = clock.unscaledTime() + seconds;
}

}  // namespace engine
