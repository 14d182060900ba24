#include "game/audio/music_manager.h"

#include <charconv>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "game/core/popups.h"
#include "game/save/saved_data.h"
#include "game/save/serialized_game.h"

std::string formatGeneral(float value) {
    char buffer[32];
    // General notation (as printf's %g) with the shortest round-trip digits: 0.0002 reads
    // "0.0002", not the shorter "2e-04" that the plain overload picks.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
    return std::string(buffer, result.ptr);
}

engine::EventInstance& MusicManager::currentAmbience() { return ambiences[static_cast<size_t>(currentId)]; }

void MusicManager::onStart() {
    // A duplicate brought by a reloaded title scene is on its way out: it must not start a
    // second copy of the music.
    if (isDestroying() || object().isDestroying()) return;
    startEvent("event:/Music/Music");
    object().setPersistent(true);
}

void MusicManager::onFrame() {
    if (!loaded) {
        engine::AudioSystem* audio = runtime().system<engine::AudioSystem>();
        if (audio && audio->isBankLoaded("Master")) loaded = true;
    }
    if (!pressedStart) {
        m_waitedRealSeconds = 0;
        return;
    }
    bool ready = loaded;
    if (!ready) {
        m_waitedRealSeconds += runtime().clock().unscaledDeltaTime();
        if (m_waitedRealSeconds >= kBankWaitSeconds) {
            engine::log::warning("the audio bank \"Master\" has not loaded after " + formatGeneral(kBankWaitSeconds) +
                                 " s: loading the next scene without it");
            ready = true;
        }
    }
    if (!ready) return;
    pressedStart = false;
    m_waitedRealSeconds = 0;
    // Whoever paused the scene we leave (the settings panel, a popup) is gone with it.
    runtime().clock().setTimeScale(1.0f);
    runtime().loadScene(runtime().activeSceneIndex() + 1);
}

void MusicManager::startGame() {
    pressedStart = true;
    runtime().clock().setTimeScale(1.0f);
}

bool MusicManager::hasPreviousGame() { return saved_data::hasSavedData(runtime()); }

void MusicManager::restartGame() {
    if (saved_data::hasSavedData(runtime())) {
        engine::Ref<MusicManager> self(this);
        askPopup(
            runtime(), "restart",
            [self] {
                MusicManager* me = self.get();
                if (!me) return;
                engine::log::info("restart");
                saved_data::clearSavedData(me->runtime());
                me->pressedStart = true;
            },
            "YES");
        return;
    }
    engine::log::info("new");
    saved_data::clearSavedData(runtime());
    pressedStart = true;
}

void MusicManager::onDestroy() { currentAmbience().stop(engine::StopMode::AllowFadeOut); }

void MusicManager::startEvent(const std::string& eventName) {
    if (eventName.empty()) {
        currentEvent = "";
        return;
    }
    if (currentEvent && *currentEvent == eventName) return;
    engine::log::info("start even " + eventName);
    ambiences[static_cast<size_t>(currentId)] = runtime().systemOrAdd<engine::AudioSystem>().createInstance(eventName);
    currentAmbience().start();
    currentAmbience().setVolume(defaultVolumn);
    currentEvent = eventName;
}

void MusicManager::SetParam(const std::string& paramName, float value) {
    currentAmbience().setParameter(paramName, value);
}

void MusicManager::SetAmbienceParamter(float param, bool force) {
    if (param <= currentAmbienceIntensity && !force) return;
    engine::log::info("set ambience to " + formatGeneral(param));
    currentAmbienceIntensity = param;
    currentAmbience().setParameter("Intensity", param);
}

void MusicManager::SetVolumn(float value) { currentAmbience().setVolume(value); }

void MusicManager::resetVolumn() { currentAmbience().setVolume(defaultVolumn); }

void MusicManager::Save(SerializedGame& save) {
    SerializableObject::Save(save);
    save.musicParam = currentAmbienceIntensity;
}

void MusicManager::Load(SerializedGame& save) {
    SerializableObject::Load(save);
    SetAmbienceParamter(save.musicParam, false);
}
