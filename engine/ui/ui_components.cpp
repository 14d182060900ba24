/*
 * Ties scene-file JSON to the widget classes: each fields function pairs the names a scene may use
 * with the members they fill and the ranges or readers that check them, and registerUiComponents
 * enters the types in the registry. Image parts and button calls have too much structure for a
 * plain field, so custom readers build them in local lists and touch the widget only once the
 * whole list has been read. Button calls then take one more step, a deferred binding that goes
 * through the resolver.
 */
#include "engine/ui/ui_components.h"

#include <nlohmann/json.hpp>

#include "engine/content/component_registry.h"
#include "engine/content/scene_call.h"
#include "engine/core/json_io.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/label.h"
#include "engine/ui/page_curl_book.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace engine {
namespace {

// Wider than 0 to 1, so an anchor may lie outside the parent: 1.5 is half a parent beyond its far
// edge.
constexpr Range kAnchorRange{-10, 10};     // fractions of the parent's rectangle
constexpr Range kPartRange{-10, 10};       // fractions of the image's rectangle
constexpr Range kDesignPixels{-1e5, 1e5};  // rectangle sizes may be negative (insets)

// An image's shape; its parts may also be polygons.
const std::shared_ptr<const EnumNames>& imageShapes() {
    // Built on the first call and shared from then on, so the field tables and the part reader can
    // hold the same list.
    static const auto names = oneOf({"rect", "rounded", "ellipse"});
    return names;
}
const std::shared_ptr<const EnumNames>& partShapes() {
    static const auto names = oneOf({"rect", "rounded", "ellipse", "polygon"});
    return names;
}

// A picture's parts: [{"shape": "polygon", "points": [[x, y], ...], "color": ...},
// {"shape": "ellipse", "area": [x, y, w, h], ...}], in fractions of the image's rectangle.
Status readImageParts(Image& image, const nlohmann::json& j, ReferenceResolver& r) {
    static const char* kind = "a list of parts {shape, area, points, cornerRadius, color}";
    // Filled on the side; an error in a later part leaves the image with the parts it had.
    std::vector<ImagePart> parts;
    Status listed = read::list(
        j, 1024, kind,
        [&](const nlohmann::json& pj, size_t) -> Status {
            ImagePart part;
            Status parsed =
                read::members(pj, kind, {"shape", "area", "points", "cornerRadius", "color"},
                              [&](const std::string& key, const nlohmann::json& v) -> Status {
                                  if (key == "shape")
                                      return FieldReader<std::string>::read(v, part.shape, r, partShapes());
                                  if (key == "area") {
                                      float a[4] = {0, 0, 1, 1};
                                      Status area = read::numbers(v, a, 4, 4, kPartRange, "[x, y, w, h]");
                                      // Copied only after a successful read, so a bad area leaves
                                      // the part's default in place.
                                      if (area) part.area = {a[0], a[1], a[2], a[3]};
                                      return area;
                                  }
                                  if (key == "points")
                                      return FieldReader<std::vector<Vec2>>::read(v, part.points, r, kPartRange);
                                  if (key == "cornerRadius")
                                      return read::into(part.cornerRadius, read::number(v, kExtentRange));
                                  // Whatever key is not matched above lands here, which of the
                                  // five listed names is only "color". A new name in that list
                                  // needs its own branch above, or its value would be read as a
                                  // colour.
                                  return read::into(part.color, read::color(v));
                              });
            if (!parsed) return parsed;
            // Checked after all members are in, because "points" can be handed over before
            // "shape". A polygon with two points is refused and one with three passes; other
            // shapes may carry any number.
            if (part.shape == "polygon" && part.points.size() < 3) return Error{"a polygon needs at least 3 points"};
            parts.push_back(std::move(part));
            return {};
        },
        "part");
    // Replaces the old list as a whole; nothing is appended.
    if (listed) image.parts = std::move(parts);
    return listed;
}

// What a click does, wired in the scene file: a list of scene calls (scene_call.h).
Status readButtonCalls(Button& button, const nlohmann::json& j, ReferenceResolver& r) {
    static const char* kind = "a list of calls {target, call, argument}";
    // The bindings made at the end need both the deferred stage and the registry, so the reader
    // refuses before parsing anything when either is absent.
    if (!r.deferred || !r.registry) return Error{"calls can only be wired while a file loads"};
    // The callback writes to calls[i] by index, so this must hold at least as many slots as
    // read::list visits.
    std::vector<SceneCall> calls(read::listSize(j));
    Status listed = read::list(
        j, 1024, kind,
        [&](const nlohmann::json& cj, size_t i) -> Status {
            SceneCall& c = calls[i];
            Status parsed = read::members(
                cj, kind, {"target", "call", "argument"},
                [&](const std::string& key, const nlohmann::json& v) { return read::sceneCallMember(key, v, c); });
            if (!parsed) return parsed;
            // The flags tell a member that was absent from one that was given. Target and call are
            // both required, while argument may be left out: an entry with only a target is an
            // error.
            if (!c.hasTarget || !c.hasCall) return Error{read::expect(kind, cj)};
            return {};
        },
        "call");
    // Button and resolver are still untouched here, so a bad entry leaves no half-wired click
    // behind.
    if (!listed) return listed;
    // Slots are sized up front: each deferred binding writes into its own.
    button.sceneCalls.assign(calls.size(), {});
    // The third entry gets the prefix "call 2: ", since the count starts at 0. The bindings run
    // later and write into these slots, so sceneCalls must not be resized before then. Each
    // calls[i] is moved from and holds nothing usable afterwards.
    for (size_t i = 0; i < calls.size(); ++i)
        bindSceneCallLater(r, button.sceneCalls[i], "call " + std::to_string(i) + ": ", std::move(calls[i]));
    return {};
}

}  // namespace

