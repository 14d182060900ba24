#pragma once
// A string-keyed registry of value providers: a component provides a function under a name,
// any other requests the value by that name and gets the function's current result.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/component.h"
#include "engine/core/delegate.h"
#include "game/core/exceptions.h"

namespace game {

class InfoPool : public engine::Component {
public:
    class RequestedItemNotProvidedException : public std::runtime_error {
    public:
        RequestedItemNotProvidedException()
            : std::runtime_error("The item with the given name has not been provided by anyone") {}
    };

    struct IProvider {
        virtual ~IProvider() = default;
        // True once the provider's object is gone: calling it would reach freed memory.
        virtual bool expired() const = 0;
        // Runs the provider for its effects (and errors) when its result has the wrong type.
        virtual void callDiscardingResult() const = 0;
    };
    template <class T>
    struct Provider : IProvider {
        explicit Provider(engine::Delegate<T()> f) : fn(std::move(f)) {}
        bool expired() const override { return fn.expired(); }
        void callDiscardingResult() const override {
            auto call = fn;  // the provider may replace or withdraw itself while running
            (void)call();
        }
        engine::Delegate<T()> fn;
    };

    std::map<std::string, std::unique_ptr<IProvider>, std::less<>> dictionary;

    // Registers `function` under `name`, replacing any earlier provider.
    template <class T>
    static void Provide(const std::string& name, engine::Delegate<T()> function) {
        InfoPool& p = pool();
        p.dictionary.erase(name);
        p.dictionary.emplace(name, std::make_unique<Provider<T>>(std::move(function)));
    }
    template <class C, class T>
    static void Provide(const std::string& name, C* object, T (C::*method)()) {
        Provide<T>(name, engine::Delegate<T()>(object, method));
    }

    // Removes the provider under `name` only if it is `function`.
    template <class T>
    static void Unprovide(const std::string& name, const engine::Delegate<T()>& function) {
        if (!infopool) return;
        auto it = infopool->dictionary.find(name);
        if (it == infopool->dictionary.end()) return;
        auto* typed = dynamic_cast<Provider<T>*>(it->second.get());
        if (typed && typed->fn == function) infopool->dictionary.erase(it);
    }
    template <class C, class T>
    static void Unprovide(const std::string& name, C* object, T (C::*method)()) {
        Unprovide<T>(name, engine::Delegate<T()>(object, method));
    }

    // The provider's current result; throws RequestedItemNotProvidedException when nobody
    // provides `name` (a provider whose object was destroyed counts as withdrawn), and
    // InvalidCastException when the provider yields another type. The provider is called
    // either way, so its own errors reach the caller first.
    template <class T>
    static T Request(const std::string& name) {
        InfoPool& p = pool();
        auto it = p.dictionary.find(name);
        if (it != p.dictionary.end() && it->second->expired()) {
            p.dictionary.erase(it);
            it = p.dictionary.end();
        }
        if (it == p.dictionary.end()) throw RequestedItemNotProvidedException();
        auto* typed = dynamic_cast<Provider<T>*>(it->second.get());
        if (!typed) {
            it->second->callDiscardingResult();
            throw InvalidCastException();
        }
        auto call = typed->fn;  // the provider may replace or withdraw itself while running
        return call();
    }

    static InfoPool* Current() { return infopool.get(); }

private:
    static InfoPool& pool();
    void Init() { dictionary.clear(); }
    static inline engine::Ref<InfoPool> infopool;
};

}  // namespace game
