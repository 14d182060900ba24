#pragma once
// A string-keyed event hub: listeners opt in to a key, a sender triggers it, and every
// listener is called at once, in order. Each argument count (0 to 3) has its own table, so
// one key can name unrelated events for different counts. Listeners are delegates: two are
// the same when they call the same member function on the same object. An event is named by
// its argument types without reference or const (`std::string` and `const std::string&`
// listeners share one); listeners take arguments by value or by const reference.
//
//   EventPool::OptIn("clickGameOver", this, &PlayerMovement::GameoverRespawn);
//   EventPool::Trigger("clickGameOver");

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/delegate.h"
#include "engine/core/log.h"
#include "game/core/exceptions.h"

namespace game {

class IConcreteEvent {
public:
    virtual ~IConcreteEvent() = default;
};

// The type an event is named by: the listener's parameter without reference or const, so
// that listeners taking `std::string` and `const std::string&` share one event.
template <class T>
using EventArg = std::remove_cvref_t<T>;

// What a trigger's argument may also stand for when no event takes its own type: text
// passed as a C string is a std::string, and a double literal meets a float listener.
template <class T>
struct LooseEventArg {
    using type = T;
    static constexpr bool differs = false;
};
template <>
struct LooseEventArg<const char*> {
    using type = std::string;
    static constexpr bool differs = true;
};
template <>
struct LooseEventArg<char*> {
    using type = std::string;
    static constexpr bool differs = true;
};
template <>
struct LooseEventArg<double> {
    using type = float;
    static constexpr bool differs = true;
};

// An event with argument types Ts (already free of references and const): an ordered list
// of listeners of any parameter forms that name these types.
template <class... Ts>
class ConcreteEvent : public IConcreteEvent {
public:
    template <class... Ps>
    void add(engine::Delegate<void(Ps...)> l) {
        static_assert(std::is_same_v<std::tuple<EventArg<Ps>...>, std::tuple<Ts...>>);
        m_listeners.push_back(std::make_shared<Held<Ps...>>(std::move(l)));
    }
    // Removes every listener equal to `l` (the same member function on the same object).
    template <class... Ps>
    void remove(const engine::Delegate<void(Ps...)>& l) {
        std::erase_if(m_listeners, [&](const auto& h) {
            auto* same = dynamic_cast<const Held<Ps...>*>(h.get());
            return same && same->delegate == l;
        });
    }
    // Calls every listener in order; a listener whose object is gone is dropped instead.
    void invoke(const Ts&... args) {
        std::erase_if(m_listeners, [](const auto& h) { return h->expired(); });
        auto snapshot = m_listeners;  // a listener may opt in or out meanwhile
        for (auto& h : snapshot)
            if (!h->expired()) h->call(args...);
    }
    size_t size() const { return m_listeners.size(); }

private:
    struct Listener {
        virtual ~Listener() = default;
        virtual void call(const Ts&... args) const = 0;
        virtual bool expired() const = 0;
    };
    template <class... Ps>
    struct Held : Listener {
        static_assert(((!std::is_lvalue_reference_v<Ps> || std::is_const_v<std::remove_reference_t<Ps>>)&&...),
                      "event listeners take their arguments by value or by const reference");
        explicit Held(engine::Delegate<void(Ps...)> d) : delegate(std::move(d)) {}
        void call(const Ts&... args) const override { delegate(args...); }
        bool expired() const override { return delegate.expired(); }
        engine::Delegate<void(Ps...)> delegate;
    };
    std::vector<std::shared_ptr<const Listener>> m_listeners;
};

class EventPool : public engine::Component {
public:
    using Table = std::map<std::string, std::unique_ptr<IConcreteEvent>, std::less<>>;
    Table events0Arg, events1Arg, events2Arg, events3Arg;

    template <class... Ts>
    static void OptIn(const std::string& eventName, engine::Delegate<void(Ts...)> listener);
    template <class C, class... Ts>
    static void OptIn(const std::string& eventName, C* object, void (C::*method)(Ts...)) {
        OptIn<Ts...>(eventName, engine::Delegate<void(Ts...)>(object, method));
    }

    template <class... Ts>
    static void OptOut(const std::string& eventName, const engine::Delegate<void(Ts...)>& listener);
    template <class C, class... Ts>
    static void OptOut(const std::string& eventName, C* object, void (C::*method)(Ts...)) {
        OptOut<Ts...>(eventName, engine::Delegate<void(Ts...)>(object, method));
    }

