#pragma once
// Handles to runtime-owned things. A `Ref<T>` reads as empty once its target is destroyed,
// so anything kept across frames is a Ref; raw pointers are for the current call only.

#include <memory>
#include <type_traits>

namespace engine {

// Shared between a tracked thing and every Ref to it; flips to dead when the thing goes.
struct Lifeline {
    bool alive = true;
};

// Base of everything a Ref can point at (scene objects and components).
class Tracked {
public:
    Tracked() : m_lifeline(std::make_shared<Lifeline>()) {}
    virtual ~Tracked() { m_lifeline->alive = false; }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    bool isAlive() const { return m_lifeline->alive; }
    const std::shared_ptr<Lifeline>& lifeline() const { return m_lifeline; }

protected:
    // Called by the runtime when destruction takes effect, before memory is released.
    void markDead() { m_lifeline->alive = false; }

private:
    std::shared_ptr<Lifeline> m_lifeline;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}                                                            // NOLINT: implicit like a pointer
    Ref(T* target) : m_ptr(target), m_life(target ? lifelineOf(target) : nullptr) {}  // NOLINT
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}  // NOLINT

    // The target, or nullptr once it has been destroyed.
    T* get() const { return (m_life && m_life->alive) ? m_ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        m_ptr = nullptr;
        m_life.reset();
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    static std::shared_ptr<Lifeline> lifelineOf(T* target) { return static_cast<const Tracked*>(target)->lifeline(); }
    T* m_ptr = nullptr;
    std::shared_ptr<Lifeline> m_life;
};

// Ref conversion with a checked downcast; empty when the target is not a U.
template <class U, class T>
Ref<U> refCast(const Ref<T>& r) {
    return Ref<U>(dynamic_cast<U*>(r.get()));
}

}  // namespace engine
