/*
 * Keeps a slider, a mixer bus and a stored volume in step: the stored value is shown at start, and
 * later moves go through changeVolume to both bus and preferences.
 */
#include "game/audio/change_bus_volume.h"

#include "engine/audio/audio_system.h"
#include "engine/core/preferences.h"

namespace game {

void ChangeBusVolume::onStart() {
    finalString = "bus:/" + groupName;
    engine::Slider* s = slider.get();
    if (!s) return;
    // The listener reads the slider itself rather than the value the event carries.
    engine::Ref<ChangeBusVolume> self(this);
    m_listener = s->onValueChanged.add([self](float) {
        if (ChangeBusVolume* me = self.get())
            if (engine::Slider* sl = me->slider.get()) me->changeVolume(sl->value());
    });
    engine::Preferences& prefs = runtime().prefs();
    // Set after the listener is added, so a change signalled by this call already reaches
    // changeVolume.
    s->setValue(prefs.hasKey(finalString) ? prefs.getFloat(finalString) : 1.0f);
}

void ChangeBusVolume::onDestroy() {
    // An id of 0 means no listener was added, as when the slider was missing at start.
    if (engine::Slider* s = slider.get(); s && m_listener) s->onValueChanged.remove(m_listener);
}

void ChangeBusVolume::changeVolume(float volume) {
    engine::Bus bus = runtime().systemOrAdd<engine::AudioSystem>().getBus(finalString);
    if (bus.isValid()) bus.setVolume(volume);
    runtime().prefs().setFloat(finalString, volume);
}

}  // namespace game
