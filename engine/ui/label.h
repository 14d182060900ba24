#pragma once
// A text label. Drawing and layout come from the canvas; this is the label's data.

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

class Label : public Component {
public:
    std::string text;
    Color color = Color::black();
    float fontSize = 32;  // design pixels
    TextAlign align = TextAlign::Center;

    const std::string& getText() const { return text; }
    void setText(std::string t) { text = std::move(t); }
};

// A label whose text may carry tags: <b>, <i>, <color=#rrggbb>, <size=N>.
class RichLabel : public Label {};

}  // namespace engine
