/*
 * Turns a call read from a scene file into a callable in two stages. The members are first
 * gathered into a SceneCall, then a closure queued on the resolver's deferred list finds the
 * target and fills the slot. Until that list runs, the slot keeps whatever it held.
 */
#include "engine/content/scene_call.h"

#include "engine/content/component_registry.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {

Status read::sceneCallMember(const std::string& key, const nlohmann::json& v, SceneCall& c) {
    static const char* kTarget = "a reference \"@Path/To/Object[#Type]\"";
    if (key == "target") {
        // Set before the value is checked, so it records that the key was present even if its
        // value is refused.
        c.hasTarget = true;
        Result<read::Reference> target = read::reference(v, kTarget);
        if (!target) return Error{target.error()};
        if (target->path.empty()) return Error{read::expect(kTarget, v)};
        c.path = std::move(target->path);
        c.type = std::move(target->type);
        return {};
    }
    if (key == "call") {
        c.hasCall = true;
        return read::into(c.call, read::text(v));
    }
    // Kept as raw JSON, since its expected type is known only once the call is bound.
    c.argument = v;
    return {};
}

void bindSceneCallLater(ReferenceResolver& r, std::function<void()>& slot, std::string at, SceneCall call) {
    // Copies the lookup and registry pointer rather than keeping `r`, because applyComponents'
    // resolver is a local that is gone when finish() runs this.
    r.deferred->push_back([slot = &slot, find = r.findObject, registry = r.registry, at = std::move(at),
                           c = std::move(call)]() -> Status {
        SceneObject* o = find(c.path);
        if (!o) return Error{at + "dangling reference @" + read::cut(c.path)};
        if (c.call == "setActive") {
            Result<bool> wanted = read::boolean(c.argument);
            if (!wanted) return Error{at + "setActive " + wanted.error()};
            bool on = *wanted;
            // The slot can outlive the target, so a Ref is held and checked at each call.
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
            // With components A, lacking the operation, and B, having it, A is passed over and B
            // is bound.
            if (!op) continue;
            Result<std::function<void()>> bound = op->bind(*comp, c.argument);
            // The first component with the operation decides: a refused argument ends the search.
            if (!bound) {
                *slot = {};
                return Error{at + c.call + " takes " + op->kind + ": " + bound.error()};
            }
            *slot = std::move(*bound);
            return {};
        }
        // Appended piece by piece: gcc 12 warns (-Wrestrict) about the same chain of operator+.
        std::string missing = at;
        missing += '@';
        missing += read::cut(c.path);
        if (!c.type.empty()) missing.append("#").append(read::cut(c.type));
        missing += " has no operation ";
        missing += read::cut(c.call);
        return Error{std::move(missing)};
    });
}

}  // namespace engine
