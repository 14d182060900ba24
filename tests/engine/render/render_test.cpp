/*
 * Renders small scenes into an offscreen picture and compares the colours of chosen pixels with
 * what the scene should show there. Most tests build a RenderFixture, add a camera and sprites,
 * call draw() and look up world points through px() and py(), which hold just for a camera at the
 * origin with size 5 on the default output. Tests with other outputs or viewports name raw pixels
 * instead. A picture is a snapshot, so a test that changes the scene draws again before it looks.
 * The rest check camera conversions, the choice of main camera, screenshots, screen settings,
 * aspect fitting and the agreement of two drawing paths.
 */
#include <cmath>
#include <filesystem>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/render/painter.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/tapered_chain_renderer.h"
#include "engine/render/view.h"
#include "tests/engine/render/render_fixture.h"

using namespace engine;
using testing_support::kRed, testing_support::kGreen, testing_support::kBlue, testing_support::kWhite,
    testing_support::kBlack;
using testing_support::px;
using testing_support::py;
using testing_support::RenderFixture;
using testing_support::sameColor;

namespace {

// Returns the component so that a test can set what the parameters leave out, such as
// cornerRadius, tint or a polygon's points, before it draws. Sprites start at z 0, so those of
// equal order tie in depth until a test moves them.
SpriteRenderer* sprite(RenderFixture& f, Vec2 at, SpriteShape shape, Vec2 size, Color color, int order = 0) {
    auto* o = f.rt->createObject("Sprite");
    o->setPosition({at.x, at.y, 0});
    auto* s = o->addComponent<SpriteRenderer>();
    s->shape = shape;
    s->size = size;
    s->color = color;
    s->sortingOrder = order;
    return s;
}

}  // namespace

TEST(Render, ShapesDrawTheirColourAtTheirPlaceAndNowhereElse) {
    RenderFixture f;
    f.camera();
    sprite(f, {-4, 0}, SpriteShape::Rect, {1, 1}, kRed);
    sprite(f, {0, 2}, SpriteShape::Ellipse, {2, 2}, kGreen);
    sprite(f, {4, -2}, SpriteShape::RoundedRect, {2, 1}, kWhite)->cornerRadius = 0.4f;
    auto* tri = sprite(f, {0, -3}, SpriteShape::Polygon, {1, 1}, kRed);
    tri->points = {{-1, 0}, {1, 0}, {0, 1}};
    auto p = f.draw();
    // Probes sit close to the outlines, so a wrong size shows as well as a wrong place. The
    // rounded corner is an arc of radius 0.4 about (4.6, -1.9); the probe at (4.97, -1.53) is 0.52
    // m from there and so outside. The ellipse has radius 1 and its empty corner is 1.27 m from
    // the centre.
    struct Case {
        const char* what;
        float x, y;
        Color expect;
    } cases[] = {
        {"rect centre", -4, 0, kRed},
        {"just inside the rect", -4.45f, 0.45f, kRed},
        {"just outside the rect", -4.6f, 0, kBlue},
        {"ellipse centre", 0, 2, kGreen},
        {"ellipse's bounding-box corner is empty", 0.9f, 2.9f, kBlue},
        {"rounded rect centre", 4, -2, kWhite},
        {"rounded rect's cut corner", 4.97f, -1.53f, kBlue},
        {"rounded rect's straight edge", 4.9f, -2, kWhite},
        {"triangle inside", 0, -2.7f, kRed},
        {"beside the triangle's tip", 0.6f, -2.2f, kBlue},
    };
    for (auto& c : cases) EXPECT_TRUE(sameColor(p.at(px(c.x), py(c.y)), c.expect)) << c.what;
}

