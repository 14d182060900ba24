#pragma once
// A filled image: its widget's rectangle (or a rounded rectangle or an ellipse) in a
// colour, or a picture made of coloured parts. On a button or other selectable, the
// selectable's state tint multiplies it.

#include <string>
#include <vector>

#include "engine/content/fields_fwd.h"
#include "engine/core/math.h"
#include "engine/ui/widget.h"

namespace engine {

// One coloured shape of an image's picture, placed in fractions of the image's rectangle
// (0..1, origin bottom left), so the picture scales with the widget.
struct ImagePart {
    std::string shape = "rect";  // rect, rounded, ellipse, polygon
    RectF area{0, 0, 1, 1};      // for rect, rounded and ellipse
    std::vector<Vec2> points;    // for polygon: the outline, either winding
    float cornerRadius = 12;     // design pixels, for "rounded"
    Color color = Color::white();
};

class Image : public Widget {
public:
    // Its scene-file fields, with their ranges and names (ui_components.cpp).
    static void fields(Fields<Image>& f);
    Color color = Color::white();
    std::string shape = "rect";  // rect, rounded, ellipse
    float cornerRadius = 12;     // design pixels, for "rounded"
    bool raycastTarget = true;   // takes pointer presses
    // When not empty, drawn in order in place of `shape`. `color` multiplies every part, as
    // it would a picture: white shows the parts' own colours, black a silhouette.
    std::vector<ImagePart> parts;

    void drawWidget(UiDrawContext& ctx, const RectF& rect) override;
    bool takesPointer() const override { return raycastTarget; }
};

}  // namespace engine
