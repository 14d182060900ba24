#include "game/audio/audio_components.h"

#include <nlohmann/json.hpp>

#include "engine/audio/audio_components.h"
#include "engine/content/component_registry.h"
#include "engine/core/json_io.h"
#include "game/audio/audio_manager.h"
#include "game/audio/change_bus_volume.h"
#include "game/audio/change_music_paramter_at_start.h"
#include "game/audio/music_manager.h"
#include "game/audio/music_player.h"

namespace {

template <class T>
void eventField(engine::ComponentTypeBuilder<T>& type, const char* name, engine::EventReference T::*member) {
    type.custom(name, "an event reference", [member](T& c, const nlohmann::json& j, engine::ReferenceResolver&) {
        return engine::readEventReference(j, c.*member);
    });
}

}  // namespace

void registerGameAudioComponents(engine::ComponentRegistry& registry) {
    auto audio = registry.add<AudioManager>("AudioManager");
    eventField(audio, "plantGrowEvent", &AudioManager::plantGrowEvent);
    eventField(audio, "dieEvent", &AudioManager::dieEvent);
    eventField(audio, "menuButtonEvent", &AudioManager::menuButtonEvent);
    eventField(audio, "turnalDown", &AudioManager::turnalDown);
    eventField(audio, "turnalUp", &AudioManager::turnalUp);
    eventField(audio, "turnalSpawn", &AudioManager::turnalSpawn);
    eventField(audio, "bug", &AudioManager::bug);
    eventField(audio, "hoe", &AudioManager::hoe);
    eventField(audio, "fallOnLotusHigh", &AudioManager::fallOnLotusHigh);
    eventField(audio, "fallOnLotusLow", &AudioManager::fallOnLotusLow);
    eventField(audio, "seedDrown", &AudioManager::seedDrown);
    eventField(audio, "seedRespawn", &AudioManager::seedRespawn);
    eventField(audio, "seedJump", &AudioManager::seedJump);
    eventField(audio, "endMessage", &AudioManager::endMessage);
    eventField(audio, "openBook", &AudioManager::openBook);
    eventField(audio, "closeBook", &AudioManager::closeBook);
    eventField(audio, "turnPage", &AudioManager::turnPage);

    registry.add<ChangeBusVolume>("ChangeBusVolume")
        .field("slider", &ChangeBusVolume::slider)
        .field("groupName", &ChangeBusVolume::groupName);

    registry.add<MusicManager>("MusicManager")
        .field("defaultVolumn", &MusicManager::defaultVolumn);

    registry.add<ChangeMusicParamterAtStart>("ChangeMusicParamterAtStart")
        .field("changeTo", &ChangeMusicParamterAtStart::changeTo);

    registry.add<MusicPlayer>("MusicPlayer")
        .custom("EventReferences", "a list of event references",
                [](MusicPlayer& c, const nlohmann::json& j, engine::ReferenceResolver&) -> std::string {
                    if (!j.is_array()) return "expected a list of event references, got " + engine::jsonExcerpt(j);
                    c.EventReferences.assign(j.size(), {});
                    for (size_t i = 0; i < j.size(); ++i) {
                        std::string e = engine::readEventReference(j[i], c.EventReferences[i]);
                        if (!e.empty()) {
                            std::string where = "[";
                            where += std::to_string(i);
                            where += "]: ";
                            return where + e;
                        }
                    }
                    return {};
                });
}