TEST(Render, SortingOrderThenDepthDecideWhatIsOnTop) {
    RenderFixture f;
    f.camera();
    // Added in the opposite order to what the sort must give.
    sprite(f, {0, 0}, SpriteShape::Rect, {2, 2}, kRed, 5);
    sprite(f, {0, 0}, SpriteShape::Rect, {3, 3}, kGreen, 1);
    auto* far = sprite(f, {2, 0}, SpriteShape::Rect, {1, 1}, kWhite, 0);
    auto* near = sprite(f, {2, 0}, SpriteShape::Rect, {1, 1}, kBlack, 0);
    // The camera stands at z -10, so z -1 is nearer to it than z 1. Both sprites have order 0,
    // which leaves the decision to depth.
    near->object().setPosition({2, 0, -1});
    far->object().setPosition({2, 0, 1});
    auto p = f.draw();
    EXPECT_TRUE(sameColor(p.at(px(0), py(0)), kRed));
    // Red reaches 1 m from the centre and green 1.5 m, so at 1.3 m green shows alone; at the
    // centre both cover the pixel and order 5 beats order 1.
    EXPECT_TRUE(sameColor(p.at(px(1.3f), py(1.3f)), kGreen));
    EXPECT_TRUE(sameColor(p.at(px(2), py(0)), kBlack)) << "the nearer sprite draws last";
}

TEST(Render, NegativeXScaleMirrorsAPolygon) {
    RenderFixture f;
    f.camera();
    // A right triangle whose solid corner is on the +x side.
    auto* s = sprite(f, {0, 0}, SpriteShape::Polygon, {1, 1}, kRed);
    // At x 1.8 the triangle is solid from y 0 up to 1.8, so the probe at y 0.2 is well inside,
    // while nothing lies at negative x.
    s->points = {{0, 0}, {2, 0}, {2, 2}};
    auto p = f.draw();
    EXPECT_TRUE(sameColor(p.at(px(1.8f), py(0.2f)), kRed));
    EXPECT_TRUE(sameColor(p.at(px(-1.8f), py(0.2f)), kBlue));
    // A negative scale on one axis also reverses the winding of the points, so this checks that
    // the fill works for either direction round the outline.
    s->object().setLocalScale({-1, 1, 1});
    p = f.draw();
    EXPECT_TRUE(sameColor(p.at(px(-1.8f), py(0.2f)), kRed));
    EXPECT_TRUE(sameColor(p.at(px(1.8f), py(0.2f)), kBlue));
}

TEST(Render, TintMultipliesAndInactiveOrDisabledSpritesDoNotDraw) {
    RenderFixture f;
    f.camera();
    auto* tinted = sprite(f, {-3, 0}, SpriteShape::Rect, {1, 1}, kWhite);
    // White times the tint (1, 0, 0) gives pure red, so a tint that was ignored would leave the
    // sprite white.
    tinted->tint = {1, 0, 0, 1};
    auto* hidden = sprite(f, {0, 0}, SpriteShape::Rect, {1, 1}, kWhite);
    // Two separate ways to hide a sprite: here the whole object goes inactive, below just the
    // component is disabled. The blue expected at both places is the camera's clear colour.
    hidden->object().setActive(false);
    auto* off = sprite(f, {3, 0}, SpriteShape::Rect, {1, 1}, kWhite);
    off->setEnabled(false);
    auto p = f.draw();
    EXPECT_TRUE(sameColor(p.at(px(-3), py(0)), kRed));
    EXPECT_TRUE(sameColor(p.at(px(0), py(0)), kBlue));
    EXPECT_TRUE(sameColor(p.at(px(3), py(0)), kBlue));
    // Switching the object on again must bring its sprite back without adding the component anew.
    hidden->object().setActive(true);
    EXPECT_TRUE(sameColor(f.draw().at(px(0), py(0)), kWhite));
}

// The picture keeps the 1334 x 750 aspect. At 1334 x 1000 it is 750 high, leaving 250 rows for two
// bars of 125; at 2400 x 1080 it is about 1921 wide, leaving two bars of about 239.5 columns.
TEST(Render, LetterboxBarsAreBlackOnScreensOfAnotherAspect) {
    struct Case {
        int w, h;
        int barX, barY;  // a pixel inside a bar
        int insideX, insideY;
    } cases[] = {
        {1334, 1000, 667, 40, 667, 500},   // taller: bars top and bottom (125 px each)
        {2400, 1080, 60, 540, 1200, 540},  // wider: bars left and right (~240 px each)
    };
    for (auto& c : cases) {
        RenderFixture f(c.w, c.h);
        f.camera({}, 5, kRed);
        auto p = f.draw();
        EXPECT_TRUE(sameColor(p.at(c.barX, c.barY), kBlack)) << c.w << "x" << c.h;
        // The same pixel mirrored through the centre lies in the opposite bar, which shows that
        // the picture is centred and not pushed to one side.
        EXPECT_TRUE(sameColor(p.at(c.w - 1 - c.barX, c.h - 1 - c.barY), kBlack)) << c.w << "x" << c.h;
        EXPECT_TRUE(sameColor(p.at(c.insideX, c.insideY), kRed)) << c.w << "x" << c.h;
    }
}

