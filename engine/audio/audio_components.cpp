#include "engine/audio/audio_components.h"

#include <nlohmann/json.hpp>

#include "engine/audio/event_emitter.h"
#include "engine/audio/parameter_trigger.h"
#include "engine/content/component_registry.h"
#include "engine/core/json_io.h"

namespace engine {
namespace {

std::string readWhen(const nlohmann::json& j, EventEmitter::When& out) {
    if (!j.is_string()) return "expected \"never\", \"start\", \"enable\" or \"destroy\", got " + jsonExcerpt(j);
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "never") out = EventEmitter::When::Never;
    else if (s == "start") out = EventEmitter::When::Start;
    else if (s == "enable") out = EventEmitter::When::Enable;
    else if (s == "destroy") out = EventEmitter::When::Destroy;
    else return "expected \"never\", \"start\", \"enable\" or \"destroy\", got " + jsonExcerpt(j);
    return {};
}

}  // namespace

std::string readEventReference(const nlohmann::json& j, EventReference& out) {
    if (j.is_null()) {
        out = {};
        return {};
    }
    if (!j.is_string()) return "expected an event \"{guid}\" or \"event:/path\", got " + jsonExcerpt(j);
    const std::string& s = j.get_ref<const std::string&>();
    if (s.empty()) {
        out = {};
        return {};
    }
    EventReference ref = EventReference::parse(s);
    if (ref.isNull()) return "expected an event \"{guid}\" or \"event:/path\", got " + jsonExcerpt(j);
    out = ref;
    return {};
}

std::string readParameterValues(const nlohmann::json& j, std::vector<std::pair<std::string, float>>& out) {
    if (!j.is_object()) return "expected {\"Parameter\": value, ...}, got " + jsonExcerpt(j);
    out.clear();
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_number()) return "parameter \"" + it.key() + "\" needs a number";
        out.emplace_back(it.key(), it.value().get<float>());
    }
    return {};
}

void registerAudioComponents(ComponentRegistry& registry) {
    registry.add<EventEmitter>("EventEmitter")
        .custom("event", "an event reference",
                [](EventEmitter& c, const nlohmann::json& j, ReferenceResolver&) { return readEventReference(j, c.event); })
        .custom("playOn", "a moment", [](EventEmitter& c, const nlohmann::json& j, ReferenceResolver&) { return readWhen(j, c.playOn); })
        .custom("stopOn", "a moment", [](EventEmitter& c, const nlohmann::json& j, ReferenceResolver&) { return readWhen(j, c.stopOn); })
        .field("allowFadeOut", &EventEmitter::allowFadeOut)
        .custom("parameters", "parameter values",
                [](EventEmitter& c, const nlohmann::json& j, ReferenceResolver&) { return readParameterValues(j, c.parameters); });
    registry.add<ParameterTrigger>("ParameterTrigger")
        .field("emitter", &ParameterTrigger::emitter)
        .custom("parameters", "parameter values",
                [](ParameterTrigger& c, const nlohmann::json& j, ReferenceResolver&) { return readParameterValues(j, c.parameters); })
        .field("fireOnStart", &ParameterTrigger::fireOnStart);
}

}  // namespace engine
