/*
 * Hands its scene value to the music manager unforced, so a value not above the current intensity
 * is ignored.
 */
#include "game/audio/change_music_paramter_at_start.h"

#include "game/audio/music_manager.h"

namespace game {

void ChangeMusicParamterAtStart::onStart() {
    if (MusicManager* music = MusicManager::Instance()) music->SetAmbienceParamter(changeTo, false);
}

}  // namespace game