TEST(Render, ViewportsPlaceCamerasAndDepthOrdersThem) {
    RenderFixture f;
    auto* left = f.camera({}, 5, kRed);
    left->keepAspect = false;
    left->viewport = {0, 0, 0.5f, 1};
    auto* top = f.camera({}, 5, kGreen);
    top->keepAspect = false;
    // On 1334 x 750 this covers columns 333 to 1000 and the upper 375 rows, so pixel (400, 100)
    // lies in both viewports and the higher depth, 1, decides that green covers red.
    top->viewport = {0.25f, 0.5f, 0.5f, 0.5f};  // upper middle, drawn over the left one
    top->depth = 1;
    left->depth = 0;
    auto p = f.draw();
    EXPECT_TRUE(sameColor(p.at(100, 600), kRed));
    EXPECT_TRUE(sameColor(p.at(400, 100), kGreen)) << "y of a viewport runs up from the bottom";
    EXPECT_TRUE(sameColor(p.at(1200, 600), kBlack)) << "no camera there";
    top->object().setActive(false);
    // With the upper camera gone, the left one, which spans columns 0 to 667 over the full height,
    // shows at the same pixel.
    EXPECT_TRUE(sameColor(f.draw().at(400, 100), kRed)) << "inactive cameras do not draw";
}

TEST(Render, CullingMaskLeavesOtherLayersOut) {
    RenderFixture f;
    auto* cam = f.camera();
    auto* s = sprite(f, {0, 0}, SpriteShape::Rect, {2, 2}, kRed);
    s->object().setLayer(3);
    // Bit n of the mask stands for layer n. Clearing bit 3 hides this sprite and leaves the other
    // layers visible; the second mask has bit 3 alone and shows it again.
    cam->cullingMask = ~(1u << 3);
    EXPECT_TRUE(sameColor(f.draw().at(px(0), py(0)), kBlue));
    cam->cullingMask = 1u << 3;
    EXPECT_TRUE(sameColor(f.draw().at(px(0), py(0)), kRed));
}

TEST(Render, CameraConvertsBetweenWorldAndScreen) {
    RenderFixture f;
    auto* cam = f.camera({10, 2}, 5);
    // The point is 1 m right of and 1 m above the camera, hence 75 pixels each way from the centre
    // at (667, 375): x 742, y 300. Screen y runs down, so going up makes it smaller.
    Vec2 s = cam->worldToScreen({11, 3});
    EXPECT_NEAR(s.x, 667 + 75, 0.01);
    EXPECT_NEAR(s.y, 375 - 75, 0.01);
    // Feeding the result back must return the starting point, so the two conversions have to be
    // exact inverses, the camera's offset of (10, 2) included.
    Vec2 w = cam->screenToWorld(s);
    EXPECT_NEAR(w.x, 11, 1e-4);
    EXPECT_NEAR(w.y, 3, 1e-4);
    EXPECT_NEAR(cam->viewSize().x, 10 * 1334.0f / 750.0f, 1e-3);
}

// Both cameras start out marked, so depth decides first and b wins with 1 against 2. Once b is
// unmarked, a wins in spite of its higher depth: the mark counts before the depth.
TEST(Render, MainCameraPrefersMarkedThenLowerDepth) {
    RenderFixture f;
    auto* a = f.camera();
    auto* b = f.camera();
    a->depth = 2;
    b->depth = 1;
    EXPECT_EQ(Camera::main(), b);
    b->isMain = false;
    EXPECT_EQ(Camera::main(), a);
    a->setEnabled(false);
    EXPECT_EQ(Camera::main(), b) << "an unmarked camera still serves when it is the only one";
}