    // Calls the listeners of `eventName` for these argument types; an event registered with
    // other argument types throws InvalidCastException. Text given as a C string reaches a
    // std::string event and a double reaches a float event, when no event of the argument's
    // own type is there; nothing else converts.
    template <class... Ts>
    static void Trigger(const std::string& eventName, Ts... args);

    // Drops every registration.
    static void Reset();

    // The pool in use without creating one (tests).
    static EventPool* Current() { return manager.get(); }

private:
    template <size_t N>
    Table& table() {
        static_assert(N <= 3, "events carry at most three arguments");
        if constexpr (N == 0) return events0Arg;
        else if constexpr (N == 1) return events1Arg;
        else if constexpr (N == 2) return events2Arg;
        else return events3Arg;
    }
    static EventPool& pool();
    template <class... Ts>
    static ConcreteEvent<EventArg<Ts>...>& cast(IConcreteEvent& e) {
        auto* typed = dynamic_cast<ConcreteEvent<EventArg<Ts>...>*>(&e);
        if (!typed) throw InvalidCastException();
        return *typed;
    }
    // Argument I as the trigger names it under `Mask`: its own type, or its loose one.
    template <unsigned Mask, size_t I, class T>
    using PickedArg = std::conditional_t<((Mask >> I) & 1u) != 0, typename LooseEventArg<T>::type, T>;
    // Invokes `e` if it is the event for the argument types picked by `Mask`.
    template <unsigned Mask, class Tuple, size_t... I>
    static bool invokeAs(IConcreteEvent& e, Tuple& args, std::index_sequence<I...>) {
        // A mask that loosens an argument with no loose type names a type already tried.
        if constexpr (((((Mask >> I) & 1u) != 0 && !LooseEventArg<std::tuple_element_t<I, Tuple>>::differs) || ...)) {
            return false;
        } else {
            auto* typed = dynamic_cast<ConcreteEvent<PickedArg<Mask, I, std::tuple_element_t<I, Tuple>>...>*>(&e);
            if (!typed) return false;
            typed->invoke(PickedArg<Mask, I, std::tuple_element_t<I, Tuple>>(std::get<I>(args))...);
            return true;
        }
    }
    // Tries the exact types first (mask 0), then every mix of loosened ones.
    template <class Tuple, unsigned... Masks>
    static bool invokeAny(IConcreteEvent& e, Tuple& args, std::integer_sequence<unsigned, Masks...>) {
        constexpr auto indices = std::make_index_sequence<std::tuple_size_v<Tuple>>{};
        return (invokeAs<Masks>(e, args, indices) || ...);
    }
    static inline engine::Ref<EventPool> manager;
};

template <class... Ts>
void EventPool::OptIn(const std::string& eventName, engine::Delegate<void(Ts...)> listener) {
    Table& t = pool().table<sizeof...(Ts)>();
    auto it = t.find(eventName);
    if (it != t.end()) {
        auto* typed = dynamic_cast<ConcreteEvent<EventArg<Ts>...>*>(it->second.get());
        if (!typed) {
            engine::log::error("This Key is already used for an event with a different signiture: " + eventName);
            return;
        }
        typed->remove(listener);
        typed->add(std::move(listener));
        return;
    }
    auto e = std::make_unique<ConcreteEvent<EventArg<Ts>...>>();
    e->add(std::move(listener));
    t.emplace(eventName, std::move(e));
}

template <class... Ts>
void EventPool::OptOut(const std::string& eventName, const engine::Delegate<void(Ts...)>& listener) {
    if (!manager) return;  // opting out never creates a pool
    Table& t = manager->table<sizeof...(Ts)>();
    auto it = t.find(eventName);
    if (it == t.end()) return;
    cast<Ts...>(*it->second).remove(listener);
}

template <class... Ts>
void EventPool::Trigger(const std::string& eventName, Ts... args) {
    Table& t = pool().table<sizeof...(Ts)>();
    auto it = t.find(eventName);
    if (it == t.end()) return;
    std::tuple<EventArg<Ts>...> values(std::move(args)...);
    constexpr unsigned mixes = 1u << sizeof...(Ts);
    if (!invokeAny(*it->second, values, std::make_integer_sequence<unsigned, mixes>{})) throw InvalidCastException();
}

}  // namespace game
