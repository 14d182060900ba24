#pragma once
// The older music component: plays a list of events together and shapes them all at once.
// Not a singleton, no save contract, nothing on destruction. Its scene-start operations
// switch at once, without waiting for a bank; like the music manager's, every switch runs
// game time again.

#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/component.h"

namespace game {

class MusicPlayer : public engine::Component {
public:
    float currentAmbienceIntensity = 0;
    std::vector<engine::EventReference> EventReferences;
    std::vector<engine::EventInstance> musicInstances;

    void SetParam(const std::string& paramName, float value);
    void SetAmbienceParamter(float param);

    // Forces the music manager's intensity to 0 and loads the next scene at once.
    void gotoNextLevel();
    void startGame() { gotoNextLevel(); }
    bool hasPreviousGame();
    // As the music manager's, with gotoNextLevel in place of the pending request.
    void restartGame();

protected:
    void onStart() override;
};

}  // namespace game
