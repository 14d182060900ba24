#include "game/audio/music_player.h"

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "game/audio/music_manager.h"

void MusicPlayer::onStart() {
    engine::AudioSystem& audio = runtime().systemOrAdd<engine::AudioSystem>();
    for (const engine::EventReference& ref : EventReferences) {
        engine::EventInstance instance = audio.createInstance(audio.findEvent(ref));
        instance.start();
        musicInstances.push_back(instance);
    }
    object().setPersistent(true);
}

void MusicPlayer::SetParam(const std::string& paramName, float value) {
    for (engine::EventInstance& instance : musicInstances) instance.setParameter(paramName, value);
}

void MusicPlayer::SetAmbienceParamter(float param) {
    if (param <= currentAmbienceIntensity) return;
    engine::log::info("set ambience to " + formatGeneral(param));
    currentAmbienceIntensity = param;
    for (engine::EventInstance& instance : musicInstances) instance.setParameter("Intensity", param);
}
