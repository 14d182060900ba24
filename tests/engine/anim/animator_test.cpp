// The animator: parameters, transitions on conditions, triggers consumed once, reset to the
// default pose, and the look a sprite reads.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "tests/support/failure.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TestRuntime;

namespace {

// The seed's machine: idle <-> walk on speed, jump on a bool, die from anywhere.
const char* kSeed = R"({
  "parameters": {"speed": 0.0, "jump": false, "underground": false, "die": "trigger"},
  "states": [
    {"name": "idle", "look": {"tint": "#ffffff"}},
    {"name": "walk", "look": {"scale": [1.2, 0.8], "pulse": [0.1, 2]}},
    {"name": "jump", "look": {"tint": [1, 0, 0], "shape": "ellipse"}},
    {"name": "tunnel", "look": {"tint": [0.5, 0.5, 0.5, 0.5]}},
    {"name": "dead", "look": {"visible": false}}],
  "transitions": [
    {"from": "*", "to": "dead", "when": [["die"]]},
    {"from": "idle", "to": "walk", "when": [["speed", ">", 0.1]], "duration": 0.2},
    {"from": "walk", "to": "idle", "when": [["speed", "<", 0.1]]},
    {"from": "idle", "to": "jump", "when": [["jump"]]},
    {"from": "walk", "to": "jump", "when": [["jump"]]},
    {"from": "jump", "to": "idle", "when": [["jump", false]]},
    {"from": "idle", "to": "tunnel", "when": [["underground"]]},
    {"from": "tunnel", "to": "idle", "when": [["underground", false]]},
    {"from": "dead", "to": "idle", "exitTime": 2.0}]
})";

// Gives each test a new runtime and a freshly configured machine, so parameters and logs do not
// carry over. The fatal assertion in SetUp keeps a test body from running when configuring failed.
struct AnimatorTest : ::testing::Test {
    TestRuntime rt;
    Animator* anim = nullptr;
    void SetUp() override {
        anim = rt->createObject("Seed")->addComponent<Animator>();
        ASSERT_EQ(testing_support::failureOf(anim->configure(nlohmann::json::parse(kSeed))), "");
    }
};

TEST_F(AnimatorTest, TransitionsFollowTheParameters) {
    EXPECT_EQ(anim->currentState(), "idle");
    struct Step {
        const char* what;
        std::function<void(Animator&)> set;
        const char* expect;
    };
    // One animator runs through the rows in order, so each row starts from the state and
    // parameters left by the rows before it. The jump comes within the 0.2 s blend into walk, so a
    // running blend does not hold up the next transition. On landing speed is still 3, yet the
    // state is idle: an update takes one transition, and walk needs the next row's update. Speed
    // must drop to 0 before the tunnel rows, since walk has no transition to tunnel.
    const Step steps[] = {
        {"slow walk stays idle", [](Animator& a) { a.setFloat("speed", 0.05f); }, "idle"},
        {"walking", [](Animator& a) { a.setFloat("speed", 3); }, "walk"},
        {"jumping while walking", [](Animator& a) { a.setBool("jump", true); }, "jump"},
        {"landing", [](Animator& a) { a.setBool("jump", false); }, "idle"},
        {"still walking after landing", [](Animator&) {}, "walk"},
        {"stopping", [](Animator& a) { a.setFloat("speed", 0); }, "idle"},
        {"underground", [](Animator& a) { a.setBool("underground", true); }, "tunnel"},
        {"jump is not wired from the tunnel", [](Animator& a) { a.setBool("jump", true); }, "tunnel"},
    };
    for (const Step& s : steps) {
        s.set(*anim);
        anim->update(0.1f);
        EXPECT_EQ(anim->currentState(), s.expect) << s.what;
    }
}

TEST_F(AnimatorTest, ATriggerFiresOneTransitionAndIsConsumed) {
    anim->setTrigger("die");
    // A pending trigger reads as true through getBool until a transition uses it.
    EXPECT_TRUE(anim->getBool("die"));
    anim->update(0.1f);
    EXPECT_EQ(anim->currentState(), "dead");
    EXPECT_FALSE(anim->getBool("die")) << "used up by the transition";
    EXPECT_FALSE(anim->look().visible);
    // The exit time: two seconds in "dead", then back to idle; the any-state transition
    // does not fire again without a new trigger.
    for (int i = 0; i < 19; ++i) anim->update(0.1f);
    // The update that entered "dead" does not count towards its time: 19 steps of 0.1 s make 1.9
    // s, short of the 2.0 s exit time that the next step reaches.
    EXPECT_EQ(anim->currentState(), "dead");
    anim->update(0.1f);
    EXPECT_EQ(anim->currentState(), "idle");
}

