// A keyframed motion as a scene file gives it: its pose between keys, its loop, the calls it
// fires as it passes their time, a paused game, a faulty file; its rest far from every camera.

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/keyframe_animation.h"
#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/core/scene_object.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::RenderFixture;
using testing_support::TestRuntime;

namespace {

// Counts its calls, with the time of each.
struct Bell : Component {
    std::vector<std::string> rung;
    void ring(std::string what) { rung.push_back(what + "@" + std::to_string(runtime().clock().time())); }
    void ding() { ring("ding"); }
    void dong(bool loud) { ring(loud ? "DONG" : "dong"); }
};

struct Props {
    explicit Props(const std::string& animation, bool expectOk = true) {
        rt.registry.add<Bell>("Bell").operation("ding", &Bell::ding).operation("dong", &Bell::dong);
        nlohmann::json scene = nlohmann::json::parse(R"({"objects": [
            {"name": "Bell", "components": [{"type": "Bell"}]},
            {"name": "Prop", "position": [10, 2], "rotation": 5, "scale": [2, 2], "components": [)" +
                                                     animation + R"(]}]})");
        SceneLoader loader(*rt, rt.registry);
        result = loader.loadSceneJson(scene, "props.json");
        EXPECT_EQ(result.ok, expectOk) << (result.errors.empty() ? "" : result.errors.front());
        if (!result.ok) return;
        prop = rt->findObject("Prop");
        anim = prop->getComponent<KeyframeAnimation>();
        bell = rt->findObject("Bell")->getComponent<Bell>();
    }
    TestRuntime rt;
    LoadResult result;
    SceneObject* prop = nullptr;
    KeyframeAnimation* anim = nullptr;
    Bell* bell = nullptr;
};

TEST(KeyframeAnimation, PosesBetweenKeysAreOffsetsFromTheStartAndAKeyKeepsWhatItLeavesOut) {
    Props p(R"({"type": "KeyframeAnimation", "smooth": false, "keys": [
                  {"time": 0, "position": [0, 0], "rotation": 0, "scale": [1, 1]},
                  {"time": 1, "position": [4, -2], "rotation": 90},
                  {"time": 2, "scale": [0.5, 3]}]})");
    ASSERT_TRUE(p.anim);
    p.rt.frames(1);  // start: the pose of time 0, the first frame's step after it
    p.anim->advance(0.5f - p.anim->time());
    EXPECT_NEAR(p.prop->localPosition().x, 12, 1e-4f);
    EXPECT_NEAR(p.prop->localPosition().y, 1, 1e-4f);
    EXPECT_NEAR(p.prop->localRotation(), 50, 1e-3f);
    EXPECT_NEAR(p.prop->localScale().x, 2, 1e-4f);
    p.anim->advance(1.0f);  // t 1.5: position and rotation held from the key at 1
    EXPECT_NEAR(p.prop->localPosition().x, 14, 1e-4f);
    EXPECT_NEAR(p.prop->localRotation(), 95, 1e-3f);
    EXPECT_NEAR(p.prop->localScale().x, 2 * 0.75f, 1e-4f);
    EXPECT_NEAR(p.prop->localScale().y, 2 * 2.0f, 1e-4f);
    p.anim->advance(5.0f);  // past the end: it stays on the last key
    EXPECT_TRUE(p.anim->finished());
    EXPECT_NEAR(p.prop->localScale().x, 1, 1e-4f);
    EXPECT_NEAR(p.prop->localScale().y, 6, 1e-4f);

    // Eased: slow at both ends, the same at the middle.
    KeyframeAnimation eased;
    eased.keys = {{0, {0, 0}, 0, {1, 1}}, {2, {10, 0}, 0, {1, 1}}};
    EXPECT_NEAR(eased.sample(1).position.x, 5, 1e-4f);
    EXPECT_LT(eased.sample(0.2f).position.x, 1.0f);
    EXPECT_GT(eased.sample(1.8f).position.x, 9.0f);
}

