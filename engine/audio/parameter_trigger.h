#pragma once
// A component holding a set of parameter values for an emitter's sound, applied when fired
// (for example: footsteps change colour when the seed is gone).

#include <string>
#include <utility>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {

class EventEmitter;

class ParameterTrigger : public Component {
public:
    // Its scene-file fields, with their ranges and names (audio_components.cpp).
    static void fields(Fields<ParameterTrigger>& f);
    // Scene settings. An empty emitter means the first emitter on this object.
    Ref<EventEmitter> emitter;
    std::vector<std::pair<std::string, float>> parameters;
    bool fireOnStart = false;

    // Applies every configured value to the emitter (its current sound and later plays).
    void trigger();

    void onStart() override;
};

}  // namespace engine
