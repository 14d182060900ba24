/*
 * Turns a call written in scene JSON into a function that can run later. The reader fills a
 * SceneCall key by key; the binder then queues work that finds the target once the objects exist
 * and stores a ready function in the caller's slot. Faults found while binding come back as text
 * from the queued work.
 */
#include "engine/content/scene_call.h"

#include "engine/content/component_registry.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {

std::string read::sceneCallMember(const std::string& key, const nlohmann::json& v, SceneCall& c) {
    static const char* kTarget = "a reference \"@Path/To/Object[#Type]\"";
    if (key == "target") {
        c.hasTarget = true;
        auto re = read::reference(v, c.path, c.type, kTarget);
        // A null value reads as an empty path without an error, but a call needs a target, so it
        // is refused here.
        if (re.empty() && c.path.empty()) return read::expect(kTarget, v);
        return re;
    }
    if (key == "call") {
        c.hasCall = true;
        return read::text(v, c.call);
    }
    c.argument = v;
    return {};
}

void bindSceneCallLater(ReferenceResolver& r, std::function<void()>& slot, std::string at, SceneCall call) {
    r.deferred->push_back([slot = &slot, find = r.findObject, registry = r.registry, at = std::move(at),
                           c = std::move(call)]() -> std::string {
        SceneObject* o = find(c.path);
        if (!o) return at + "dangling reference @" + read::cut(c.path);
        // Tested before the components, so setActive acts on the object even when the target names
        // a type.
        if (c.call == "setActive") {
            bool on = false;
            if (auto be = read::boolean(c.argument, on); !be.empty()) return at + "setActive " + be;
            // The slot may run long after loading: once the object is gone the Ref gives null and
            // the call does nothing.
            Ref<SceneObject> target(o);
            *slot = [target, on] {
                if (SceneObject* t = target.get()) t->setActive(on);
            };
            return {};
        }
        for (auto& comp : o->components()) {
            if (comp->isDestroying() || (!c.type.empty() && comp->typeName() != c.type)) continue;
            const ComponentType* ct = registry->find(comp->typeName());
            const OperationDesc* op = ct ? ct->operation(c.call) : nullptr;
            if (!op) continue;
            std::string error;
            *slot = op->bind(*comp, c.argument, error);
            return error.empty() ? std::string() : at + c.call + " takes " + op->kind + ": " + error;
        }
        // Appended piece by piece: gcc 12 warns (-Wrestrict) about the same chain of operator+.
        std::string missing = at;
        missing += '@';
        missing += read::cut(c.path);
        if (!c.type.empty()) missing.append("#").append(read::cut(c.type));
        missing += " has no operation ";
        missing += read::cut(c.call);
        return missing;
    });
}

}  // namespace engine
