#pragma once
// The game's sound effects: one authored event per game moment, each played once on request,
// and the two stored bus volumes applied when the manager starts.

#include <string>

#include "engine/audio/audio_system.h"
#include "game/core/singleton.h"

namespace game {

class AudioManager : public Singleton<AudioManager> {
public:
    // Scene settings: the event of each moment (by GUID in the scene file).
    engine::EventReference plantGrowEvent;
    engine::EventReference dieEvent;
    engine::EventReference menuButtonEvent;
    engine::EventReference turnalDown;
    engine::EventReference turnalUp;
    engine::EventReference turnalSpawn;  // declared; nothing plays it
    engine::EventReference bug;
    engine::EventReference hoe;
    engine::EventReference fallOnLotusHigh;  // declared; nothing plays it
    engine::EventReference fallOnLotusLow;   // declared; nothing plays it
    engine::EventReference seedDrown;
    engine::EventReference seedRespawn;
    engine::EventReference seedJump;
    engine::EventReference endMessage;
    engine::EventReference openBook;
    engine::EventReference closeBook;
    engine::EventReference turnPage;

    // Each plays its event once, fire-and-forget, at the world origin.
    void playOpenBook();
    void playCloseBook();
    void playTurnPage();
    void playSeedRespawn();
    void playEndMessage();
    void playWater();
    void playPlantGrow();
    void playDie();
    void playInsect();
    void playJump();
    void playHoeSwing();
    void playMenuButton();
    void playTunnelDown();
    void playTunnelUp();
    // The fields declared without a caller, now with one: a lotus leaf taking the seed's fall
    // (hard or soft) and a seed starting underground.
    void playFallOnLotusHigh();
    void playFallOnLotusLow();
    void playTunnelSpawn();

protected:
    void onStart() override;

private:
    void initVolume(std::string groupName);
    void playOnce(const engine::EventReference& event);
};

}  // namespace game
