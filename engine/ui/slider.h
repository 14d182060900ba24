#pragma once
// A slider between minValue and maxValue. onValueChanged fires only when the value changes.
// Drawn as a track, a fill up to the value and a round handle; pressing anywhere on it
// and dragging sets the value from the pointer's horizontal place.

#include <algorithm>

#include "engine/content/fields_fwd.h"
#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/ui/widget.h"

namespace engine {

class Slider : public Selectable {
public:
    // Its scene-file fields, with their ranges and names (ui_components.cpp).
    static void fields(Fields<Slider>& f);
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Signal<float> onValueChanged;
    Color trackColor{0.25f, 0.25f, 0.25f, 0.8f};
    Color fillColor{0.45f, 0.75f, 0.35f, 1};
    Color handleColor = Color::white();

    float value() const { return m_value; }
    float normalizedValue() const { return maxValue > minValue ? (m_value - minValue) / (maxValue - minValue) : 0; }
    void setValue(float v) {
        v = clampValue(v);
        m_valueGiven = true;
        if (v == m_value) return;
        m_value = v;
        onValueChanged.emit(m_value);
    }
    void setValueWithoutNotify(float v) {
        m_value = clampValue(v);
        m_valueGiven = true;
    }
    void setNormalizedValue(float t) { setValue(minValue + std::clamp(t, 0.0f, 1.0f) * (maxValue - minValue)); }

    // Scene setting, applied without notifying when the slider first wakes, unless code has
    // set a value before then (a stored volume on a slider in a panel that starts hidden).
    float initialValue = 0;
    void onCreate() override {
        if (!m_valueGiven) m_value = clampValue(initialValue);
    }

    void onPointerDown(const PointerEvent& e) override { dragTo(e); }
    void onPointerDrag(const PointerEvent& e) override { dragTo(e); }
    void onPointerUp(const PointerEvent& e) override { dragTo(e); }  // where the finger lifts counts
    void drawWidget(UiDrawContext& ctx, const RectF& rect) override;
    // The span the handle's centre travels (design pixels): the rect minus the handle.
    static void handleSpan(const RectF& rect, float& left, float& right);

private:
    void dragTo(const PointerEvent& e) {
        if (!interactable) return;
        float l = 0, r = 0;
        handleSpan(e.rect, l, r);
        setNormalizedValue(r > l ? (e.position.x - l) / (r - l) : 0);
    }
    float clampValue(float v) const {
        float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
        v = std::clamp(v, lo, hi);
        return wholeNumbers ? static_cast<float>(static_cast<long>(v + (v >= 0 ? 0.5f : -0.5f))) : v;
    }
    float m_value = 0;
    bool m_valueGiven = false;
};

}  // namespace engine
