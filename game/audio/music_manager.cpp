/*
 * Runs one music event and the delayed switch to the next scene. The start methods only set
 * pressedStart; onFrame polls for the bank, counts the wait and performs the switch, so nothing
 * loads until a frame has run. The audible volume is the product of the requested volume and the
 * duck gain, and changes to either go through applyVolume. Intensity is remembered here as well as
 * sent to the event, which lets it be compared, saved and restored.
 */
#include "game/audio/music_manager.h"

#include <algorithm>
#include <charconv>

#include "engine/audio/audio_system.h"
#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "game/core/popups.h"
#include "game/save/saved_data.h"
#include "game/save/serialized_game.h"

namespace game {

std::string formatGeneral(float value) {
    char buffer[32];
    // General notation (as printf's %g) with the shortest round-trip digits: 0.0002 reads
    // "0.0002", not the shorter "2e-04" that the plain overload picks.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
    // to_chars writes no terminating zero, so the end of the text has to come from result.ptr.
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

void MusicManager::duck(const std::string& who, bool on) {
    auto it = std::find(m_duckers.begin(), m_duckers.end(), who);
    if (on && it == m_duckers.end()) m_duckers.push_back(who);
    else if (!on && it != m_duckers.end()) m_duckers.erase(it);
}

void MusicManager::applyVolume() { currentAmbience().setVolume(m_volume * m_duckGain); }

void MusicManager::onFrame() {
    // Real time: the book pauses the game, and the music must still step aside for it.
    const float target = ducked() ? kDuckGain : 1.0f;
    if (m_duckGain != target) {
        // A full fade covers 0.34 in 0.3 s, so a frame of 1/60 s moves the gain by about 0.019 and
        // the fade takes about 18 frames. The max and min below stop it exactly on the target,
        // which ends the updates.
        const float step = (1.0f - kDuckGain) * runtime().clock().unscaledDeltaTime() / kDuckSeconds;
        m_duckGain = target < m_duckGain ? std::max(target, m_duckGain - step) : std::min(target, m_duckGain + step);
        applyVolume();
    }
    // Once seen, the bank is not asked about again. The audio system may not exist yet, hence the
    // null check.
    if (!loaded) {
        engine::AudioSystem* audio = runtime().system<engine::AudioSystem>();
        if (audio && audio->isBankLoaded("Master")) loaded = true;
    }
    if (!pressedStart) {
        // Clearing the count while nothing is pending gives each new request the full wait.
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
    // Cleared before the load because this object persists into the next scene, where a request
    // still set would switch scenes again.
    pressedStart = false;
    m_waitedRealSeconds = 0;
    // Whoever paused the scene we leave (the settings panel, a popup) is gone with it.
    runtime().clock().setTimeScale(1.0f);
    runtime().loadScene(runtime().activeSceneIndex() + 1);
}

// Leaves saved data untouched, unlike restartGame.
void MusicManager::startGame() {
    pressedStart = true;
    runtime().clock().setTimeScale(1.0f);
}

bool MusicManager::hasPreviousGame() { return saved_data::hasSavedData(runtime()); }

void MusicManager::restartGame() {
    if (saved_data::hasSavedData(runtime())) {
        // The popup is answered later, when this manager may be gone, so the callback holds a Ref
        // and checks it.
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
    // Asking for the event already started does not restart it.
    if (currentEvent && *currentEvent == eventName) return;
    engine::log::info("start even " + eventName);
    ambiences[static_cast<size_t>(currentId)] = runtime().systemOrAdd<engine::AudioSystem>().createInstance(eventName);
    currentAmbience().start();
    // A new event begins at the default volume, but a duck in progress still applies to it.
    m_volume = defaultVolumn;
    applyVolume();
    currentEvent = eventName;
}

void MusicManager::SetParam(const std::string& paramName, float value) {
    currentAmbience().setParameter(paramName, value);
}

void MusicManager::SetAmbienceParamter(float param, bool force) {
    // With the intensity at 2, a request for 1 or 2 is dropped unless forced.
    if (param <= currentAmbienceIntensity && !force) return;
    engine::log::info("set ambience to " + formatGeneral(param));
    currentAmbienceIntensity = param;
    currentAmbience().setParameter("Intensity", param);
}

void MusicManager::SetVolumn(float value) {
    m_volume = value;
    applyVolume();
}

void MusicManager::resetVolumn() {
    m_volume = defaultVolumn;
    applyVolume();
}

void MusicManager::Save(SerializedGame& save) {
    SerializableObject::Save(save);
    save.musicParam = currentAmbienceIntensity;
}

void MusicManager::Load(SerializedGame& save) {
    SerializableObject::Load(save);
    // Unforced, so loading a save with intensity 1 while the music is at 3 leaves it at 3.
    SetAmbienceParamter(save.musicParam, false);
}

}  // namespace game
