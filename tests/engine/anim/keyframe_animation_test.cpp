// A keyframed motion as a scene file gives it: its pose between keys, its loop, the calls it
// fires as it passes their time, a paused game, a faulty file.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/keyframe_animation.h"
#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/core/scene_object.h"
#include "tests/support/test_runtime.h"

using namespace engine;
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

}  // namespace
