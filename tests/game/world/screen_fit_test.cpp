// Fitting the picture to the screen: the letterbox, the zoom-following scale, the endless
// scroll and the desktop display keys.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "game/world/screen_fitting.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;

namespace {

// The bar sizes come from the two aspects. At 1334x1000 the picture needs 750 of 1000 rows, so the
// viewport is 0.75 high and starts at (1 - 0.75) / 2 = 0.125. At 2400x1080 the design aspect
// 1.7787 over the screen's 2.2222 gives a width of 0.8004 and a bar of 0.0998 on each side.
TEST(ScreenFit, TheViewportKeepsTheDesignAspectWithBarsWhereTheScreenHasRoom) {
    struct Case {
        int w, h;
        RectF viewport;
    };
    // Unlike any fitted result in the table, so the 0x0 case can only pass when this rectangle
    // itself comes back, not a full-screen default.
    const RectF scene{0.1f, 0.2f, 0.7f, 0.6f};  // what the camera had before
    const Case cases[] = {
        {1334, 750, {0, 0, 1, 1}},               // the design size: no bars
        {1334, 1000, {0, 0.125f, 1, 0.75f}},     // taller: bars top and bottom
        {2400, 1080, {0.0998f, 0, 0.8004f, 1}},  // wider: bars left and right
        {0, 0, scene},                           // no screen: left as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        RectF v = Resolution::fitViewport(Resolution::compute(c.w, c.h), scene);
        EXPECT_NEAR(v.x, c.viewport.x, 1e-4f);
        EXPECT_NEAR(v.y, c.viewport.y, 1e-4f);
        EXPECT_NEAR(v.w, c.viewport.w, 1e-4f);
        EXPECT_NEAR(v.h, c.viewport.h, 1e-4f);
    }
    // The two rates are reciprocals. The design size would give 1 for both and hide a swapped
    // division, so a taller screen is used.
    Resolution::Values tall = Resolution::compute(1334, 1000);
    EXPECT_FLOAT_EQ(tall.cameraRectHeightRate, tall.DevelopRate / tall.ScreenRate);
    EXPECT_FLOAT_EQ(tall.cameraRectWidthRate, tall.ScreenRate / tall.DevelopRate);
}

TEST(ScreenFit, TheScrollWrapsByOneLengthForEitherDirection) {
    struct Case {
        float x, dx, expected;
    };
    const float L = 18.92f;
    const Case cases[] = {
        {10, 1, 11},             // inside: just moves
        {L - 0.5f, 1, 0.5f},     // past the right end: back by one length
        {-L + 0.5f, -1, -0.5f},  // past the left end: on by one length
        {L, 0, L},               // exactly at the end: not past it
    };
    // With L = 18.92 the third case is 18.42 + 1 = 19.42, which is past L and comes back as 19.42
    // - 18.92 = 0.5. The fourth mirrors it on the negative side.
    for (const Case& c : cases) EXPECT_NEAR(ScrollScript::wrapped(c.x, c.dx, 0, L), c.expected, 1e-4f) << c.x;

    testing_support::TestRuntime rt;
    SceneObject* bg = rt->createObject("Background");
    bg->setPosition({3, 1, 2});
    auto* scroll = bg->addComponent<ScrollScript>();
    scroll->scrollSpeed = -30;
    // The bounds are checked after each frame, as a late wrap would show only on the frame that
    // overshoots. They lie around the starting x of 3, from -15.92 to 21.92, so a scroll that
    // wrapped around the origin would fail.
    for (int i = 0; i < 300; ++i) {
        rt.frames(1);
        ASSERT_GE(bg->position().x, 3 - L) << "frame " << i;
        ASSERT_LE(bg->position().x, 3 + L);
    }
    EXPECT_EQ(bg->position().y, 1);
    EXPECT_EQ(bg->position().z, 2);
}

TEST(ScreenFit, AnObjectKeepsItsOnScreenSizeWhileTheCameraZooms) {
    testing_support::TestRuntime rt;
    auto* cam = rt->createObject("Main Camera")->addComponent<Camera>();
    cam->orthographicSize = 5;
    SceneObject* o = rt->createObject("Moon");
    o->setLocalScale({0.5f, 3, 1});
    o->addComponent<ScaleWithCamera>();
    // This frame lets the component take its ratio from x 0.5 at camera size 5, which is 0.1. At
    // size 10 the same ratio gives 1.
    rt.frames(1);
    EXPECT_EQ(o->localScale(), (Vec3{0.5f, 0.5f, 1})) << "y follows x";
    cam->orthographicSize = 10;
    rt.frames(1);
    EXPECT_EQ(o->localScale(), (Vec3{1, 1, 1}));

    // A camera without a size gives no ratio: the object stays as it is.
    cam->orthographicSize = 0;
    // A new object is needed because the moon already holds a ratio taken at size 5, while this
    // one first meets the camera at size 0.
    SceneObject* p = rt->createObject("Star");
    p->setLocalScale({2, 3, 1});
    p->addComponent<ScaleWithCamera>();
    rt.frames(2);
    EXPECT_EQ(p->localScale(), (Vec3{2, 3, 1}));
}

// Counts the display-mode switches and lists the modes it is given.
class CountingBackend : public OffscreenBackend {
public:
    CountingBackend(std::vector<Resolution2D> modes) : OffscreenBackend(320, 180), m_modes(std::move(modes)) {}
    // Counts and then forwards, so that outputSize and fullscreen still report the mode that was
    // set.
    void setResolution(int w, int h, bool full) override {
        ++switches;
        OffscreenBackend::setResolution(w, h, full);
    }
    std::vector<Resolution2D> supportedResolutions() const override { return m_modes; }
    int switches = 0;

private:
    std::vector<Resolution2D> m_modes;
};

TEST(DesktopDisplayKeys, AHeldKeySwitchesTheModeOnceAndNoModesGiveOneWarning) {
    testing_support::TestRuntime rt;
    auto backend = std::make_unique<CountingBackend>(std::vector<Resolution2D>{{640, 360}, {800, 450}});
    // The renderer takes ownership below, so this plain pointer is valid only as long as rt keeps
    // its renderer.
    CountingBackend* b = backend.get();
    rt->addSystem<Renderer>(*rt, std::move(backend));
    rt->createObject("Keys")->addComponent<DesktopDisplayKeys>();
    rt->input().pressKey(Key::A);
    rt.frames(30);
    EXPECT_EQ(b->switches, 1) << "held for 30 frames, applied once";
    EXPECT_EQ(b->outputSize(), (Resolution2D{800, 450})) << "the largest mode";
    EXPECT_TRUE(b->fullscreen());
    rt->input().releaseKey(Key::A);
    rt->input().pressKey(Key::Escape);
    rt.frames(2);
    EXPECT_FALSE(b->fullscreen());
    rt->input().releaseKey(Key::Escape);
    rt->input().pressKey(Key::B);
    rt.frames(5);
    // One switch for A and one for B, so leaving fullscreen with Escape did not go through
    // setResolution. B's 1920x1080 is not among the listed modes either.
    EXPECT_EQ(b->switches, 2);
    EXPECT_EQ(b->outputSize(), (Resolution2D{1920, 1080}));

    testing_support::TestRuntime bare;
    bare->addSystem<Renderer>(*bare, std::make_unique<CountingBackend>(std::vector<Resolution2D>{}));
    bare->createObject("Keys")->addComponent<DesktopDisplayKeys>();
    bare->input().pressKey(Key::A);
    bare.frames(10);
    // The key is held for ten frames, so a warning repeated on each of them would be counted here.
    EXPECT_EQ(bare.logs.count("lists no resolutions"), 1u);
}

TEST(ScreenFit, ResolutionKeepsTheScreenAwakeAndTestSceneLoadsTheGame) {
    testing_support::TestRuntime rt;
    rt->addSystem<Renderer>(*rt, std::make_unique<OffscreenBackend>(320, 180));
    rt->createObject("Main Camera")->addComponent<Resolution>();
    auto* t = rt->createObject("Button")->addComponent<TestScene>();
    rt.frames(1);
    EXPECT_EQ(rt->system<Renderer>()->backend().sleepTimeout(), -1);
    t->test();
    // The active scene is read only after another frame has run, which lets the requested load
    // take effect.
    rt.frames(1);
    EXPECT_EQ(rt->activeSceneIndex(), 1);
}

}  // namespace