TEST(Render, CamerasAndSpritesMadeBeforeTheRendererAreDrawn) {
    testing_support::TestRuntime rt;
    auto* o = rt->createObject("Camera");
    o->addComponent<Camera>()->clearColor = kGreen;
    // The renderer is added after the camera exists, so it has to pick up components that are
    // already there and cannot rely on being told of new ones alone.
    auto* r = rt->addSystem<Renderer>(*rt, std::make_unique<OffscreenBackend>(200, 100));
    r->drawFrame();
    PixelBuffer p;
    ASSERT_TRUE(r->capture(p));
    // The output is wider than the design aspect, so there are bars at the sides; the centre pixel
    // is inside the picture and shows the clear colour.
    EXPECT_TRUE(sameColor(p.at(100, 50), kGreen));
}

TEST(Render, TaperedChainDrawsThroughItsJointChain) {
    RenderFixture f;
    f.camera();
    auto* root = f.rt->createObject("Stalk");
    root->setPosition({0, -3, 0});
    auto* stalk = root->addComponent<TaperedChainRenderer>();
    stalk->baseWidth = 0.3f;
    stalk->tipWidth = 0.3f;
    stalk->color = kGreen;
    stalk->tipColor = kRed;
    stalk->tipRadius = 0.3f;
    // Joints: up 2 m, then bent 2 m to the right.
    auto* j1 = f.rt->createObject("J1", root);
    // The positions are in world space although the joints are nested: the chain runs (0, -3), (0,
    // -1), (2, -1). Read as local offsets they would put the joints elsewhere and the probes below
    // would miss.
    j1->setPosition({0, -1, 0});
    auto* j2 = f.rt->createObject("J2", j1);
    j2->setPosition({2, -1, 0});
    std::vector<Vec2> joints;
    stalk->joints(joints);
    // The root counts as the first joint, so two children give three.
    ASSERT_EQ(joints.size(), 3u);
    auto p = f.draw();
    EXPECT_TRUE(sameColor(p.at(px(0), py(-2.5f)), kGreen)) << "on the first segment";
    // Green halfway along the last segment and red at its end show that tipColor belongs to the
    // cap and does not blend into the chain there.
    EXPECT_TRUE(sameColor(p.at(px(1), py(-1)), kGreen)) << "on the bent segment";
    EXPECT_TRUE(sameColor(p.at(px(2), py(-1)), kRed)) << "the cap at the tip";
    EXPECT_TRUE(sameColor(p.at(px(1.5f), py(-2.5f)), kBlue)) << "inside the bend is empty";
}

TEST(Render, ScreenshotIsAPngOfTheFrame) {
    RenderFixture f(320, 180);
    f.camera({}, 5, kRed);
    auto file = f.rt.dataDir.path() / "shot.png";
    EXPECT_TRUE(f.renderer->saveScreenshot(file.string()));
    // Stops the test if the file is missing, since file_size throws on a path that does not exist.
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 50u);
    EXPECT_TRUE(f.rt.logs.contains("screenshot: "));
    // The folders in this path do not exist: saving must report failure by returning false,
    // neither throwing nor claiming success.
    EXPECT_FALSE(f.renderer->saveScreenshot((f.rt.dataDir.path() / "no/such/dir/x.png").string()));
}

TEST(Render, F12WritesAScreenshotIntoTheDataDirectory) {
    RenderFixture f(160, 90);
    f.camera();
    f.rt->input().pressKey(Key::F12);
    f.rt.frames(1);
    // Without this wait the folder or the picture might not be there yet when the checks below
    // look for them.
    f.renderer->waitForScreenshots();  // written off the game thread
    auto dir = f.rt.dataDir.path() / "screenshots";
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    int pngs = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, 1);
}