TEST(KeyframeAnimation, ALoopFiresEachCallOnceARoundAndAOnceMotionOnlyOnce) {
    const std::string calls = R"("smooth": false, "keys": [{"time": 0, "rotation": 0}, {"time": 1, "rotation": 90}],
        "calls": [{"time": 0, "target": "@Bell", "call": "ding"},
                  {"time": 0.5, "target": "@Bell#Bell", "call": "dong", "argument": true},
                  {"time": 1, "target": "@Bell", "call": "dong", "argument": false}]})";
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "loop" : "once");
        Props p(std::string(R"({"type": "KeyframeAnimation", "loop": )") + (loop ? "true" : "false") + ", " + calls);
        ASSERT_TRUE(p.anim);
        p.rt.frames(1);
        p.rt.seconds(2.6f);
        std::vector<std::string> what;
        for (auto& r : p.bell->rung) what.push_back(r.substr(0, r.find('@')));
        if (loop) {
            // Rounds 0..1, 1..2 and the start of the third: the calls at 1 and the next 0 both ring.
            EXPECT_EQ(what, (std::vector<std::string>{"ding", "DONG", "dong", "ding", "DONG", "dong", "ding", "DONG"}));
            EXPECT_NEAR(p.prop->localRotation(), 5 + 90 * p.anim->time(), 1e-2f) << "the pose follows the round";
        } else {
            EXPECT_EQ(what, (std::vector<std::string>{"ding", "DONG", "dong"}));
            EXPECT_NEAR(p.prop->localRotation(), 95, 1e-3f);
        }
    }
}

TEST(KeyframeAnimation, OneLongStepFiresEveryCallItPassesInOrderAndAPausedGameStandsStill) {
    Props p(R"({"type": "KeyframeAnimation", "loop": true, "keys": [{"time": 0}, {"time": 1}],
                "calls": [{"time": 0.75, "target": "@Bell", "call": "dong", "argument": true},
                          {"time": 0.25, "target": "@Bell", "call": "ding"}]})");
    ASSERT_TRUE(p.anim);
    p.rt.frames(1);
    p.bell->rung.clear();
    p.anim->advance(2.0f);  // two whole rounds in one step
    std::vector<std::string> what;
    for (auto& r : p.bell->rung) what.push_back(r.substr(0, r.find('@')));
    EXPECT_EQ(what, (std::vector<std::string>{"ding", "DONG", "ding", "DONG"}));

    p.bell->rung.clear();
    const float before = p.anim->time();
    p.rt->clock().setTimeScale(0);
    p.rt.frames(120);
    EXPECT_EQ(p.anim->time(), before);
    EXPECT_TRUE(p.bell->rung.empty());
}

TEST(KeyframeAnimation, AFaultyMotionIsRefusedWithItsReason) {
    struct Case {
        const char* animation;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"type": "KeyframeAnimation", "keys": [{"time": 0.5}, {"time": 1}]})", "the first key is at time 0"},
        {R"({"type": "KeyframeAnimation", "keys": [{"time": 0}, {"time": 1}, {"time": 1}]})", "key times must rise"},
        {R"({"type": "KeyframeAnimation", "keys": [{"time": 0}]})", "at least two keys"},
        {R"({"type": "KeyframeAnimation", "keys": [{"position": [1, 1]}, {"time": 1}]})", "needs a \"time\""},
        {R"({"type": "KeyframeAnimation", "keys": [{"time": 0, "postion": [1, 1]}, {"time": 1}]})", "postion"},
        {R"({"type": "KeyframeAnimation", "keys": [{"time": 0}, {"time": 1}],
             "calls": [{"time": 0, "target": "@Nowhere", "call": "ding"}]})",
         "dangling reference @Nowhere"},
        {R"({"type": "KeyframeAnimation", "keys": [{"time": 0}, {"time": 1}],
             "calls": [{"time": 0, "target": "@Bell", "call": "fly"}]})",
         "has no operation fly"},
        {R"({"type": "KeyframeAnimation", "keys": [{"time": 0}, {"time": 1}],
             "calls": [{"time": 0, "target": "@Bell", "call": "dong", "argument": "loud"}]})",
         "dong takes a boolean"},
        {R"({"type": "KeyframeAnimation", "keys": [{"time": 0}, {"time": 1}],
             "calls": [{"target": "@Bell", "call": "ding"}]})",
         "a list of calls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Props p(c.animation, false);
        ASSERT_FALSE(p.result.errors.empty());
        EXPECT_NE(p.result.errors.front().find(c.reason), std::string::npos) << p.result.errors.front();
        EXPECT_NE(p.result.errors.front().find("/Prop#KeyframeAnimation"), std::string::npos)
            << p.result.errors.front();
    }
}

// A switch that a motion turns on and off (as the hoe's swing makes its blade deadly).
struct Switch : Component {
    bool on = false;
    std::vector<std::string> heard;
    void set(bool value) {
        on = value;
        heard.push_back(value ? "on" : "off");
    }
    void tick() { heard.push_back("tick"); }
};