// The strings are the scene format: renaming one breaks existing scenes, whereas renaming the C++
// member behind it does not.
void Label::fields(Fields<Label>& f) {
    f.field("text", &Label::text)
        .field("color", &Label::color)
        .field("fontSize", &Label::fontSize, kFontSizeRange)
        .enumField("align", &Label::align,
                   {{"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}})
        .enumField("verticalAlign", &Label::verticalAlign,
                   {{"top", TextVerticalAlign::Top},
                    {"middle", TextVerticalAlign::Middle},
                    {"bottom", TextVerticalAlign::Bottom}})
        .field("wrap", &Label::wrap)
        .field("bold", &Label::bold)
        .field("lineSpacing", &Label::lineSpacing, Range{0, 100})
        .field("raycastTarget", &Label::raycastTarget);
}

// Button, Slider, Dropdown, Toggle and Joystick all call this through f.base, so a field added
// here appears in the five of them, and its name must not clash with one of theirs.
void Selectable::fields(Fields<Selectable>& f) {
    f.field("interactable", &Selectable::interactable)
        .field("normalTint", &Selectable::normalTint)
        .field("hoverTint", &Selectable::hoverTint)
        .field("pressedTint", &Selectable::pressedTint)
        .field("disabledTint", &Selectable::disabledTint)
        .field("navigable", &Selectable::navigable);
}

// The lower bound of 1 on designSize keeps zero and negative sizes out of CanvasView::fit, which
// UiLayer::layout calls with it.
void Canvas::fields(Fields<Canvas>& f) {
    f.field("sortingOrder", &Canvas::sortingOrder, kSortingRange)
        .field("overrideSorting", &Canvas::overrideSorting)
        .field("designSize", &Canvas::designSize, Range{1, 1e5});
}

// The pivot shares the anchors' range, so it too may lie outside the rectangle.
void RectTransform::fields(Fields<RectTransform>& f) {
    f.field("anchorMin", &RectTransform::anchorMin, kAnchorRange)
        .field("anchorMax", &RectTransform::anchorMax, kAnchorRange)
        .field("pivot", &RectTransform::pivot, kAnchorRange)
        .field("position", &RectTransform::position, kDesignPixels)
        .field("size", &RectTransform::size, kDesignPixels);
}

// The description of "parts" is put together from partShapes, so a shape added to that list shows
// up in the text as well. The image's own shape uses the shorter list, without polygon.
void Image::fields(Fields<Image>& f) {
    f.field("color", &Image::color)
        .field("shape", &Image::shape, imageShapes())
        .field("cornerRadius", &Image::cornerRadius, kExtentRange)
        .field("raycastTarget", &Image::raycastTarget)
        .custom("parts",
                "a list of parts {shape: " + read::enumKind(*partShapes()) +
                    ", area: [x, y, w, h], points: [[x, y], ...], cornerRadius, color}",
                readImageParts);
}

// f.base gives a view of the same table typed for Selectable, which lets the shared function
// register its members for a Button.
void Button::fields(Fields<Button>& f) {
    auto selectable = f.base<Selectable>();
    Selectable::fields(selectable);
    f.custom("onClick", "a list of calls {target, call, argument}", readButtonCalls);
}

// The scene's "value" goes into initialValue, not into the slider's current value.
void Slider::fields(Fields<Slider>& f) {
    auto selectable = f.base<Selectable>();
    Selectable::fields(selectable);
    f.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("value", &Slider::initialValue)
        .field("trackColor", &Slider::trackColor)
        .field("fillColor", &Slider::fillColor)
        .field("handleColor", &Slider::handleColor);
}

// "value" is passed to a member function instead of being stored in a field, unlike the slider's
// and the toggle's starting values.
void Dropdown::fields(Fields<Dropdown>& f) {
    auto selectable = f.base<Selectable>();
    Selectable::fields(selectable);
    f.field("options", &Dropdown::options)
        .field("fontSize", &Dropdown::fontSize, kFontSizeRange)
        .field("boxColor", &Dropdown::boxColor)
        .field("textColor", &Dropdown::textColor)
        .setter("value", &Dropdown::setValueWithoutNotify, Range{0, 1e5});
}

// "isOn" fills initialOn, which onCreate copies into the state only if no code has set it by then.
// Loading a scene therefore does not emit onValueChanged.
void Toggle::fields(Fields<Toggle>& f) {
    auto selectable = f.base<Selectable>();
    Selectable::fields(selectable);
    f.field("isOn", &Toggle::initialOn).field("boxColor", &Toggle::boxColor).field("checkColor", &Toggle::checkColor);
}

void Joystick::fields(Fields<Joystick>& f) {
    auto selectable = f.base<Selectable>();
    Selectable::fields(selectable);
    f.field("handleRange", &Joystick::handleRange, Range{0, 100})
        .field("deadZone", &Joystick::deadZone, kUnitRange)
        .enumField("axes", &Joystick::axes,
                   {{"both", JoystickAxes::Both},
                    {"horizontal", JoystickAxes::Horizontal},
                    {"vertical", JoystickAxes::Vertical}})
        .field("baseColor", &Joystick::baseColor)
        .field("handleColor", &Joystick::handleColor);
}

// These strings are the names the types are registered under, so they have to stay stable even if
// a C++ class is renamed.
void registerUiComponents(ComponentRegistry& registry) {
    registry.add<Canvas>("Canvas");
    registry.add<RectTransform>("RectTransform");
    registry.add<Label>("Label");
    registry.add<RichLabel>("RichLabel");
    registry.add<Image>("Image");
    registry.add<Button>("Button");
    registry.add<Slider>("Slider");
    registry.add<Dropdown>("Dropdown");
    registry.add<Toggle>("Toggle");
    registry.add<Joystick>("Joystick");
    registry.add<PageCurlBook>("PageCurlBook");
}

}  // namespace engine
