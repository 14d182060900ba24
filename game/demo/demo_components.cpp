/*
 * Drives a demo scene with a walking body, an area that changes a label, and a wind. The walker
 * gathers input each frame into m_move and m_jump, and its physics step turns them into a
 * velocity. The area counts what is inside it, and the wind pushes a noise-driven force into
 * nearby spring bones. Each component lists its scene-file fields in fields(), and
 * registerDemoComponents() makes the types known by name.
 */
#include "game/demo/demo_components.h"

#include <cmath>
#include <cstdio>

#include "engine/anim/animator.h"
#include "engine/anim/spring_bone.h"
#include "engine/content/component_registry.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/perlin_noise.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/button.h"
#include "engine/ui/joystick.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"

namespace game {

using namespace engine;

void DemoWalker::onStart() {
    if (Button* b = jumpButton.get()) b->onClick.add([this] { jump(); });
}

void DemoWalker::onFrame() {
    Input& in = runtime().input();
    float h = in.axisRaw("Horizontal");
    // Past the 0.01 dead zone the joystick overrides the keyboard and counts as fully pushed: a
    // reading of -0.3 gives h = -1.
    if (Joystick* js = joystick.get(); js && std::fabs(js->horizontal()) > 0.01f)
        h = js->horizontal() > 0 ? 1.0f : -1.0f;
    // Must follow the reading of both inputs and precede the automatic walk, so that the first
    // input already wins in its own frame. Nothing here turns autoWalk back on.
    if (in.anyKeyDown() || h != 0) autoWalk = false;
    if (autoWalk) h = object().position().x < autoWalkUntil ? 1.0f : 0.0f;
    m_move = h;
    // The press is kept in m_jump until a physics step uses it, because a frame need not have a
    // physics step of its own.
    if (in.keyDown(Key::Space) || in.keyDown(Key::Up) || in.keyDown(Key::W)) m_jump = true;
    // Face the way it walks: a negative x scale mirrors the sprite.
    if (h != 0) {
        Vec3 s = object().localScale();
        // Dropping the old sign first makes the result depend on h alone: a scale of -2 becomes 2
        // when walking right and stays -2 when walking left.
        s.x = std::fabs(s.x) * (h < 0 ? -1.0f : 1.0f);
        object().setLocalScale(s);
    }
    if (Animator* a = getComponent<Animator>(); a && a->hasParameter("speed")) a->setFloat("speed", std::fabs(h));
}

void DemoWalker::onPhysicsStep() {
    RigidBody* body = getComponent<RigidBody>();
    if (!body) return;
    Vec2 v = body->velocity();
    // Only x is replaced, so falling and rising carry on from the body's own velocity.
    v.x = m_move * runSpeed;
    // Standing: barely moving up or down.
    if (m_jump && std::fabs(v.y) < 0.05f) v.y = jumpSpeed;
    // Cleared even when the jump was refused, so a press in mid-air does not fire on landing.
    m_jump = false;
    body->setVelocity(v);
}

void DemoAreaLabel::onStart() {
    if (Label* l = label.get()) l->text = exitText;
}

void DemoAreaLabel::onAreaEnter(Collider&) {
    // Only the first arrival changes the text. With two colliders inside, one leaving takes the
    // count from 2 to 1 and the label stays; the second takes it to 0 and restores exitText.
    if (++m_inside == 1)
        if (Label* l = label.get()) l->text = enterText;
}

void DemoAreaLabel::onAreaExit(Collider&) {
    // The test for > 0 keeps an unmatched exit from driving the count negative, which would make
    // the next arrival go unnoticed.
    if (m_inside > 0 && --m_inside == 0)
        if (Label* l = label.get()) l->text = exitText;
}

// Picks a random row of the noise, so that winds started together need not blow in step.
void DemoWind::onStart() { m_seed = runtime().randomRange(0, 100); }

void DemoWind::onFrame() {
    float s = strength ? strength->value() : 1.0f;
    float t = static_cast<float>(runtime().clock().time());
    // Noise from 0 to 1 becomes a gust from -0.65 to 1.35. At 0.5 the gust is 0.35, which with
    // speed 2 and strength 1 gives a force of 0.7.
    float gust = (perlinNoise01(t * 0.7f, m_seed) - 0.5f) * 2.0f + 0.35f;  // leans a little downwind
    Vec3 force{gust * speed * s, 0, 0};
    // Reaches the bones on this object and on its direct children, not those deeper down.
    for (SpringBone* b : object().getComponents<SpringBone>()) b->springForce = force;
    for (auto& ch : object().children())
        for (SpringBone* b : ch->getComponents<SpringBone>()) b->springForce = force;
    if (Label* l = valueLabel.get()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Wind 风力  %.2f", s);
        l->text = buf;
    }
}

void DemoWalker::fields(Fields<DemoWalker>& f) {
    f.field("runSpeed", &DemoWalker::runSpeed, Range{0, 100})
        .field("jumpSpeed", &DemoWalker::jumpSpeed, Range{0, 100})
        .field("autoWalk", &DemoWalker::autoWalk)
        .field("autoWalkUntil", &DemoWalker::autoWalkUntil, kPositionRange)
        .field("joystick", &DemoWalker::joystick)
        .field("jumpButton", &DemoWalker::jumpButton);
}

void DemoAreaLabel::fields(Fields<DemoAreaLabel>& f) {
    f.field("label", &DemoAreaLabel::label)
        .field("enterText", &DemoAreaLabel::enterText)
        .field("exitText", &DemoAreaLabel::exitText);
}

void DemoWind::fields(Fields<DemoWind>& f) {
    f.field("speed", &DemoWind::speed, Range{0, 1000})
        .field("strength", &DemoWind::strength)
        .field("valueLabel", &DemoWind::valueLabel);
}

void registerDemoComponents(ComponentRegistry& registry) {
    registry.add<DemoWalker>("DemoWalker");
    registry.add<DemoAreaLabel>("DemoAreaLabel");
    registry.add<DemoWind>("DemoWind");
}

}  // namespace game
