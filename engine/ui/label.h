#pragma once
// A text label, drawn inside its rectangle with the canvas font (which covers Chinese),
// wrapped at word boundaries (any character for Chinese) when it does not fit. A reader's
// text size above 1 (UiDrawContext::textScale) enlarges the text as far as the rectangle takes
// it: no line wider than the rectangle, and wrapped lines no taller than it, never smaller
// than `fontSize`.

#include <string>

#include "engine/content/fields_fwd.h"
#include "engine/core/math.h"
#include "engine/ui/widget.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

class Label : public Widget {
public:
    // Its scene-file fields, with their ranges and names (ui_components.cpp).
    static void fields(Fields<Label>& f);
    std::string text;
    Color color = Color::black();
    float fontSize = 32;  // design pixels
    TextAlign align = TextAlign::Center;
    TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
    bool wrap = true;
    bool bold = false;
    float lineSpacing = 1;
    bool raycastTarget = false;  // labels let presses through to what is under them

    const std::string& getText() const { return text; }
    void setText(std::string t) { text = std::move(t); }
    // The font size of the last drawing, in design pixels (fontSize times what fitted).
    float drawnFontSize() const { return m_fit.size > 0 ? m_fit.size : fontSize; }

    void drawWidget(UiDrawContext& ctx, const RectF& rect) override;
    bool takesPointer() const override { return raycastTarget; }
    // Whether the text carries tags.
    virtual bool rich() const { return false; }

private:
    // The fitted size and what it was fitted for (measured again only when one changes).
    struct Fit {
        std::string text;
        float fontSize = 0, textScale = 0, width = 0, height = 0, viewScale = 0;
        float size = 0;
    };
    Fit m_fit;
};

// A label whose text may carry tags: <b>, <i>, <color=#rrggbb>, <size=N> (see text.h).
class RichLabel : public Label {
public:
    bool rich() const override { return true; }
};

}  // namespace engine
