#pragma once
// A filled image: a colour (and, when drawn, the rectangle of its widget).

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Image : public Component {
public:
    Color color = Color::white();
    std::string shape = "rect";  // rect, rounded, ellipse
    bool raycastTarget = true;   // takes pointer presses
};

}  // namespace engine
