#pragma once
// Binds one settings slider to one mixer bus: shows the stored volume, applies and stores moves.

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/signal.h"
#include "engine/ui/slider.h"

namespace game {

class ChangeBusVolume : public engine::Component {
public:
    engine::Ref<engine::Slider> slider;
    std::string groupName;    // "Music" or "SFX"
    std::string finalString;  // "bus:/" + groupName, set at start: bus path and preference key

    void changeVolume(float volume);

protected:
    void onStart() override;
    void onDestroy() override;

private:
    engine::Signal<float>::Id m_listener = 0;
};

}  // namespace game
