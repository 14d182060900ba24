#pragma once
// An on/off toggle; onValueChanged fires when the state changes.

#include "engine/core/component.h"
#include "engine/core/signal.h"

namespace engine {

class Toggle : public Component {
public:
    Signal<bool> onValueChanged;
    bool isOn() const { return m_on; }
    void setIsOn(bool on) {
        if (on == m_on) return;
        m_on = on;
        onValueChanged.emit(m_on);
    }
    void setIsOnWithoutNotify(bool on) { m_on = on; }
    bool initialOn = false;
    void onCreate() override { m_on = initialOn; }

private:
    bool m_on = false;
};

}  // namespace engine
