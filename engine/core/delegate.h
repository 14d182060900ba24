#pragma once
// A callable with an identity: two delegates are equal when they call the same member
// function on the same object (or the same free function). Registries that must remove
// "the same listener" later compare delegates this way.

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/ref.h"

namespace engine {

template <class Sig>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    Delegate() = default;

    // obj->method(args...), identified by (obj, method).
    template <class C, class M>
    requires std::is_member_function_pointer_v<M> Delegate(C* obj, M method) : m_target(static_cast<const void*>(obj)) {
        static_assert(sizeof(M) <= sizeof(m_method), "member function pointer too large");
        std::memcpy(m_method, &method, sizeof(M));
        if constexpr (std::is_base_of_v<Tracked, C>) m_life = obj->lifeline();
        m_fn = [obj, method](Args... a) -> R { return (obj->*method)(std::forward<Args>(a)...); };
    }

    // A free function, identified by its address.
    Delegate(R (*fn)(Args...)) : m_target(reinterpret_cast<const void*>(fn)) {  // NOLINT
        m_fn = fn;
    }

    // Any callable with an explicit identity (object, tag): equal to delegates with the same pair.
    template <class F>
    static Delegate fromCallable(const void* target, const void* tag, F&& fn) {
        Delegate d;
        d.m_target = target;
        std::memcpy(d.m_method, &tag, sizeof(tag));
        d.m_fn = std::forward<F>(fn);
        return d;
    }

    R operator()(Args... args) const { return m_fn(std::forward<Args>(args)...); }
    explicit operator bool() const { return static_cast<bool>(m_fn); }
    const void* target() const { return m_target; }
    // True when the delegate calls into a scene object or component that has been destroyed.
    bool expired() const { return m_life && !m_life->alive; }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a.m_target == b.m_target && std::memcmp(a.m_method, b.m_method, sizeof(a.m_method)) == 0;
    }

private:
    std::function<R(Args...)> m_fn;
    std::shared_ptr<Lifeline> m_life;
    const void* m_target = nullptr;
    alignas(void*) unsigned char m_method[2 * sizeof(void*)] = {};
};

}  // namespace engine
