#pragma once
// Base of the game's managers: one shared instance per type, reached through T::Instance(),
// found in the loaded scenes or created on first use. Declare a manager as
//   class PlantManager : public Singleton<PlantManager> { ... };
//
// The base's creation step removes a duplicate (the object of any later T destroys itself);
// its end-of-life step clears the cache. A manager that overrides onCreate or onDestroy
// replaces that step entirely (do not call the base's).
//
// The manager belongs to the scene it was found or created in; only a manager that marks
// its own object persistent outlives a scene load. A read while a scene unloads (from an
// onDestroy, say) may make a fresh manager: it belongs to the unloading scene and the
// runtime destroys it with that scene, so the next scene's first read finds its own.

#include <mutex>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/runtime.h"
#include "game/core/serializable_object.h"
#include "game/core/type_name.h"

namespace game {

template <class T>
class Singleton : public SerializableObject {
public:
    // The shared instance; never null while a runtime exists (one is created if needed).
    static T* Instance();
    // The cached instance without finding or creating one (may be null).
    static T* CachedInstance() {
        std::lock_guard lock(s_lock);
        return s_instance.get();
    }

protected:
    // Duplicate check: a T other than the shared one removes its whole object.
    void onCreate() override {
        T* shared = Instance();
        if (shared && shared != static_cast<T*>(this)) runtime().destroy(&object());
    }
    // The next Instance() read finds the surviving manager again (or makes a new one).
    void onDestroy() override {
        std::lock_guard lock(s_lock);
        s_instance.reset();
    }

private:
    static inline std::recursive_mutex s_lock;  // re-entrant: creation reads Instance again
    static inline engine::Ref<T> s_instance;
};

template <class T>
T* Singleton<T>::Instance() {
    std::lock_guard lock(s_lock);
    if (T* cached = s_instance.get()) return cached;
    engine::Runtime* rt = engine::Runtime::current();
    if (!rt) return nullptr;
    s_instance = rt->findFirst<T>();
    if (!s_instance) {
        engine::SceneObject* obj = rt->createObject();
        T* created = obj->addComponent<T>();
        s_instance = created;
        obj->setName(typeNameOf<T>() + " (Singleton)");
    }
    return s_instance.get();
}

}  // namespace game
