#pragma once
// A filled image: its widget's rectangle (or a rounded rectangle or an ellipse) in a
// colour. On a button or other selectable, the selectable's state tint multiplies it.

#include <string>

#include "engine/core/math.h"
#include "engine/ui/widget.h"

namespace engine {

class Image : public Widget {
public:
    Color color = Color::white();
    std::string shape = "rect";  // rect, rounded, ellipse
    float cornerRadius = 12;     // design pixels, for "rounded"
    bool raycastTarget = true;   // takes pointer presses

    void drawWidget(UiDrawContext& ctx, const RectF& rect) override;
    bool takesPointer() const override { return raycastTarget; }
};

}  // namespace engine