// The same swing in view, far from it, and far but drawing across the view, before a camera at
// the origin that sees +-8.9 m by +-5 m.
struct Swings {
    Swings() {
        f.rt.registry.add<Switch>("Switch").operation("set", &Switch::set).operation("tick", &Switch::tick);
        camera = f.camera();
        const std::string swing = R"({"type": "KeyframeAnimation", "loop": true, "smooth": false,
            "keys": [{"time": 0, "position": [0, 0]}, {"time": 1.6, "position": [2, 0]}, {"time": 3.2, "position": [0, 0]}],
            "calls": [{"time": 2.2, "target": "@OBJ#Switch", "call": "set", "argument": false},
                      {"time": 0.05, "target": "@OBJ#Switch", "call": "tick"},
                      {"time": 1.3, "target": "@OBJ#Switch", "call": "set", "argument": true}]})";
        auto prop = [&](const std::string& name, float x, const std::string& children) {
            std::string anim = swing;
            for (size_t at; (at = anim.find("OBJ")) != std::string::npos;) anim.replace(at, 3, name);
            return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) +
                   R"(, 0], "components": [{"type": "Switch"}, )" + anim + R"(], "children": [)" + children + "]}";
        };
        const std::string blade = R"({"name": "Blade", "components": [{"type": "SpriteRenderer", "size": [0.5, 1]}]})";
        const std::string beam = R"({"name": "Beam", "components": [{"type": "SpriteRenderer", "size": [130, 1]}]})";
        nlohmann::json scene = nlohmann::json::parse(R"({"objects": [)" + prop("Near", 0, blade) + ", " +
                                                     prop("Far", 60, blade) + ", " + prop("Wide", 60.5f, beam) + "]}");
        SceneLoader loader(*f.rt, f.rt.registry);
        LoadResult result = loader.loadSceneJson(scene, "swings.json");
        EXPECT_TRUE(result.ok) << (result.errors.empty() ? "" : result.errors.front());
        for (auto [name, anim, sw] : {std::tuple{"Near", &near, &nearSwitch}, std::tuple{"Far", &far, &farSwitch},
                                      std::tuple{"Wide", &wide, &wideSwitch}})
            if (SceneObject* o = f.rt->findObject(name)) {
                *anim = o->getComponent<KeyframeAnimation>();
                *sw = o->getComponent<Switch>();
            }
    }
    // The pose as an offset from where the object stands.
    static float offset(KeyframeAnimation* a, float from) { return a->object().localPosition().x - from; }
    RenderFixture f;
    Camera* camera = nullptr;
    KeyframeAnimation *near = nullptr, *far = nullptr, *wide = nullptr;
    Switch *nearSwitch = nullptr, *farSwitch = nullptr, *wideSwitch = nullptr;
};

// Far from every camera a motion stands still and fires nothing; once a camera comes near it
// goes on at the phase it would have had, with what its calls switch standing as it would (the
// calls of its last round fired once each, in their order), so the blade is deadly exactly when
// the one that never rested is. One that draws across the view never rests.
TEST(KeyframeAnimationRest, FarFromEveryCameraItRestsAndWakesAtThePhaseItWouldHaveHadWithItsSwitchesAsTheyWouldStand) {
    Swings s;
    ASSERT_TRUE(s.near && s.far && s.wide);
    s.f.rt.frames(10);
    EXPECT_FALSE(s.near->resting());
    EXPECT_FALSE(s.wide->resting()) << "its beam is in view";
    ASSERT_TRUE(s.far->resting());
    const float heldAt = s.far->object().localPosition().x;
    const size_t heardBefore = s.farSwitch->heard.size();

    // Several rounds later, at a phase where the blade is deadly (after its 1.3 s, before its 2.2 s).
    s.f.rt.seconds(10);
    while (!(s.near->time() > 1.5f && s.near->time() < 1.9f)) s.f.rt.frames(1);
    EXPECT_TRUE(s.nearSwitch->on);
    EXPECT_TRUE(s.far->resting());
    EXPECT_EQ(s.far->object().localPosition().x, heldAt) << "a resting motion moves nothing";
    EXPECT_EQ(s.farSwitch->heard.size(), heardBefore) << "a resting motion fires nothing";
    EXPECT_EQ(s.f.renderer->nearViewWatches(), 1u);

    s.camera->object().setPosition({60, 0, -10});
    for (uint64_t i = 0; i < 3 && s.far->resting(); ++i) s.f.rt.frames(1);
    ASSERT_FALSE(s.far->resting()) << "the camera came near";
    s.f.rt.frames(1);  // its first step since: the catch-up
    EXPECT_NEAR(s.far->time(), s.near->time(), 1e-3f);
    EXPECT_NEAR(Swings::offset(s.far, 60), Swings::offset(s.near, 0), 1e-3f);
    EXPECT_TRUE(s.farSwitch->on) << "the switch stands as the call of its last round left it";
    const std::vector<std::string> caughtUp(s.farSwitch->heard.begin() + static_cast<std::ptrdiff_t>(heardBefore),
                                            s.farSwitch->heard.end());
    EXPECT_EQ(caughtUp, (std::vector<std::string>{"off", "tick", "on"})) << "one round, in its order";

    // It swings on from there; the one left behind now rests in turn.
    const float from = s.far->time();
    s.f.rt.seconds(0.5f);
    EXPECT_NEAR(s.far->time(), from + 0.5f, 2 / 60.0f);
    EXPECT_FALSE(s.far->resting());
    EXPECT_TRUE(s.near->resting());
}

