#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the runtime once per frame,
// after the frame steps. A routine runs at once until its first wait. Destroying the owner
// (or deactivating its object) cancels its routines; their locals are destroyed.
//
//   engine::Routine Hazard::growLater() {
//       co_await engine::waitSeconds(1.5f);   // game time: stands still at time scale 0
//       grow();
//   }
//   startRoutine(growLater());

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, GameTime, RealTime, Frame, Until, Child };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0;
        unsigned long long suspendFrame = 0;
        std::function<bool()> predicate;
        std::coroutine_handle<promise_type> child;  // a nested routine awaited by this one
        std::coroutine_handle<promise_type> parent;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(m_handle); }
    bool done() const { return !m_handle || m_handle.done(); }
    Handle release() { return std::exchange(m_handle, {}); }

    // Awaiting a routine runs it as a child: the awaiting routine continues when it ends.
    bool await_ready() const noexcept { return !m_handle; }
    bool await_suspend(Handle awaiting);
    void await_resume() const;

private:
    void reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits `seconds` of game time (frozen while the time scale is 0).
inline WaitAwaiter waitSeconds(float seconds) { return {WaitKind::GameTime, seconds, {}}; }
// Waits `seconds` of real time, also while the game is paused.
inline WaitAwaiter waitRealSeconds(float seconds) { return {WaitKind::RealTime, seconds, {}}; }
// Waits until the next frame's routine step.
inline WaitAwaiter nextFrame() { return {WaitKind::Frame, 0, {}}; }
// Waits until `pred` is true, checked once per frame.
inline WaitAwaiter waitUntil(std::function<bool()> pred) { return {WaitKind::Until, 0, std::move(pred)}; }

}  // namespace engine
