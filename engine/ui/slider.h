#pragma once
// A slider between minValue and maxValue. onValueChanged fires only when the value changes.

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/signal.h"

namespace engine {

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Signal<float> onValueChanged;

    float value() const { return m_value; }
    float normalizedValue() const { return maxValue > minValue ? (m_value - minValue) / (maxValue - minValue) : 0; }
    void setValue(float v) {
        v = clampValue(v);
        if (v == m_value) return;
        m_value = v;
        onValueChanged.emit(m_value);
    }
    void setValueWithoutNotify(float v) { m_value = clampValue(v); }
    void setNormalizedValue(float t) { setValue(minValue + std::clamp(t, 0.0f, 1.0f) * (maxValue - minValue)); }

    // Scene setting; applied without notifying.
    float initialValue = 0;
    void onCreate() override { setValueWithoutNotify(initialValue); }

private:
    float clampValue(float v) const {
        float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
        v = std::clamp(v, lo, hi);
        return wholeNumbers ? static_cast<float>(static_cast<long>(v + (v >= 0 ? 0.5f : -0.5f))) : v;
    }
    float m_value = 0;
};

}  // namespace engine