TEST(Screen, ReportsAndChangesTheOutput) {
    RenderFixture f(800, 600);
    EXPECT_EQ(screen::width(), 800);
    EXPECT_EQ(screen::height(), 600);
    // The free functions take no renderer, yet they must act on the output the fixture made: the
    // size read back changes at once, before a frame is drawn.
    screen::setResolution(1920, 1080, true);
    EXPECT_EQ(screen::width(), 1920);
    EXPECT_TRUE(screen::fullScreen());
    screen::setFullScreen(false);
    EXPECT_FALSE(screen::fullScreen());
    auto list = screen::resolutions();
    ASSERT_FALSE(list.empty());
    // The list is sorted by width and then by height. Equal neighbours are accepted, so it need
    // not be free of duplicates.
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_TRUE(list[i - 1].width < list[i].width ||
                    (list[i - 1].width == list[i].width && list[i - 1].height <= list[i].height));
    screen::setSleepTimeout(screen::kNeverSleep);
    EXPECT_EQ(screen::sleepTimeout(), screen::kNeverSleep);
    // A frame after the resize still draws, at the new size.
    f.camera({}, 5, kRed);
    auto p = f.draw();
    EXPECT_EQ(p.width, 1920);
    EXPECT_TRUE(sameColor(p.at(960, 540), kRed));
}

TEST(View, FitAspectCentresTheLargestRectangle) {
    // The worked figures: 2400 x 1080 keeps the design aspect in a 0.8004-wide middle.
    RectF r = fitAspect({0, 0, 2400, 1080}, 1334.0f / 750.0f);
    // At 1080 high the width is 1080 * 1334 / 750 = 1920.96, which is 0.8004 of 2400; half of the
    // remaining 479.04 is 239.52, or 0.0998 of the width.
    EXPECT_NEAR(r.w / 2400, 0.8004, 1e-3);
    EXPECT_NEAR(r.x / 2400, 0.0998, 1e-3);
    RectF tall = fitAspect({0, 0, 1334, 1000}, 1334.0f / 750.0f);
    EXPECT_NEAR(tall.y, 125, 1e-3);
    EXPECT_NEAR(tall.h, 750, 1e-3);
    RectF same = fitAspect({0, 0, 1334, 750}, 1334.0f / 750.0f);
    // Compared exactly: a rectangle that already has the aspect must come back as it was, without
    // a rounding error in any side.
    EXPECT_EQ(same, (RectF{0, 0, 1334, 750}));
}

TEST(Render, TheSoftwareRendererPathPaintsWhatTheDirectFillPaints) {
    // The same scene through our fill into the picture and through the SDL software renderer
    // (a window without a GPU): opaque and translucent shapes, a chain, two clipped viewports.
    auto paint = [](bool direct) {
        // Each call builds its own runtime and scene, so the two pictures share no state and
        // differ just in the drawing path.
        testing_support::TestRuntime rt;
        auto backend = std::make_unique<OffscreenBackend>(400, 240);
        // Must come before the backend is moved into the renderer, as the local pointer is empty
        // afterwards.
        backend->setDirectDrawing(direct);
        auto* r = rt->addSystem<Renderer>(*rt, std::move(backend));
        for (int i = 0; i < 2; ++i) {
            auto* o = rt->createObject("Camera");
            o->setPosition({i * 1.5f, 0, -10});
            auto* cam = o->addComponent<Camera>();
            cam->keepAspect = false;
            cam->viewport = {i * 0.5f, 0, 0.5f, 1};
            cam->clearColor = {0.1f, 0.2f, 0.3f, 1};
        }
        const SpriteShape shapes[] = {SpriteShape::Rect, SpriteShape::RoundedRect, SpriteShape::Ellipse,
                                      SpriteShape::Polygon};
        // Four columns by three rows, each sprite turned 23 degrees further than the last. Number
        // 6, an ellipse, lands in column 2, row 1, at (0.9, -0.2), turned by 138 degrees. The
        // columns are 1.7 m apart and the sprites 2.2 m wide, so neighbours overlap and blend.
        for (int i = 0; i < 12; ++i) {
            auto* o = rt->createObject("Sprite");
            o->setPosition({-2.5f + static_cast<float>(i % 4) * 1.7f, -2 + static_cast<float>(i / 4) * 1.8f, 0});
            o->setLocalRotation(static_cast<float>(i * 23));
            auto* s = o->addComponent<SpriteRenderer>();
            s->shape = shapes[i % 4];
            s->size = {2.2f, 1.4f};
            // The third point is a notch in the right side, so the polygon is concave and tests
            // more than a convex fill.
            s->points = {{-1, -0.7f}, {1, -0.7f}, {0.2f, 0}, {1, 0.7f}, {-1, 0.7f}};
            // Every third sprite is half transparent: 0, 3, 6 and 9, which are a rectangle, a
            // polygon, an ellipse and a rounded rectangle, so each shape is blended once.
            s->color = {static_cast<float>(i % 3) / 2, 0.4f, 1 - static_cast<float>(i % 5) / 4, i % 3 ? 1.0f : 0.5f};
        }
        auto* chain = rt->createObject("Chain")->addComponent<TaperedChainRenderer>();
        chain->jointSource = [](std::vector<Vec2>& out) { out = {{-3, -4}, {-1, -1}, {0.5f, 2}}; };
        r->drawFrame();
        PixelBuffer p;
        // An ASSERT returns without a value, which a lambda returning a PixelBuffer cannot do, so
        // a failure is recorded here and the function carries on.
        EXPECT_TRUE(r->capture(p));
        return p;
    };
    PixelBuffer direct = paint(true), software = paint(false);
    // The loop reads both pictures with the bounds of the first, so their sizes have to agree
    // before it starts.
    ASSERT_EQ(direct.rgba.size(), software.rgba.size());
    int differing = 0, painted = 0;
    for (int y = 0; y < direct.height; ++y)
        for (int x = 0; x < direct.width; ++x) {
            // The tolerance lets the paths round differently by up to three levels of 255 per
            // channel. Alpha is not compared.
            differing += !sameColor(direct.at(x, y), software.at(x, y), 3.5f / 255);
            painted += !sameColor(direct.at(x, y), {0.1f, 0.2f, 0.3f, 1});
        }
    EXPECT_EQ(differing, 0);
    // Two blank pictures would agree as well, so more than a quarter of the 96000 pixels must
    // differ from the clear colour.
    EXPECT_GT(painted, direct.width * direct.height / 4) << "the scene is not empty";
}

