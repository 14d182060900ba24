/*
 * Describes the audio components to the scene-file loader and registers them under their names.
 * EventEmitter and ParameterTrigger share one reader for their parameter maps, while an event
 * reference goes through its own FieldReader, which lets any component declare one as a plain
 * field.
 */
#include "engine/audio/audio_components.h"

#include <nlohmann/json.hpp>

#include "engine/audio/event_emitter.h"
#include "engine/audio/parameter_trigger.h"
#include "engine/content/component_registry.h"
#include "engine/core/json_io.h"

namespace engine {
namespace {

// Initial values of an event's parameters; the event clamps each to its own range.
Status readParameterValues(const nlohmann::json& j, std::vector<std::pair<std::string, float>>& out) {
    // Gathered aside, so a bad third entry leaves `out` as it was instead of holding the first
    // two.
    std::vector<std::pair<std::string, float>> values;
    Status parsed =
        read::members(j, "{\"Parameter\": value, ...}", {}, [&](const std::string& name, const nlohmann::json& v) {
            Result<double> value = read::number(v, kAnyNumber);
            if (!value) return Status{Error{value.error()}};
            values.emplace_back(name, static_cast<float>(*value));
            return Status{};
        });
    if (parsed) out = std::move(values);
    return parsed;
}

// Built from the same range the reader checks against, so the text and the check stay in step.
const std::string kParameterKind = "{\"Parameter\": " + read::numberKind(kAnyNumber) + ", ...}";

}  // namespace

Status FieldReader<EventReference>::read(const nlohmann::json& j, EventReference& out, ReferenceResolver&,
                                         const Limits& s) {
    // Null and "" clear the reference. They are handled before parsing because a null result
    // further down counts as a failure.
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
        out = {};
        return {};
    }
    if (!j.is_string()) return Error{read::expect(kind(s), j)};
    EventReference ref = EventReference::parse(j.get_ref<const std::string&>());
    // Text that yields no reference is refused, so a mistyped event is reported instead of passing
    // for "none".
    if (ref.isNull()) return Error{read::expect(kind(s), j)};
    out = ref;
    return {};
}

void EventEmitter::fields(Fields<EventEmitter>& f) {
    // One table serves playOn and stopOn, so both take the same words.
    const EnumTable<When> moments = {
        {"never", When::Never}, {"start", When::Start}, {"enable", When::Enable}, {"destroy", When::Destroy}};
    f.field("event", &EventEmitter::event)
        .enumField("playOn", &EventEmitter::playOn, moments)
        .enumField("stopOn", &EventEmitter::stopOn, moments)
        .field("allowFadeOut", &EventEmitter::allowFadeOut)
        .custom("parameters", kParameterKind, [](EventEmitter& c, const nlohmann::json& j, ReferenceResolver&) {
            return readParameterValues(j, c.parameters);
        });
}

void ParameterTrigger::fields(Fields<ParameterTrigger>& f) {
    f.field("emitter", &ParameterTrigger::emitter)
        .custom("parameters", kParameterKind,
                [](ParameterTrigger& c, const nlohmann::json& j, ReferenceResolver&) {
                    return readParameterValues(j, c.parameters);
                })
        .field("fireOnStart", &ParameterTrigger::fireOnStart);
}

void registerAudioComponents(ComponentRegistry& registry) {
    // Play and stop are scene calls too: a keyframed motion can sound at its moments.
    registry.add<EventEmitter>("EventEmitter")
        .operation("play", &EventEmitter::play)
        .operation("stop", &EventEmitter::stop);
    registry.add<ParameterTrigger>("ParameterTrigger");
}

}  // namespace engine
