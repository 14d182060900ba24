#pragma once
// The older music component: plays a list of events together and shapes them all at once.
// Not a singleton, no save contract, nothing on destruction.

#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/component.h"

class MusicPlayer : public engine::Component {
public:
    float currentAmbienceIntensity = 0;
    std::vector<engine::EventReference> EventReferences;
    std::vector<engine::EventInstance> musicInstances;

    void SetParam(const std::string& paramName, float value);
    void SetAmbienceParamter(float param);

protected:
    void onStart() override;
};
