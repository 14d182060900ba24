/*
 * Starts all its referenced events together and keeps their instances, so that later parameter
 * changes reach every one of them. Scene changes go through gotoNextLevel, which loads the
 * following scene index without waiting for a bank. restartGame clears the saved data before
 * taking that path, and asks first when a save exists.
 */
#include "game/audio/music_player.h"

#include "engine/audio/audio_system.h"
#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "game/audio/music_manager.h"
#include "game/core/popups.h"
#include "game/save/saved_data.h"

namespace game {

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
    // Intensity can only rise here, as there is no force option: after 2, a request for 1 returns
    // before touching any instance.
    if (param <= currentAmbienceIntensity) return;
    engine::log::info("set ambience to " + formatGeneral(param));
    currentAmbienceIntensity = param;
    for (engine::EventInstance& instance : musicInstances) instance.setParameter("Intensity", param);
}

void MusicPlayer::gotoNextLevel() {
    // Forced, because an unforced 0 would be dropped whenever the manager's intensity is already 0
    // or higher.
    if (MusicManager* m = MusicManager::Instance()) m->SetAmbienceParamter(0, true);
    // Time is set running before the load, so a pause in this scene does not carry over into the
    // next.
    runtime().clock().setTimeScale(1.0f);
    runtime().loadScene(runtime().activeSceneIndex() + 1);
}

bool MusicPlayer::hasPreviousGame() { return saved_data::hasSavedData(runtime()); }

void MusicPlayer::restartGame() {
    if (saved_data::hasSavedData(runtime())) {
        // The answer may come after this player is destroyed; the Ref then yields null and the
        // save stays as it is.
        engine::Ref<MusicPlayer> self(this);
        askPopup(
            runtime(), "restart",
            [self] {
                MusicPlayer* me = self.get();
                if (!me) return;
                engine::log::info("restart");
                saved_data::clearSavedData(me->runtime());
                me->gotoNextLevel();
            },
            "YES");
        return;
    }
    engine::log::info("new");
    saved_data::clearSavedData(runtime());
    gotoNextLevel();
}

}  // namespace game