TEST(Render, DirectFillsReachTheirWholeRectAfterAClippedTexture) {
    // The SDL renderer leaves its last clip on the picture; our own fills must not inherit it.
    OffscreenBackend backend(64, 48);
    ASSERT_TRUE(backend.ok());
    SDL_Texture* tex = SDL_CreateTexture(backend.renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    ASSERT_NE(tex, nullptr);
    const std::vector<uint32_t> white(16, 0xFFFFFFFFu);
    // The last argument is the pitch, the bytes in a row: 4 pixels of 4 bytes each.
    SDL_UpdateTexture(tex, nullptr, white.data(), 4 * 4);
    struct Case {
        const char* what;
        bool clear;  // clear() rather than fillRect over the whole picture
    } cases[] = {{"clear", true}, {"fillRect", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Painter p(backend.renderer(), backend.directSurface());
            const RectF small{4, 4, 8, 8};
            p.setClip(&small);
            // The texture is stretched over the whole picture but the clip lets through just the 8
            // x 8 square at (4, 4). This call goes through the SDL renderer and so leaves that
            // clip behind for the fills that follow.
            p.drawTexture(tex, {0, 0, 64, 48}, kWhite);
            p.setClip(nullptr);
            if (c.clear) p.clear(kRed);
            else p.fillRect({0, 0, 64, 48}, kRed);
            // A translucent band over the fill blends with what the fill left.
            p.fillRect({0, 40, 64, 8}, {0, 0, 1, 0.5f});
        }
        PixelBuffer px;
        ASSERT_TRUE(backend.readPixels(px));
        int wrong = 0;
        // Rows 0 to 39 must be plain red. In rows 40 to 47 half-transparent blue lies over red:
        // half of each gives (0.5, 0, 0.5).
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                wrong += !sameColor(px.at(x, y), y < 40 ? kRed : Color{0.5f, 0, 0.5f, 1}, 3.0f / 255);
        EXPECT_EQ(wrong, 0);
    }
    // SDL frees a renderer's textures along with it, so the texture has to go while the backend is
    // still alive.
    SDL_DestroyTexture(tex);
}
