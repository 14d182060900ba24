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

class InfoPool : public engine::Component {
public:
    class RequestedItemNotProvidedException : public std::runtime_error {
    public:
        RequestedItemNotProvidedException()
            : std::runtime_error("The item with the given name has not been provided by anyone") {}
    };

    struct IProvider {
        virtual ~IProvider() = default;
    };
    template <class T>
    struct Provider : IProvider {
        explicit Provider(engine::Delegate<T()> f) : fn(std::move(f)) {}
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
    // provides `name`, InvalidCastException when the provider yields another type.
    template <class T>
    static T Request(const std::string& name) {
        InfoPool& p = pool();
        auto it = p.dictionary.find(name);
        if (it == p.dictionary.end()) throw RequestedItemNotProvidedException();
        auto* typed = dynamic_cast<Provider<T>*>(it->second.get());
        if (!typed) throw InvalidCastException();
        return typed->fn();
    }

    static InfoPool* Current() { return infopool.get(); }

private:
    static InfoPool& pool();
    void Init() { dictionary.clear(); }
    static inline engine::Ref<InfoPool> infopool;
};
