// What the renderer skips: drawables outside the view, and all drawing when switched off;
// and the draw order its constant-time registration keeps.

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/tapered_chain_renderer.h"
#include "engine/render/view.h"
#include "engine/render/virtual_camera.h"
#include "tests/engine/render/render_fixture.h"

using namespace engine;
using testing_support::kRed, testing_support::kGreen, testing_support::kBlue, testing_support::kWhite,
    testing_support::kBlack;
using testing_support::px;
using testing_support::py;
using testing_support::RenderFixture;
using testing_support::sameColor;

namespace {

SpriteRenderer* sprite(RenderFixture& f, Vec3 at, Vec2 size, Color color) {
    auto* o = f.rt->createObject("Sprite");
    o->setPosition(at);
    auto* s = o->addComponent<SpriteRenderer>();
    s->size = size;
    s->color = color;
    return s;
}

}  // namespace

// The edge cases are a few tenths of a metre from flipping. At x = 9.2 a 1 m sprite starts at 8.7,
// inside the 8.893 edge. The flat sprite at y = 5.8 ends at 5.7, but turned by 90 degrees it
// reaches down to 4.8. At x = 10.5 the left side is at 10, and at scale 4 it is at 8.5.
TEST(Culling, SpritesOutsideTheViewAreSkippedAndThoseTouchingItDrawn) {
    struct Case {
        const char* what;
        Vec3 at;
        Vec2 size;
        float degrees;
        float scale;
        bool polygonFarFromOrigin;  // points 12 m left of the object
        int drawn;
        Vec2 probe;  // a world point that shows red when drawn
    } cases[] = {
        {"in the middle", {0, 0, 0}, {1, 1}, 0, 1, false, 1, {0, 0}},
        {"far right", {12, 0, 0}, {1, 1}, 0, 1, false, 0, {}},
        {"far left", {-12, 0, 0}, {1, 1}, 0, 1, false, 0, {}},
        {"above", {0, 6, 0}, {1, 1}, 0, 1, false, 0, {}},
        {"below", {0, -6, 0}, {1, 1}, 0, 1, false, 0, {}},
        {"straddling the right edge", {9.2f, 0, 0}, {1, 1}, 0, 1, false, 1, {8.85f, 0}},
        {"straddling the top edge", {0, 5.3f, 0}, {1, 1}, 0, 1, false, 1, {0, 4.95f}},
        {"outside unrotated, reaching in when turned", {0, 5.8f, 0}, {2, 0.2f}, 90, 1, false, 1, {0, 4.9f}},
        {"outside at scale 1, reaching in at scale 4", {10.5f, 0, 0}, {1, 1}, 0, 4, false, 1, {8.8f, 0}},
        {"origin outside, polygon inside", {12, 0, 0}, {1, 1}, 0, 1, true, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        RenderFixture f;
        f.camera();
        auto* s = sprite(f, c.at, c.size, kRed);
        s->object().setLocalRotation(c.degrees);
        s->object().setLocalScale({c.scale, c.scale, 1});
        if (c.polygonFarFromOrigin) {
            s->shape = SpriteShape::Polygon;
            // The points are relative to the object, so at x = 12 the polygon spans -0.5 to 0.5 in
            // the world. Culling by position or size alone would wrongly drop it.
            s->points = {{-12.5f, -0.5f}, {-11.5f, -0.5f}, {-11.5f, 0.5f}, {-12.5f, 0.5f}};
        }
        auto p = f.draw();
        EXPECT_EQ(f.renderer->lastFrameStats().drawn, c.drawn) << c.what;
        // One sprite and one camera make one decision per frame, so drawn and culled add up to 1.
        EXPECT_EQ(f.renderer->lastFrameStats().culled, 1 - c.drawn) << c.what;
        if (c.drawn) {
            EXPECT_TRUE(sameColor(p.at(px(c.probe.x), py(c.probe.y)), kRed)) << c.what;
        }
    }
}

// The cap cases differ only in the tip's height: -5.2 + 0.5 = -4.7 passes the bottom edge at -5,
// while -5.6 + 0.5 = -5.1 does not.
TEST(Culling, TaperedChainsAreCulledByTheirJointsCurveAndCap) {
    struct Case {
        const char* what;
        std::vector<Vec2> joints;
        float tipRadius;
        int drawn;
        Vec2 probe;
    } cases[] = {
        {"wholly to the right", {{20, 0}, {20, 2}, {21, 3}}, 0.3f, 0, {}},
        {"rooted below, growing into view", {{0, -7}, {0, -5.5f}, {0, -4.6f}}, 0.3f, 1, {0, -4.7f}},
        // Only the round cap at the tip reaches over the bottom edge.
        {"its cap alone in view", {{3, -8}, {3, -7}, {3, -5.2f}}, 0.5f, 1, {3, -4.85f}},
        {"its cap out of view too", {{3, -8}, {3, -7}, {3, -5.6f}}, 0.5f, 0, {}},
    };
    for (const Case& c : cases) {
        RenderFixture f;
        f.camera();
        auto* chain = f.rt->createObject("Chain")->addComponent<TaperedChainRenderer>();
        chain->baseWidth = chain->tipWidth = 0.4f;
        chain->color = chain->tipColor = kRed;
        chain->tipRadius = c.tipRadius;
        std::vector<Vec2> joints = c.joints;
        // The lambda holds its own copy of the joints and overwrites whatever the caller's vector
        // contained. The chain's object stays at the origin.
        chain->jointSource = [joints](std::vector<Vec2>& out) { out = joints; };
        auto p = f.draw();
        EXPECT_EQ(f.renderer->lastFrameStats().drawn, c.drawn) << c.what;
        if (c.drawn) {
            EXPECT_TRUE(sameColor(p.at(px(c.probe.x), py(c.probe.y)), kRed)) << c.what;
        }
    }
}

// The stats add up over cameras: two sprites seen by two cameras give four decisions, two drawn
// and two culled. The 100 m gap keeps each sprite far outside the other camera's view.
TEST(Culling, EachCameraCullsByItsOwnView) {
    RenderFixture f;
    auto* left = f.camera({}, 5, kBlue);
    left->keepAspect = false;
    left->viewport = {0, 0, 0.5f, 1};
    auto* right = f.camera({100, 0}, 5, kBlue);
    right->keepAspect = false;
    right->viewport = {0.5f, 0, 0.5f, 1};
    sprite(f, {0, 0, 0}, {1, 1}, kRed);
    sprite(f, {100, 0, 0}, {1, 1}, kGreen);
    auto p = f.draw();
    EXPECT_EQ(f.renderer->lastFrameStats().drawn, 2);
    EXPECT_EQ(f.renderer->lastFrameStats().culled, 2);
    // Each viewport is 667 pixels wide, so their centres fall near columns 333 and 1000.
    EXPECT_TRUE(sameColor(p.at(333, 375), kRed));
    EXPECT_TRUE(sameColor(p.at(1000, 375), kGreen));
}

TEST(Registration, SwapRemovalKeepsTiesInRegistrationOrder) {
    // Four sprites on one spot with equal sorting order and z: the one registered last is on top.
    RenderFixture f;
    f.camera();
    auto* a = sprite(f, {0, 0, 0}, {1, 1}, kRed);
    auto* b = sprite(f, {0, 0, 0}, {1, 1}, kGreen);
    auto* c = sprite(f, {0, 0, 0}, {1, 1}, kWhite);
    auto* d = sprite(f, {0, 0, 0}, {1, 1}, kBlack);
    // Every call renders a new frame, so it shows the enabled state at that moment.
    auto top = [&] { return f.draw().at(px(0), py(0)); };
    EXPECT_TRUE(sameColor(top(), kBlack));
    a->setEnabled(false);  // the last one moves into the first slot
    EXPECT_TRUE(sameColor(top(), kBlack)) << "the moved sprite keeps its place in the order";
    // With a and d off, b and c remain, and c registered later.
    d->setEnabled(false);
    EXPECT_TRUE(sameColor(top(), kWhite));
    a->setEnabled(true);  // registers anew: now the latest
    EXPECT_TRUE(sameColor(top(), kRed));
    a->setEnabled(false);
    c->object().setActive(false);
    EXPECT_TRUE(sameColor(top(), kGreen));
    // The pointer b must not be used after this.
    f.rt->destroy(&b->object());
    f.rt.frames(1);
    EXPECT_TRUE(sameColor(top(), kBlue)) << "nothing left: the clear colour";
    // The order of these two lines matters: d registers first and c second, so c's white covers
    // d's black.
    d->setEnabled(true);
    c->object().setActive(true);
    EXPECT_TRUE(sameColor(top(), kWhite)) << "c came back after d";
    EXPECT_EQ(f.renderer->lastFrameStats().drawn, 2);
}

TEST(Drawing, OffPaintsNothingButCamerasMoveAndScreenshotsStillDraw) {
    RenderFixture f(320, 180);
    auto* cam = f.camera({}, 5, kRed);
    auto* target = f.rt->createObject("Target");
    target->setPosition({7, 3, 0});
    auto* rig = f.rt->createObject("Rig")->addComponent<VirtualCamera>();
    rig->follow = target;
    rig->damping = 0;
    f.renderer->setDrawing(false);
    f.rt.frames(3);
    PixelBuffer p;
    ASSERT_TRUE(f.renderer->capture(p));
    EXPECT_TRUE(sameColor(p.at(160, 90), kBlack)) << "no frame was drawn";
    EXPECT_NEAR(cam->object().position().x, 7, 1e-4) << "the rig still drives the camera";

    auto file = f.rt.dataDir.path() / "shot.png";
    EXPECT_TRUE(f.renderer->saveScreenshot(file.string()));
    EXPECT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(f.renderer->capture(p));
    EXPECT_TRUE(sameColor(p.at(160, 90), kRed)) << "a screenshot draws the frame";

    // F12 asks for a picture: that frame is drawn even with drawing off.
    f.rt->input().pressKey(Key::F12);
    f.rt.frames(1);
    f.renderer->waitForScreenshots();  // written off the game thread
    int pngs = 0;
    for (auto& e : std::filesystem::directory_iterator(f.rt.dataDir.path() / "screenshots"))
        pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, 1);
}

