// The window backend on SDL's dummy video driver: a real SDL window and renderer without a
// display, so the window path (events, drawing, letterbox, resizing) runs in every test run.

#include <SDL.h>

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/input.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_window.h"
#include "tests/engine/render/render_fixture.h"

using namespace engine;
using testing_support::sameColor;

namespace {

struct PauseProbe : Component {
    std::vector<bool> seen;
    void onAppPause(bool paused) override { seen.push_back(paused); }
};

struct WindowFixture : ::testing::Test {
    void SetUp() override {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "needs SDL_VIDEODRIVER=dummy";
        WindowDef def;
        def.width = kDesignPixelsWide;
        def.height = 1000;  // taller than the design aspect: bars above and below
        def.vsync = false;
        window = rt->addSystem<SdlWindow>(*rt, def);
        ASSERT_TRUE(window->ok());
        renderer = rt->addSystem<Renderer>(*rt, *window);
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event key(Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        return e;
    }

    testing_support::TestRuntime rt;
    SdlWindow* window = nullptr;
    Renderer* renderer = nullptr;
};

TEST_F(WindowFixture, DrawsTheCameraLetterboxedIntoTheWindow) {
    auto* o = rt->createObject("Camera");
    o->setPosition({0, 0, -10});
    o->addComponent<Camera>()->clearColor = {1, 0, 0, 1};
    EXPECT_EQ(window->outputSize(), (Resolution2D{kDesignPixelsWide, 1000}));
    renderer->drawFrame();
    PixelBuffer p;
    ASSERT_TRUE(renderer->capture(p));
    ASSERT_EQ(p.width, kDesignPixelsWide);
    EXPECT_TRUE(sameColor(p.at(667, 40), {0, 0, 0, 1}));
    EXPECT_TRUE(sameColor(p.at(667, 960), {0, 0, 0, 1}));
    EXPECT_TRUE(sameColor(p.at(667, 500), {1, 0, 0, 1}));

    window->setResolution(800, 450, false);
    EXPECT_EQ(window->outputSize(), (Resolution2D{800, 450}));
    EXPECT_FALSE(window->supportedResolutions().empty());
}

TEST_F(WindowFixture, SdlEventsFeedTheInputAndTheRuntime) {
    auto* probe = rt->createObject("Probe")->addComponent<PauseProbe>();
    push(key(SDL_KEYDOWN, SDLK_SPACE));
    SDL_Event repeat = key(SDL_KEYDOWN, SDLK_a);
    repeat.key.repeat = 1;  // auto-repeat is not a new press
    push(repeat);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 100;
    click.button.y = 50;
    push(click);
    rt.frames(1);
    EXPECT_TRUE(rt->input().keyDown(Key::Space));
    EXPECT_FALSE(rt->input().key(Key::A));
    EXPECT_TRUE(rt->input().pointerDown());
    EXPECT_FLOAT_EQ(rt->input().pointerPosition().x, 100);

    push(key(SDL_KEYUP, SDLK_SPACE));
    SDL_Event minimise{};
    minimise.type = SDL_WINDOWEVENT;
    minimise.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(minimise);
    rt.frames(1);
    EXPECT_FALSE(rt->input().key(Key::Space));
    EXPECT_EQ(probe->seen, std::vector<bool>{true});

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    rt.frames(1);
    EXPECT_TRUE(rt->quitRequested());
}

TEST_F(WindowFixture, GamepadSticksDriveTheAxesAndButtonsStandForKeys) {
    auto axis = [&](Uint8 which, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = which;
        e.caxis.value = value;
        push(e);
    };
    auto button = [&](Uint32 type, Uint8 which) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.button = which;
        push(e);
    };
    axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);  // pushed up
    button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A);
    rt.frames(1);
    EXPECT_EQ(rt->input().axisRaw("Horizontal"), 1);
    EXPECT_EQ(rt->input().axisRaw("Vertical"), 1);
    EXPECT_TRUE(rt->input().keyDown(Key::Space));

    axis(SDL_CONTROLLER_AXIS_LEFTX, -3000);  // inside the dead zone: at rest
    button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A);
    button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    rt.frames(1);
    EXPECT_FALSE(rt->input().key(Key::Space));
    EXPECT_EQ(rt->input().axisRaw("Horizontal"), -1) << "the D-pad walks like the arrow keys";
    button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    rt.frames(1);
    EXPECT_EQ(rt->input().axisRaw("Horizontal"), 0);
}

TEST_F(WindowFixture, F11AndAltEnterSwitchFullScreen) {
    ASSERT_FALSE(window->fullscreen());
    push(key(SDL_KEYDOWN, SDLK_F11));
    rt.frames(1);
    EXPECT_TRUE(window->fullscreen());
    SDL_Event altEnter = key(SDL_KEYDOWN, SDLK_RETURN);
    altEnter.key.keysym.mod = KMOD_LALT;
    push(altEnter);
    rt.frames(1);
    EXPECT_FALSE(window->fullscreen());
    EXPECT_FALSE(rt->input().keyDown(Key::Return)) << "the switch is not also a key press";
}

TEST(GamepadMapping, StickReadingsAndButtons) {
    EXPECT_EQ(gamepadAxisValue(0), 0);
    EXPECT_EQ(gamepadAxisValue(6000), 0);
    EXPECT_EQ(gamepadAxisValue(32767), 1);
    EXPECT_EQ(gamepadAxisValue(-32768), -1);
    EXPECT_FLOAT_EQ(gamepadAxisValue(16384), 0.5f);
    EXPECT_EQ(gamepadAxisValue(16384), gamepadAxisValue(16500)) << "jitter gives the same value";
    EXPECT_EQ(keyFromGamepadButton(SDL_CONTROLLER_BUTTON_START), Key::Escape);
    EXPECT_EQ(keyFromGamepadButton(SDL_CONTROLLER_BUTTON_X), Key::Unknown);
}

}  // namespace
