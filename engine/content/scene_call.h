#pragma once
// A call wired in a scene file, as buttons and keyframed motions hold them:
//   {"target": "@Canvas/Settings", "call": "setActive", "argument": true}
//   {"target": "@Canvas#SettingsController", "call": "openSetting"}
// "setActive" shows or hides the target object; any other call is an operation that the
// target's component type lists (the first component that has it, or the one after '#').
// Targets may come later in the file, so a call is bound once the whole file is built.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/field.h"

namespace engine {

struct SceneCall {
    std::string path, type, call;
    nlohmann::json argument;
    bool hasTarget = false, hasCall = false;
};

namespace read {
// Reads one member of a call object: "target" and "call" as themselves, any other key (the
// caller has already taken its own) as the argument.
Status sceneCallMember(const std::string& key, const nlohmann::json& v, SceneCall& c);
}  // namespace read

// Binds `call` into `slot` after the file is built (`r.deferred` and `r.registry` must be set);
// a dangling target or an unknown operation is an error prefixed by `at`. `slot` must outlive
// the load.
void bindSceneCallLater(ReferenceResolver& r, std::function<void()>& slot, std::string at, SceneCall call);

}  // namespace engine
