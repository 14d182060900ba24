#pragma once
// Scene-file names of the audio components:
//   "EventEmitter":      event ("{guid}" or "event:/..."), playOn / stopOn ("never", "start",
//                        "enable", "destroy"), allowFadeOut, parameters ({"Name": value, ...})
//   "ParameterTrigger":  emitter ("@Path#EventEmitter"), parameters ({"Name": value}), fireOnStart

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class ComponentRegistry;
struct EventReference;

void registerAudioComponents(ComponentRegistry& registry);

// Field readers shared with the game's audio components. Return an error text or "".
std::string readEventReference(const nlohmann::json& j, EventReference& out);
std::string readParameterValues(const nlohmann::json& j, std::vector<std::pair<std::string, float>>& out);

}  // namespace engine
