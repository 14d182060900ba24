#pragma once
// The pieces of the runtime demo scene (build index 2, not in the game's menus): a body
// that walks and jumps by keyboard, on-screen joystick or jump button, an area that
// changes a label while something is inside, and a wind that sways spring-bone plants with
// a strength taken from a slider.

#include <string>

#include "engine/content/fields_fwd.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {
class ComponentRegistry;
class Label;
class Slider;
class Button;
class Joystick;
}  // namespace engine

namespace game {

class DemoWalker : public engine::Component {
public:
    // Its scene-file fields, with their ranges (demo_components.cpp).
    static void fields(engine::Fields<DemoWalker>& f);
    float runSpeed = 3.5f;   // m/s
    float jumpSpeed = 7.5f;  // m/s upwards
    // Walks right by itself until this x (a headless run shows it moving); any key or
    // joystick input takes over.
    bool autoWalk = true;
    float autoWalkUntil = 3.0f;
    engine::Ref<engine::Joystick> joystick;
    engine::Ref<engine::Button> jumpButton;

    void jump() { m_jump = true; }
    void onStart() override;
    void onFrame() override;
    void onPhysicsStep() override;

private:
    float m_move = 0;
    bool m_jump = false;
};

class DemoAreaLabel : public engine::Component {
public:
    // Its scene-file fields, with their ranges (demo_components.cpp).
    static void fields(engine::Fields<DemoAreaLabel>& f);
    engine::Ref<engine::Label> label;
    std::string enterText = "Inside the area";
    std::string exitText = "Outside the area";

    void onStart() override;
    void onAreaEnter(engine::Collider& other) override;
    void onAreaExit(engine::Collider& other) override;

private:
    int m_inside = 0;
};

class DemoWind : public engine::Component {
public:
    // Its scene-file fields, with their ranges (demo_components.cpp).
    static void fields(engine::Fields<DemoWind>& f);
    float speed = 2.0f;  // spring force per unit of slider value
    engine::Ref<engine::Slider> strength;
    engine::Ref<engine::Label> valueLabel;  // shows the strength

    void onStart() override;
    void onFrame() override;

private:
    float m_seed = 0;
};

void registerDemoComponents(engine::ComponentRegistry& registry);

}  // namespace game
