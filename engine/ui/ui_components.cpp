#include "engine/ui/ui_components.h"

#include "engine/content/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace engine {

void registerUiComponents(ComponentRegistry& registry) {
    registry.add<Label>("Label")
        .field("text", &Label::text)
        .field("color", &Label::color)
        .field("fontSize", &Label::fontSize)
        .field("align", &Label::align);
    registry.add<RichLabel>("RichLabel")
        .field("text", &Label::text)
        .field("color", &Label::color)
        .field("fontSize", &Label::fontSize)
        .field("align", &Label::align);
    registry.add<Image>("Image")
        .field("color", &Image::color)
        .field("shape", &Image::shape)
        .field("raycastTarget", &Image::raycastTarget);
    registry.add<Button>("Button").field("interactable", &Button::interactable);
    registry.add<Slider>("Slider")
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("value", &Slider::initialValue);
    registry.add<Dropdown>("Dropdown")
        .field("options", &Dropdown::options)
        .custom("value", "an integer", [](Dropdown& d, const nlohmann::json& j, ReferenceResolver&) -> std::string {
            if (!j.is_number_integer()) return "expected an integer, got " + j.dump();
            d.setValueWithoutNotify(j.get<int>());
            return {};
        });
    registry.add<Toggle>("Toggle").field("isOn", &Toggle::initialOn);
}

}  // namespace engine