namespace {
// A box drawable that counts how often the renderer asks where it is.
class CountedBox : public Drawable {
public:
    Vec2 half{0.5f, 0.5f};
    mutable int asked = 0;
    int drawn = 0;
    void draw(Painter&, const WorldView&) override { ++drawn; }
    bool worldBounds(Aabb& out) const override {
        ++asked;
        Vec2 c = object().position().xy();
        out = {c - half, c + half};
        return true;
    }
};
CountedBox* counted(RenderFixture& f, Vec3 at, SceneObject* parent = nullptr) {
    auto* o = f.rt->createObject("Box", parent);
    o->setPosition(at);
    return o->addComponent<CountedBox>();
}
}  // namespace

// The view sees x in +-8.9 m: of a thousand boxes strung out to 4 km, a frame asks only
// those near it, and a box that moves (itself or through a parent) is found where it went.
TEST(Culling, AFrameAsksOnlyTheDrawablesNearTheViewAndFindsThoseThatMoveIntoIt) {
    RenderFixture f;
    f.camera();
    std::vector<CountedBox*> far;
    for (int i = 0; i < 1000; ++i) far.push_back(counted(f, {40.0f + static_cast<float>(i) * 4, 0, 0}));
    auto* inView = counted(f, {0, 0, 0});
    f.draw();  // the first look lists them all in the grid
    for (auto* b : far) b->asked = 0;
    f.draw();
    int asked = 0;
    for (auto* b : far) asked += b->asked;
    EXPECT_EQ(asked, 0) << "nothing 40 m away or more is asked";
    EXPECT_EQ(inView->drawn, 2);
    EXPECT_EQ(f.renderer->lastFrameStats().drawn, 1);
    EXPECT_EQ(f.renderer->lastFrameStats().culled, 1000);

    // Moved into the view by itself, and by its parent.
    far[500]->object().setPosition({3, 0, 0});
    SceneObject* parent = f.rt->createObject("Parent");
    parent->setPosition({3000, 0, 0});
    auto* child = counted(f, {3001, 2, 0}, parent);
    f.draw();
    EXPECT_EQ(far[500]->drawn, 1);
    EXPECT_EQ(child->drawn, 0);
    parent->setPosition({-2, 0, 0});
    f.draw();
    EXPECT_EQ(child->drawn, 1) << "a parent's move carries its drawables into the view";
    EXPECT_EQ(far[500]->drawn, 2);
    // And out again: no longer drawn where it left.
    far[500]->object().setPosition({2000, 0, 0});
    f.draw();
    EXPECT_EQ(far[500]->drawn, 2);
    EXPECT_EQ(f.renderer->lastFrameStats().drawn, 2);

    // One that grows into the view without moving shows once it is near (half a view out).
    auto* grower = counted(f, {12, 0, 0});
    f.draw();
    EXPECT_EQ(grower->drawn, 0);
    grower->half = {4, 0.5f};
    f.draw();
    EXPECT_EQ(grower->drawn, 1);
}

