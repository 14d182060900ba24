/*
 * Makes five audio components usable from scene files by binding each class to a type name, its
 * public members to field names and some of its methods to operation names. The function keeps no
 * state of its own and only fills the registry passed in. The strings are the names that scene
 * data has to match, so a C++ member can be renamed freely while a changed string cuts off the
 * scenes that use it.
 */
#include "game/audio/audio_components.h"

#include "engine/audio/audio_components.h"
#include "engine/content/component_registry.h"
#include "game/audio/audio_manager.h"
#include "game/audio/change_bus_volume.h"
#include "game/audio/change_music_paramter_at_start.h"
#include "game/audio/music_manager.h"
#include "game/audio/music_player.h"

namespace game {

void registerGameAudioComponents(engine::ComponentRegistry& registry) {
    auto audio = registry.add<AudioManager>("AudioManager");
    audio.field("plantGrowEvent", &AudioManager::plantGrowEvent);
    audio.field("dieEvent", &AudioManager::dieEvent);
    audio.field("menuButtonEvent", &AudioManager::menuButtonEvent);
    audio.field("turnalDown", &AudioManager::turnalDown);
    audio.field("turnalUp", &AudioManager::turnalUp);
    audio.field("turnalSpawn", &AudioManager::turnalSpawn);
    audio.field("bug", &AudioManager::bug);
    audio.field("hoe", &AudioManager::hoe);
    audio.field("fallOnLotusHigh", &AudioManager::fallOnLotusHigh);
    audio.field("fallOnLotusLow", &AudioManager::fallOnLotusLow);
    audio.field("seedDrown", &AudioManager::seedDrown);
    audio.field("seedRespawn", &AudioManager::seedRespawn);
    audio.field("seedJump", &AudioManager::seedJump);
    audio.field("endMessage", &AudioManager::endMessage);
    audio.field("openBook", &AudioManager::openBook);
    audio.field("closeBook", &AudioManager::closeBook);
    audio.field("turnPage", &AudioManager::turnPage);

    registry.add<ChangeBusVolume>("ChangeBusVolume")
        .field("slider", &ChangeBusVolume::slider)
        .field("groupName", &ChangeBusVolume::groupName);

    // The unit range goes with the scene field; startEvent later copies the value into the
    // manager's working volume.
    registry.add<MusicManager>("MusicManager")
        .field("defaultVolumn", &MusicManager::defaultVolumn, engine::kUnitRange)
        .operation("startGame", &MusicManager::startGame)
        .operation("restartGame", &MusicManager::restartGame);

    registry.add<ChangeMusicParamterAtStart>("ChangeMusicParamterAtStart")
        .field("changeTo", &ChangeMusicParamterAtStart::changeTo);

    // restartGame exists on MusicManager too, but there it leaves a request for onFrame to carry
    // out, while here it loads the next scene directly.
    registry.add<MusicPlayer>("MusicPlayer")
        .field("EventReferences", &MusicPlayer::EventReferences)
        .operation("gotoNextLevel", &MusicPlayer::gotoNextLevel)
        .operation("startGame", &MusicPlayer::startGame)
        .operation("restartGame", &MusicPlayer::restartGame);
}

}  // namespace game
