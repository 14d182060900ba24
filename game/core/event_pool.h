#pragma once
// A string-keyed event hub: listeners opt in to a key, a sender triggers it, and every
// listener is called at once, in order. Each argument count (0 to 3) has its own table, so
// one key can name unrelated events for different counts. Listeners are delegates: two are
// the same when they call the same member function on the same object.
//
//   EventPool::OptIn("clickGameOver", this, &PlayerMovement::GameoverRespawn);
//   EventPool::Trigger("clickGameOver");

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/delegate.h"
#include "engine/core/log.h"
#include "game/core/exceptions.h"

class IConcreteEvent {
public:
    virtual ~IConcreteEvent() = default;
};

template <class... Ts>
class ConcreteEvent : public IConcreteEvent {
public:
    using Listener = engine::Delegate<void(Ts...)>;
    void add(Listener l) { m_listeners.push_back(std::move(l)); }
    void remove(const Listener& l) { std::erase(m_listeners, l); }
    // Calls every listener in order; a listener whose object is gone is dropped instead.
    void invoke(Ts... args) {
        std::erase_if(m_listeners, [](const Listener& l) { return l.expired(); });
        auto snapshot = m_listeners;
        for (auto& l : snapshot)
            if (!l.expired()) l(args...);
    }
    size_t size() const { return m_listeners.size(); }

private:
    std::vector<Listener> m_listeners;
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
    // other argument types throws InvalidCastException.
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
    static ConcreteEvent<Ts...>& cast(IConcreteEvent& e) {
        auto* typed = dynamic_cast<ConcreteEvent<Ts...>*>(&e);
        if (!typed) throw InvalidCastException();
        return *typed;
    }
    static inline engine::Ref<EventPool> manager;
};

template <class... Ts>
void EventPool::OptIn(const std::string& eventName, engine::Delegate<void(Ts...)> listener) {
    Table& t = pool().table<sizeof...(Ts)>();
    auto it = t.find(eventName);
    if (it != t.end()) {
        auto* typed = dynamic_cast<ConcreteEvent<Ts...>*>(it->second.get());
        if (!typed) {
            engine::log::error("This Key is already used for an event with a different signiture: " + eventName);
            return;
        }
        typed->remove(listener);
        typed->add(std::move(listener));
        return;
    }
    auto e = std::make_unique<ConcreteEvent<Ts...>>();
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
    cast<Ts...>(*it->second).invoke(args...);
}