// Far from the view a flap or a sway lists nothing again; moves that add up past the slack do,
// and one near the view that takes a drawable into it is drawn at once all the same.
TEST(Culling, SmallMovesFarFromTheViewListNothingAgainAndNearItAreSeenAtOnce) {
    RenderFixture f;
    f.camera();
    auto* flapping = counted(f, {60, 0, 0});
    auto* edge = counted(f, {9.6f, 0, 0});  // just outside the view's +-8.9 m
    // What a draw lists again shows in the next one's figures.
    const auto listedByADraw = [&] {
        f.draw();
        f.draw();
        return f.renderer->lastFrameStats().listed;
    };
    EXPECT_EQ(listedByADraw(), 2) << "the first look lists them";
    ASSERT_EQ(listedByADraw(), 0);
    struct Step {
        Vec3 flap;
        int listed;
    };
    const Step steps[] = {{{60.4f, 0, 0}, 0}, {{59.6f, 0.3f, 0}, 0}, {{61.2f, 0, 0}, 1}, {{61.0f, 0, 0}, 0}};
    for (const Step& s : steps) {
        flapping->object().setPosition(s.flap);
        EXPECT_EQ(listedByADraw(), s.listed) << "at x " << s.flap.x;
    }
    EXPECT_EQ(edge->drawn, 0);
    edge->object().setPosition({9.2f, 0, 0});  // 0.4 m: its box now reaches into the view
    f.draw();
    EXPECT_EQ(edge->drawn, 1);
    EXPECT_EQ(f.renderer->lastFrameStats().listed, 0) << "found without being listed again";
    EXPECT_EQ(flapping->drawn, 0);
}

