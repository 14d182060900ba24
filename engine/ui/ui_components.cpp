#include "engine/ui/ui_components.h"

#include "engine/content/component_registry.h"
#include "engine/core/json_io.h"
#include "engine/ui/joystick.h"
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
        if (v < 0 || v > 2) return "align out of range: " + jsonExcerpt(j);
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

// What a click does, wired in the scene file:
//   "onClick": [{"target": "@Canvas/Settings", "call": "setActive", "argument": true},
//               {"target": "@Canvas#SettingsController", "call": "openSetting"},
//               {"target": "@Canvas", "call": "selectLanguage", "argument": 0}]
// "setActive" shows or hides the target object; any other call is an operation that the
// target's component type lists (the first component that has it, or the one after '#').
std::string readButtonCalls(Button& button, const nlohmann::json& j, ReferenceResolver& r) {
    static const char* kind = "a list of calls {target, call, argument}";
    if (!j.is_array()) return detail::expect(kind, j);
    button.sceneCalls.assign(j.size(), {});
    for (size_t i = 0; i < j.size(); ++i) {
        const nlohmann::json& cj = j[i];
        const std::string at = "call " + std::to_string(i) + ": ";
        if (!cj.is_object() || !cj.contains("target") || !cj.contains("call") || !cj["call"].is_string())
            return at + detail::expect(kind, cj);
        for (auto& [key, v] : cj.items())
            if (key != "target" && key != "call" && key != "argument") return at + "unknown field \"" + key + "\"";
        std::string path, type;
        if (!detail::splitReference(cj["target"], path, type))
            return at + detail::expect("a reference \"@Path/To/Object[#Type]\"", cj["target"]);
        std::string call = cj["call"].get<std::string>();
        nlohmann::json argument = cj.value("argument", nlohmann::json());
        // Slots are sized up front: the deferred binding writes into its own.
        const ComponentRegistry* registry = r.registry ? r.registry : &ComponentRegistry::global();
        r.deferred->push_back([slot = &button.sceneCalls[i], find = r.findObject, registry, at, path, type, call,
                               argument]() -> std::string {
            SceneObject* o = find(path);
            if (!o) return at + "dangling reference @" + path;
            if (call == "setActive") {
                if (!argument.is_boolean()) return at + "setActive " + detail::expect("true or false", argument);
                Ref<SceneObject> target(o);
                *slot = [target, on = argument.get<bool>()] {
                    if (SceneObject* t = target.get()) t->setActive(on);
                };
                return {};
            }
            for (auto& c : o->components()) {
                if (c->isDestroying() || (!type.empty() && c->typeName() != type)) continue;
                const ComponentType* ct = registry->find(c->typeName());
                const OperationDesc* op = ct ? ct->operation(call) : nullptr;
                if (!op) continue;
                std::string error;
                *slot = op->bind(*c, argument, error);
                return error.empty() ? std::string() : at + call + " takes " + op->kind + ": " + error;
            }
            return at + "@" + path + (type.empty() ? std::string() : "#" + type) + " has no operation " + call;
        });
    }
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
        selectableFields(b).custom("onClick", "a list of calls {target, call, argument}", readButtonCalls);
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