// A motion that rests takes no frame steps; nor does one that is finished. Switched off while
// resting it leaves no watch behind, and its time stands still until it is switched on again.
TEST(KeyframeAnimationRest, ARestingOrFinishedMotionTakesNoFrameStepsAndASwitchedOffOneHoldsItsTime) {
    struct Counting : KeyframeAnimation {
        int frames = 0;
        void onFrame() override {
            ++frames;
            KeyframeAnimation::onFrame();
        }
    };
    RenderFixture f;
    Camera* cam = f.camera();
    auto make = [&](float x, bool loop) {
        SceneObject* o = f.rt->createObject("Prop");
        o->setPosition({x, 0, 0});
        auto* a = o->addComponent<Counting>();
        a->loop = loop;
        a->keys = {{0, {0, 0}, 0, {1, 1}}, {4, {1, 0}, 0, {1, 1}}};
        return a;
    };
    Counting* far = make(80, true);
    Counting* once = make(0, false);
    f.rt.frames(10);
    ASSERT_TRUE(far->resting());
    const int farFrames = far->frames;
    f.rt.seconds(5);
    EXPECT_TRUE(once->finished());
    const int onceFrames = once->frames;
    f.rt.frames(30);
    EXPECT_EQ(far->frames, farFrames) << "a resting motion was stepped";
    EXPECT_EQ(once->frames, onceFrames) << "a finished motion was stepped";

    // Off while resting: no watch left; the time it rested so far is kept, the time off is not.
    const double onFor = f.rt->clock().time();
    far->setEnabled(false);
    EXPECT_EQ(f.renderer->nearViewWatches(), 0u);
    f.rt.seconds(3);
    far->setEnabled(true);
    cam->object().setPosition({80, 0, -10});
    f.rt.frames(1);
    ASSERT_FALSE(far->resting());
    // Its time ran while it was on (resting or not), and one frame since: not the 3 s it was off.
    EXPECT_NEAR(far->time(), std::fmod(onFor + 1 / 60.0, 4.0), 1e-3);
}

// Beyond the near zone but within hearing (the view sees +-8.9 m; near reaches +-26.7 m, hearing
// +-35.6 m) a silent motion rests while one with a call (a sound) stays awake; farther still
// both rest, and the one with a call, woken by a camera, fires its call where it is not heard.
TEST(KeyframeAnimationRest, AMotionWithCallsStaysAwakeAsFarAsASoundIsHeard) {
    RenderFixture f;
    Camera* cam = f.camera();
    int played = 0;  // by the far one
    auto make = [&](float x, bool withCall) {
        SceneObject* o = f.rt->createObject("Prop");
        o->setPosition({x, 0, 0});
        auto* a = o->addComponent<KeyframeAnimation>();
        a->loop = true;
        a->keys = {{0, {0, 0}, 0, {1, 1}}, {1, {0.5f, 0}, 0, {1, 1}}};
        if (withCall) a->calls = {{0.5f, [&played, x] { played += x > 40 ? 1 : 0; }}};
        return a;
    };
    KeyframeAnimation* silent = make(30, false);
    KeyframeAnimation* sounding = make(30, true);
    KeyframeAnimation* farSounding = make(50, true);
    f.rt.frames(10);
    EXPECT_TRUE(silent->resting());
    EXPECT_FALSE(sounding->resting()) << "it would be heard from there";
    ASSERT_TRUE(farSounding->resting());

    // Coming nearer, it wakes before the camera is within hearing of it.
    played = 0;
    const float heldAt = farSounding->object().position().x;
    for (float x = 0; x < 20 && farSounding->resting(); x += 0.1f) {
        cam->object().setPosition({x, 0, -10});
        f.rt.frames(1);
    }
    ASSERT_FALSE(farSounding->resting());
    const float apart = 50 - cam->object().position().x;
    EXPECT_GT(apart, 4 * 8.893f - 1.0f) << "woken within hearing";
    EXPECT_EQ(played, 0) << "a resting motion fires nothing";
    EXPECT_EQ(farSounding->object().position().x, heldAt);
    f.rt.frames(1);  // its catch-up, with the call of its last round
    EXPECT_EQ(played, 1);
}

}  // namespace