// Frames that draw nothing (a headless run) leave the grid alone: no drawable is asked where
// it is, also one made and destroyed meanwhile; the next look finds each where it went.
TEST(Culling, FramesThatDrawNothingAskNothingAndTheNextLookFindsEachWhereItWent) {
    RenderFixture f;
    f.camera();
    auto* leaving = counted(f, {0, 0, 0});
    auto* arriving = counted(f, {500, 0, 0});
    f.draw();
    ASSERT_EQ(leaving->drawn, 1);
    f.renderer->setDrawing(false);
    leaving->asked = arriving->asked = 0;
    for (int i = 0; i < 5; ++i) {
        leaving->object().setPosition({100.0f * static_cast<float>(i + 1), 0, 0});
        arriving->object().setPosition({500.0f - 100.0f * static_cast<float>(i + 1), 1, 0});
        f.rt.frames(1);
    }
    auto* passing = counted(f, {2, 0, 0});
    f.rt.frames(1);
    EXPECT_EQ(leaving->asked + arriving->asked + passing->asked, 0);
    f.rt->destroy(&passing->object());
    f.rt.frames(1);
    f.draw();
    EXPECT_EQ(leaving->drawn, 1) << "moved 500 m away while nothing was drawn";
    EXPECT_EQ(arriving->drawn, 1) << "moved into the view while nothing was drawn";
    EXPECT_EQ(f.renderer->lastFrameStats().drawn, 1);
}

// Many boxes share cells (some span four): disabling, destroying and moving ones from the
// middle of a cell's list leaves every other box found, each drawn once, in and out of view.
TEST(Culling, LeavingACrowdedCellKeepsTheOthersFoundOnce) {
    RenderFixture f;
    f.camera();
    std::vector<CountedBox*> boxes;
    for (int i = 0; i < 60; ++i) {
        auto* b = counted(f, {static_cast<float>(i % 3) * 0.1f, 0, 0});
        if (i % 4 == 0) b->half = {9, 0.5f};  // across the cells either side of x = 0
        boxes.push_back(b);
    }
    f.draw();
    for (int i = 0; i < 60; i += 5) boxes[static_cast<size_t>(i)]->setEnabled(false);
    for (int i = 1; i < 60; i += 7) f.rt->destroy(&boxes[static_cast<size_t>(i)]->object());
    f.rt.frames(1);  // destruction is deferred to the frame's end
    auto destroyed = [](int i) { return i % 7 == 1; };
    auto gone = [&](int i) { return i % 5 == 0 || destroyed(i); };
    auto away = [](int i) { return i % 9 == 2; };
    // Moved out of view, but for a destroyed one (29): its pointer now dangles.
    for (int i = 2; i < 60; i += 9)
        if (!destroyed(i)) boxes[static_cast<size_t>(i)]->object().setPosition({500, 0, 0});
    for (int i = 0; i < 60; ++i)
        if (!gone(i)) boxes[static_cast<size_t>(i)]->drawn = 0;
    f.draw();
    int expected = 0;
    for (int i = 0; i < 60; ++i) {
        if (gone(i)) continue;
        const int want = away(i) ? 0 : 1;
        expected += want;
        EXPECT_EQ(boxes[static_cast<size_t>(i)]->drawn, want) << "box " << i;
    }
    EXPECT_EQ(f.renderer->lastFrameStats().drawn, expected);
    int back = 0;  // disabled ones, not destroyed, still in view
    for (int i = 0; i < 60; i += 5) {
        if (destroyed(i)) continue;
        boxes[static_cast<size_t>(i)]->setEnabled(true);
        back += away(i) ? 0 : 1;
    }
    f.draw();
    EXPECT_EQ(f.renderer->lastFrameStats().drawn, expected + back) << "enabled again, listed again";
}
