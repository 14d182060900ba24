#pragma once
// Scene-file names of the audio components:
//   "EventEmitter":      event ("{guid}" or "event:/..."), playOn / stopOn ("never", "start",
//                        "enable", "destroy"), allowFadeOut, parameters ({"Name": value, ...})
//   "ParameterTrigger":  emitter ("@Path#EventEmitter"), parameters ({"Name": value}), fireOnStart

#include <string>

#include "engine/content/field.h"

namespace engine {

class ComponentRegistry;
struct EventReference;

void registerAudioComponents(ComponentRegistry& registry);

// An event field ("{guid}" or "event:/path"; "" or null for none), for the game's audio
// components as much as the runtime's: `.field("dieEvent", &AudioManager::dieEvent)`.
template <>
struct FieldReader<EventReference> {
    using Limits = NoLimits;
    static Limits defaultLimits() { return {}; }
    static std::string kind(const Limits&) { return "an event \"{guid}\" or \"event:/path\""; }
    static Status read(const nlohmann::json& j, EventReference& out, ReferenceResolver&, const Limits&);
};

}  // namespace engine
