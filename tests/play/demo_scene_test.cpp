/*
 * Plays scene 2 through a headless runtime with an offscreen renderer and judges it by object
 * positions and label text, not by pixels. Each test builds its own runtime, adds the renderer,
 * loads the scene, then alternates between stepping frames and reading state. Nothing moves
 * between those steps, so a position read before a batch of frames is the baseline for the checks
 * after it. The first test gives no input; the other two steer the seed with key presses.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/spring_bone.h"
#include "engine/core/input.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "tests/support/test_runtime.h"

using namespace engine;

// The demo as `seedling --headless --scene 2` plays it.
TEST(DemoScene, SeedWalksIntoTheAreaTheLabelChangesAndTheCameraFollows) {
    testing_support::TestRuntime rt;
    rt->addSystem<Renderer>(*rt, std::make_unique<OffscreenBackend>());
    ASSERT_TRUE(rt->loadSceneNow(2));
    auto* seed = rt->findObject("Seed");
    auto* label = rt->findPath("Canvas/AreaLabel/Text")->getComponent<Label>();
    ASSERT_TRUE(seed && label);
    // Read before any frame runs, because the seed sets off without input and a later reading
    // would shorten the measured walk.
    float startX = seed->position().x;
    rt.frames(2);
    EXPECT_EQ(label->text, "Walk into the yellow area  走进黄色区域");
    rt.frames(118);
    EXPECT_GT(seed->position().x, startX + 5);
    EXPECT_GT(seed->position().y, -3) << "the seed stands on the terrain";
    EXPECT_EQ(label->text, "The seed is in the area!  种子进入了区域！");
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    // Damped: behind the walking seed by about speed x damping, then settled on it.
    float lag = seed->position().x + 1.5f - cam->object().position().x;
    // The camera's resting place is 1.5 to the right of the seed, so zero lag means settled: seed
    // at 0 and camera at 0.5 gives a lag of 1.0.
    EXPECT_GT(lag, 0.5f);
    EXPECT_LT(lag, 2.0f);
    rt.frames(180);
    EXPECT_NEAR(seed->position().x, 3, 0.3f) << "the autopilot stops";
    EXPECT_NEAR(cam->object().position().x, seed->position().x + 1.5f, 0.05f);

    // The wind sways the stalks.
    auto* bone = rt->findObject("Plant C")->getComponent<SpringBone>();
    auto rest = bone->restPose();
    float lean = bone->joints().back().x - rest.back().x;
    // The tip may swing to either side of its rest pose, so only the size of the lean counts.
    EXPECT_GT(std::abs(lean), 0.02f);
    EXPECT_FALSE(rt.logs.contains(LogLevel::Error, ""));
}

TEST(DemoScene, KeyboardTakesOverAndWalksLeft) {
    testing_support::TestRuntime rt;
    rt->addSystem<Renderer>(*rt, std::make_unique<OffscreenBackend>(320, 180));
    ASSERT_TRUE(rt->loadSceneNow(2));
    auto* seed = rt->findObject("Seed");
    rt.frames(10);
    float x = seed->position().x;
    rt->input().pressKey(Key::Left);
    rt.frames(30);
    EXPECT_LT(seed->position().x, x - 1);
    EXPECT_LT(seed->localScale().x, 0) << "walking left mirrors the sprite";
    // Left is still held here, so these frames push the seed against the end of the world.
    rt.frames(400);
    EXPECT_GT(seed->position().x, rt->findObject("Left Rock")->position().x) << "the world's end holds it";
    EXPECT_GT(seed->position().y, -3);
}

// Up through the one-way platform from below, then standing on it.
TEST(DemoScene, TheSeedJumpsUpThroughThePlatformAndLandsOnIt) {
    testing_support::TestRuntime rt;
    rt->addSystem<Renderer>(*rt, std::make_unique<OffscreenBackend>(320, 180));
    ASSERT_TRUE(rt->loadSceneNow(2));
    auto* seed = rt->findObject("Seed");
    auto* platform = rt->findObject("Platform");
    ASSERT_TRUE(seed && platform);
    rt->input().pressKey(Key::Right);
    // Right is let go 0.2 short of the platform's centre because the seed may still slide; the
    // 600-frame cap keeps a blocked seed from looping forever, and the distance check below then
    // fails.
    for (int i = 0; i < 600 && seed->position().x < platform->position().x - 0.2f; ++i) rt.frames(1);
    rt->input().releaseKey(Key::Right);
    rt.frames(20);  // comes to rest under the platform
    const float groundY = seed->position().y;
    ASSERT_LT(groundY, platform->position().y) << "the seed starts below the platform";
    ASSERT_NEAR(seed->position().x, platform->position().x, 1.0f);
    rt->input().pressKey(Key::Space);
    rt.frames(1);
    rt->input().releaseKey(Key::Space);
    rt.frames(120);
    // Resting on the top face: the platform's half height plus the seed's radius above its centre.
    EXPECT_NEAR(seed->position().y, platform->position().y + 0.15f + 0.38f, 0.05f);
    EXPECT_GT(seed->position().y, groundY + 1.5f);
}
