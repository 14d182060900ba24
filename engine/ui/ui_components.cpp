#include "engine/ui/ui_components.h"

#include "engine/content/component_registry.h"
#include "engine/platform/joystick.h"
#include "engine/render/render_components.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace engine {
namespace {

// Alignments by name ("left", "center", "right") or by number, as older files have them.
std::string readAlign(Label& l, const nlohmann::json& j, ReferenceResolver&) {
    if (j.is_number_integer()) {
        int v = j.get<int>();
        if (v < 0 || v > 2) return "align out of range: " + j.dump();
        l.align = static_cast<TextAlign>(v);
        return {};
    }
    if (j == "left") l.align = TextAlign::Left;
    else if (j == "center") l.align = TextAlign::Center;
    else if (j == "right") l.align = TextAlign::Right;
    else return detail::expect("\"left\", \"center\" or \"right\"", j);
    return {};
}

std::string readVerticalAlign(Label& l, const nlohmann::json& j, ReferenceResolver&) {
    if (j == "top") l.verticalAlign = TextVerticalAlign::Top;
    else if (j == "middle") l.verticalAlign = TextVerticalAlign::Middle;
    else if (j == "bottom") l.verticalAlign = TextVerticalAlign::Bottom;
    else return detail::expect("\"top\", \"middle\" or \"bottom\"", j);
    return {};
}

// A picture's parts: [{"shape": "polygon", "points": [[x, y], ...], "color": ...},
// {"shape": "ellipse", "area": [x, y, w, h], ...}], in fractions of the image's rectangle.
std::string readImageParts(Image& image, const nlohmann::json& j, ReferenceResolver& r) {
    static const char* kind = "a list of parts {shape, area, points, cornerRadius, color}";
    if (!j.is_array()) return detail::expect(kind, j);
    std::vector<ImagePart> parts;
    for (size_t i = 0; i < j.size(); ++i) {
        const nlohmann::json& pj = j[i];
        if (!pj.is_object()) return detail::expect(kind, pj);
        ImagePart part;
        std::string at = "part " + std::to_string(i) + ": ";
        for (auto& [key, v] : pj.items()) {
            std::string e;
            if (key == "shape") {
                if (v != "rect" && v != "rounded" && v != "ellipse" && v != "polygon")
                    e = detail::expect("\"rect\", \"rounded\", \"ellipse\" or \"polygon\"", v);
                else part.shape = v.get<std::string>();
            } else if (key == "area") {
                float a[4] = {0, 0, 1, 1};
                e = detail::readFloats(v, a, 4, 4, "[x, y, w, h]");
                part.area = {a[0], a[1], a[2], a[3]};
            } else if (key == "points") {
                if (!v.is_array()) e = detail::expect("[[x, y], ...]", v);
                for (size_t k = 0; e.empty() && k < v.size(); ++k) {
                    float p[2] = {0, 0};
                    e = detail::readFloats(v[k], p, 2, 2, "[x, y]");
                    part.points.push_back({p[0], p[1]});
                }
            } else if (key == "cornerRadius") {
                e = FieldReader<float>::read(v, part.cornerRadius, r);
            } else if (key == "color") {
                e = FieldReader<Color>::read(v, part.color, r);
            } else {
                e = "unknown field \"" + key + "\"";
            }
            if (!e.empty()) return at + e;
        }
        if (part.shape == "polygon" && part.points.size() < 3) return at + "a polygon needs at least 3 points";
        parts.push_back(std::move(part));
    }
    image.parts = std::move(parts);
    return {};
}

template <class T>
void labelFields(ComponentTypeBuilder<T>&& b) {
    b.field("text", &Label::text)
        .field("color", &Label::color)
        .field("fontSize", &Label::fontSize)
        .custom("align", "\"left\", \"center\" or \"right\"", readAlign)
        .custom("verticalAlign", "\"top\", \"middle\" or \"bottom\"", readVerticalAlign)
        .field("wrap", &Label::wrap)
        .field("bold", &Label::bold)
        .field("lineSpacing", &Label::lineSpacing)
        .field("raycastTarget", &Label::raycastTarget);
}

template <class T>
ComponentTypeBuilder<T>& selectableFields(ComponentTypeBuilder<T>& b) {
    return b.field("interactable", &Selectable::interactable)
        .field("normalTint", &Selectable::normalTint)
        .field("hoverTint", &Selectable::hoverTint)
        .field("pressedTint", &Selectable::pressedTint)
        .field("disabledTint", &Selectable::disabledTint);
}

}  // namespace

void registerUiComponents(ComponentRegistry& registry) {
    registry.add<Canvas>("Canvas")
        .custom("sortingOrder", "an integer",
                [](Canvas& c, const nlohmann::json& j, ReferenceResolver&) { return readSignedInt(c.sortingOrder, j); }).field("designSize", &Canvas::designSize);
    registry.add<RectTransform>("RectTransform")
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("position", &RectTransform::position)
        .field("size", &RectTransform::size);
    labelFields(registry.add<Label>("Label"));
    labelFields(registry.add<RichLabel>("RichLabel"));
    registry.add<Image>("Image")
        .field("color", &Image::color)
        .field("shape", &Image::shape)
        .field("cornerRadius", &Image::cornerRadius)
        .field("raycastTarget", &Image::raycastTarget)
        .custom("parts", "a list of parts {shape, area, points, cornerRadius, color}", readImageParts);
    {
        auto b = registry.add<Button>("Button");
        selectableFields(b);
    }
    {
        auto b = registry.add<Slider>("Slider");
        selectableFields(b)
            .field("minValue", &Slider::minValue)
            .field("maxValue", &Slider::maxValue)
            .field("wholeNumbers", &Slider::wholeNumbers)
            .field("value", &Slider::initialValue)
            .field("trackColor", &Slider::trackColor)
            .field("fillColor", &Slider::fillColor)
            .field("handleColor", &Slider::handleColor);
    }
    {
        auto b = registry.add<Dropdown>("Dropdown");
        selectableFields(b)
            .field("options", &Dropdown::options)
            .field("fontSize", &Dropdown::fontSize)
            .field("boxColor", &Dropdown::boxColor)
            .field("textColor", &Dropdown::textColor)
            .custom("value", "an integer", [](Dropdown& d, const nlohmann::json& j, ReferenceResolver&) -> std::string {
                if (!j.is_number_integer()) return detail::expect("an integer", j);
                d.setValueWithoutNotify(j.get<int>());
                return {};
            });
    }
    {
        auto b = registry.add<Toggle>("Toggle");
        selectableFields(b)
            .field("isOn", &Toggle::initialOn)
            .field("boxColor", &Toggle::boxColor)
            .field("checkColor", &Toggle::checkColor);
    }
    {
        auto b = registry.add<Joystick>("Joystick");
        selectableFields(b)
            .field("handleRange", &Joystick::handleRange)
            .field("deadZone", &Joystick::deadZone)
            .custom("axes", "\"both\", \"horizontal\" or \"vertical\"",
                    [](Joystick& js, const nlohmann::json& j, ReferenceResolver&) -> std::string {
                        if (j == "both") js.axes = JoystickAxes::Both;
                        else if (j == "horizontal") js.axes = JoystickAxes::Horizontal;
                        else if (j == "vertical") js.axes = JoystickAxes::Vertical;
                        else return detail::expect("\"both\", \"horizontal\" or \"vertical\"", j);
                        return {};
                    })
            .field("baseColor", &Joystick::baseColor)
            .field("handleColor", &Joystick::handleColor);
    }
}

}  // namespace engine
