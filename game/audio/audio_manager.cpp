/*
 * Applies the stored volumes of two mixer buses at start, then serves as a set of one-line
 * triggers for sound effects. Each trigger hands its own event field to playOnce, which keeps no
 * instance, so a sound once begun cannot be stopped or altered from here.
 */
#include "game/audio/audio_manager.h"

#include "engine/audio/audio_system.h"
#include "engine/core/preferences.h"

namespace game {

void AudioManager::onStart() {
    initVolume("Music");
    initVolume("SFX");
}

void AudioManager::initVolume(std::string groupName) {
    // One string is both bus path and preference key: "Music" gives "bus:/Music". ChangeBusVolume
    // builds the same string, so its slider and this start-up step share one stored value.
    const std::string key = "bus:/" + groupName;
    engine::Preferences& prefs = runtime().prefs();
    // With nothing stored yet, full volume is applied and then written, so the key exists from the
    // first start on.
    float volume = 1.0f;
    if (prefs.hasKey(key)) volume = prefs.getFloat(key);
    // A bus no loaded bank has is skipped; the volume is still stored for the next start.
    engine::Bus bus = runtime().systemOrAdd<engine::AudioSystem>().getBus(key);
    if (bus.isValid()) bus.setVolume(volume);
    prefs.setFloat(key, volume);
}

void AudioManager::playOnce(const engine::EventReference& event) {
    runtime().systemOrAdd<engine::AudioSystem>().playOneShot(event, engine::Vec3{0, 0, 0});
}

void AudioManager::playOpenBook() { playOnce(openBook); }
void AudioManager::playCloseBook() { playOnce(closeBook); }
void AudioManager::playTurnPage() { playOnce(turnPage); }
void AudioManager::playSeedRespawn() { playOnce(seedRespawn); }
void AudioManager::playEndMessage() { playOnce(endMessage); }
// The method names the moment and the field names the event, and the two can differ: water plays
// seedDrown, insect plays bug.
void AudioManager::playWater() { playOnce(seedDrown); }
void AudioManager::playPlantGrow() { playOnce(plantGrowEvent); }
void AudioManager::playDie() { playOnce(dieEvent); }
void AudioManager::playInsect() { playOnce(bug); }
void AudioManager::playJump() { playOnce(seedJump); }
void AudioManager::playHoeSwing() { playOnce(hoe); }
void AudioManager::playMenuButton() { playOnce(menuButtonEvent); }
void AudioManager::playTunnelDown() { playOnce(turnalDown); }
void AudioManager::playTunnelUp() { playOnce(turnalUp); }
void AudioManager::playFallOnLotusHigh() { playOnce(fallOnLotusHigh); }
void AudioManager::playFallOnLotusLow() { playOnce(fallOnLotusLow); }
void AudioManager::playTunnelSpawn() { playOnce(turnalSpawn); }

}  // namespace game