TEST_F(AnimatorTest, ResetGoesToTheDefaultStateWithDefaultParametersAtOnce) {
    anim->setFloat("speed", 3);
    anim->update(0.1f);
    anim->setTrigger("die");
    anim->update(0.1f);
    ASSERT_EQ(anim->currentState(), "dead");
    anim->setTrigger("die");  // pending again: must not survive the reset
    anim->resetToDefault();
    // The reset evaluates transitions too, so idle here shows both values were cleared: a speed
    // still at 3 would lead on to walk, and a trigger still pending to dead.
    EXPECT_EQ(anim->currentState(), "idle");
    EXPECT_FLOAT_EQ(anim->getFloat("speed"), 0);
    EXPECT_FALSE(anim->getBool("die"));
    EXPECT_TRUE(anim->look().visible);
    EXPECT_FLOAT_EQ(anim->stateTime(), 0);

    // Evaluated at once: parameters set before the reset are defaults again, but a machine
    // whose default state leads on at once moves in the reset itself.
    Animator* other = rt->createObject("Other")->addComponent<Animator>();
    ASSERT_EQ(testing_support::failureOf(other->configure(nlohmann::json::parse(R"({
        "parameters": {"on": true},
        "states": [{"name": "a"}, {"name": "b"}],
        "transitions": [{"from": "a", "to": "b", "when": [["on"]]}]})"))),
              "");
    other->resetToDefault();
    // The default of "on" is true, which meets the transition's condition, so the reset ends one
    // state past the default.
    EXPECT_EQ(other->currentState(), "b");
}

TEST_F(AnimatorTest, TheLookBlendsOverTheTransitionAndPulses) {
    anim->setFloat("speed", 3);
    anim->update(0);  // into walk, blending over 0.2 s from idle's scale 1
    ASSERT_EQ(anim->currentState(), "walk");
    anim->update(0.1f);
    // Half way: scale x between 1 and 1.2, then times the pulse at 0.1 s of 2 Hz.
    float pulse = 1 + 0.1f * std::sin(2 * 3.14159265f * 2 * 0.1f);
    // Half of the 0.2 s blend gives 1 + 0.5 * 0.2 = 1.1, and the pulse is 1 + 0.1 * sin(0.4 pi),
    // about 1.095, so x comes to about 1.205.
    EXPECT_NEAR(anim->look().scale.x, 1.1f * pulse, 1e-4);
    // At 0.25 s into walk the blend is over, and half a cycle of the 2 Hz pulse has passed, where
    // the sine is about 0, so the expected scale is close to the plain 1.2 by 0.8.
    anim->update(0.15f);
    pulse = 1 + 0.1f * std::sin(2 * 3.14159265f * 2 * 0.25f);
    EXPECT_NEAR(anim->look().scale.x, 1.2f * pulse, 1e-4);
    EXPECT_NEAR(anim->look().scale.y, 0.8f * pulse, 1e-4);

    anim->setBool("jump", true);
    anim->update(0);
    EXPECT_EQ(anim->look().shape, "ellipse");
    EXPECT_EQ(anim->look().tint, Color(1, 0, 0));
}

TEST_F(AnimatorTest, UnknownParametersWarnOnceAndChangeNothing) {
    anim->setFloat("sped", 3);
    anim->setFloat("sped", 3);
    // Stored as 1, this value would exceed 0.1 and lead to walk, so the idle check below also
    // shows that the mismatched call wrote nothing.
    anim->setBool("speed", true);  // a float, not a bool
    anim->update(0.1f);
    EXPECT_EQ(anim->currentState(), "idle");
    EXPECT_EQ(rt.logs.count("no float parameter 'sped'"), 1u);
    EXPECT_TRUE(rt.logs.contains(LogLevel::Warning, "no bool parameter 'speed'"));
}

TEST_F(AnimatorTest, RunsOnGameTimeEachFrameAndStandsStillWhenPaused) {
    anim->setTrigger("die");
    rt.frames(1);
    ASSERT_EQ(anim->currentState(), "dead");
    rt->clock().setTimeScale(0);
    // Longer than the 2 s exit time, so a state clock that ignored the time scale would already
    // have led back to idle.
    rt.seconds(3);
    EXPECT_EQ(anim->currentState(), "dead");
    rt->clock().setTimeScale(1);
    rt.seconds(2.1f);
    EXPECT_EQ(anim->currentState(), "idle");
}

TEST(AnimatorSceneFile, LoadsInAnyKeyOrderAndNamesItsFaults) {
    TestRuntime rt;
    SceneLoader loader(*rt, rt.registry);
    auto config = nlohmann::json::parse(kSeed);
    config["type"] = "Animator";
    config["defaultState"] = "walk";  // read before "states" alphabetically
    // The JSON library reads a brace list of string-keyed pairs as an object and other lists as
    // arrays, so the extra braces around the object and around config make one-element arrays.
    nlohmann::json scene = {{"objects", {{{"name", "Seed"}, {"components", {config}}}}}};
    auto r = loader.loadSceneJson(scene, "seed.json");
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    auto* a = rt->findObject("Seed")->getComponent<Animator>();
    // Checked before any frame runs, since with speed at 0 a step could already take walk back to
    // idle.
    EXPECT_EQ(a->currentState(), "walk");
    EXPECT_TRUE(a->hasParameter("die"));

    struct Case {
        const char* json;
        const char* error;
    };
    // The second case puts a condition without a comparison on a number, a form the seed's machine
    // uses for bools and triggers; the last gives a parameter a text other than "trigger".
    const Case cases[] = {
        {R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "b"}]})", "unknown state b"},
        {R"({"parameters": {"x": 1}, "states": [{"name": "a"}], "transitions": [{"from": "a", "to": "a", "when": [["x"]]}]})",
         "does not suit"},
        {R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "a", "when": [["y"]]}]})",
         "unknown parameter y"},
        {R"({"states": [{"name": "a", "look": {"colour": "#fff"}}]})",
         "states[0]: state a: look: unknown field \"colour\""},
        {R"({"parameters": {"p": "maybe"}})", "parameter p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto j = nlohmann::json::parse(c.json);
        j["type"] = "Animator";
        nlohmann::json bad = {{"objects", {{{"name", "Bad"}, {"components", {j}}}}}};
        auto res = loader.loadSceneJson(bad, "bad.json");
        EXPECT_FALSE(res.ok);
        // Fatal, because the checks after it read the first error.
        ASSERT_FALSE(res.errors.empty());
        EXPECT_NE(res.errors[0].find(c.error), std::string::npos) << res.errors[0];
        EXPECT_NE(res.errors[0].find("bad.json"), std::string::npos);
    }
}

}  // namespace
