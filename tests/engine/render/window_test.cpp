// The window backend on SDL's dummy video driver: a real SDL window and renderer without a
// display, so the window path (events, drawing, letterbox, resizing) runs in every test run.

#include <SDL.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_window.h"
#include "tests/engine/render/render_fixture.h"

using namespace engine;
using testing_support::sameColor;

namespace {

// Runs an SDL window and the renderer on top of it through queued SDL events and drawn frames,
// then checks what comes out. The fixture creates the window first and hands it to the renderer;
// tests push events, and these take effect only when a frame is run, so the checks follow a call
// to frames(1). Around that stand table tests of plain functions: spotting a GPU from device
// files, telling CPU renderers by name, scaling stick readings and placing a saved window.
struct PauseProbe : Component {
    std::vector<bool> seen;
    void onAppPause(bool paused) override { seen.push_back(paused); }
};

struct WindowFixture : ::testing::Test {
    void SetUp() override {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        // The null test comes first because building a std::string from a null pointer is
        // undefined. A skip inside SetUp also keeps the test body from running, so no test meets
        // the null window and renderer pointers.
        if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "needs SDL_VIDEODRIVER=dummy";
        WindowDef def;
        def.width = kDesignPixelsWide;
        def.height = 1000;  // taller than the design aspect: bars above and below
        def.vsync = false;
        window = rt->addSystem<SdlWindow>(*rt, def);
        // A fatal failure here leaves SetUp and the body does not run, so the renderer is not
        // built on a window that failed to open.
        ASSERT_TRUE(window->ok());
        renderer = rt->addSystem<Renderer>(*rt, *window);
    }
    // SDL_PushEvent returns 1 when the event is queued, 0 when it is filtered out and a negative
    // number on error, so only 1 passes. The ASSERT returns from push alone; the calling test
    // carries on.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // The event starts zeroed, so it is neither a repeat nor has a modifier held; tests that need
    // either set the field on the returned copy.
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
    // Red stands apart from the black expected in the bars, so one pixel tells the camera's area
    // from the letterbox.
    o->addComponent<Camera>()->clearColor = {1, 0, 0, 1};
    EXPECT_EQ(window->outputSize(), (Resolution2D{kDesignPixelsWide, 1000}));
    // The frame has to be drawn before capture, which is what hands the pixels to the checks
    // below.
    renderer->drawFrame();
    PixelBuffer p;
    ASSERT_TRUE(renderer->capture(p));
    ASSERT_EQ(p.width, kDesignPixelsWide);
    // The buffer is 1000 rows high: row 40 and row 960 lie 40 rows from the top and bottom edges,
    // inside the bars, and row 500 is at mid height.
    EXPECT_TRUE(sameColor(p.at(667, 40), {0, 0, 0, 1}));
    EXPECT_TRUE(sameColor(p.at(667, 960), {0, 0, 0, 1}));
    EXPECT_TRUE(sameColor(p.at(667, 500), {1, 0, 0, 1}));

    window->setResolution(800, 450, false);
    EXPECT_EQ(window->outputSize(), (Resolution2D{800, 450}));
    EXPECT_FALSE(window->supportedResolutions().empty());
}

// The dummy driver has no OpenGL: the window is painted by our painter in its own surface
// (on a machine without a GPU device that is known before OpenGL is asked).
TEST_F(WindowFixture, WithoutOpenGlThePainterDrawsStraightIntoTheWindow) {
    EXPECT_TRUE(window->paintsDirectly());
    EXPECT_NE(window->directSurface(), nullptr);
    // The logged reason depends on the machine, so the expected text is worked out with the same
    // probe on the real /dev; the test then holds with or without a GPU.
    const std::string why = gpuDeviceIn("/dev") ? "no OpenGL" : "no GPU device";
    EXPECT_TRUE(rt.logs.contains("drawing with our painter into the window surface (" + why + ")"));
}

TEST(RendererChoice, AGpuIsThereWhenItsKernelDriverShowsADevice) {
    const std::pair<std::vector<const char*>, bool> cases[] = {
        {{}, false},
        {{"null", "dri/"}, false},          // the folder without a device in it
        {{"dri/by-path/pci-0000"}, false},  // links, not devices
        {{"dri/card0"}, true},              // a display driver
        {{"dri/renderD128"}, true},         // a render node
        {{"nvidiactl", "nvidia0"}, true},   // NVIDIA's own driver
    };
    for (const auto& [files, gpu] : cases) {
        // A fresh folder for each case keeps the files of one from being found by the next.
        testing_support::TempDir dev;
        for (std::string f : files) {
            std::filesystem::path p = dev.path() / f;
            // A name ending in a slash is created as a folder itself; for others only the parent
            // is made, so "dri/card0" creates dri and the file follows on the next line.
            std::filesystem::create_directories(f.back() == '/' ? p : p.parent_path());
            // These are ordinary one-byte files, so the probe has to decide by name and place, not
            // by the kind of file.
            if (f.back() != '/') std::ofstream(p).put('x');
        }
        // The first case has no files, and files[0] on an empty vector would be undefined, hence
        // the separate label.
        EXPECT_EQ(gpuDeviceIn(dev.path()), gpu) << (files.empty() ? "nothing" : files[0]);
    }
}

TEST(RendererChoice, OpenGlImplementationsOnTheCpuAreKnownByName) {
    // Both llvmpipe and the Radeon driver mention LLVM, yet only the first runs on the CPU, so a
    // match on "LLVM" alone would fail this table.
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
    };
    for (auto [name, software] : cases) EXPECT_EQ(softwareGlRenderer(name), software) << name;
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
    // This asks whether the key is held, not just newly pressed: the flagged repeat had no real
    // press before it and must leave no trace.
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
    // Comparing the whole list also catches a second pause call or a stray resume, which a check
    // of the last value would miss.
    EXPECT_EQ(probe->seen, std::vector<bool>{true});

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    rt.frames(1);
    EXPECT_TRUE(rt->quitRequested());
}

TEST_F(WindowFixture, GamepadSticksDriveTheAxesAndButtonsArrivePadButtons) {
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
    // SDL's vertical stick axis grows downwards, so a negative reading has to come out as +1 on
    // the Vertical axis.
    axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);  // pushed up
    button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A);
    rt.frames(1);
    EXPECT_EQ(rt->input().axisRaw("Horizontal"), 1);
    EXPECT_EQ(rt->input().axisRaw("Vertical"), 1);
    EXPECT_TRUE(rt->input().padDown(PadButton::A));
    EXPECT_FALSE(rt->input().keyDown(Key::Space)) << "a pad button is not a key";
    EXPECT_EQ(rt->input().lastDevice(), InputDevice::Gamepad);
    EXPECT_TRUE(rt->input().navDown(NavDirection::Right)) << "the stick crossing half way steps a menu";

    // The stick comes to rest in the same frame as the D-pad press, so the -1 expected below can
    // come only from the D-pad.
    axis(SDL_CONTROLLER_AXIS_LEFTX, -3000);  // inside the dead zone: at rest
    button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A);
    button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    rt.frames(1);
    EXPECT_FALSE(rt->input().pad(PadButton::A));
    EXPECT_TRUE(rt->input().padUp(PadButton::A));
    EXPECT_EQ(rt->input().axisRaw("Horizontal"), -1) << "the D-pad walks like the arrow keys";
    EXPECT_TRUE(rt->input().navDown(NavDirection::Left));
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
    // The modifier travels inside the event itself, so no separate Alt key press is queued.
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
    // Dividing -32768 by 32767 would land slightly below -1, so the negative end has to be bounded
    // to give exactly -1.
    EXPECT_EQ(gamepadAxisValue(-32768), -1);
    // A plain division gives about 0.500015, outside the few-ulp tolerance of this check, so the
    // result must be rounded to a step; 16500 falls on the same step.
    EXPECT_FLOAT_EQ(gamepadAxisValue(16384), 0.5f);
    EXPECT_EQ(gamepadAxisValue(16384), gamepadAxisValue(16500)) << "jitter gives the same value";
    EXPECT_EQ(padButtonFromSdl(SDL_CONTROLLER_BUTTON_START), PadButton::Start);
    EXPECT_EQ(padButtonFromSdl(SDL_CONTROLLER_BUTTON_DPAD_LEFT), PadButton::DPadLeft);
    EXPECT_EQ(padButtonFromSdl(SDL_CONTROLLER_BUTTON_INVALID), PadButton::Count);
}

}  // namespace

namespace {

// A saved window comes back where it was while that place is on a display; a place off every
// display now (a monitor unplugged) comes back centred, on its display when it still exists.
TEST(WindowPlacementFit, KeptOnADisplayElseCentred) {
    // The second display sits to the right of the first and covers x from 1920 up to 3200.
    const std::vector<DisplayBounds> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        WindowPlacement saved;
        std::vector<DisplayBounds> displays;
        WindowPlacement expected;
    };
    // Centring is the display's origin plus half the space left over. With the second display
    // gone, a 1000x600 window lands at (1920-1000)/2 = 460 and (1080-600)/2 = 240 with index 0.
    // Off every display but with display 1 present, 800x450 lands at 1920+(1280-800)/2 = 2160 and
    // (1024-450)/2 = 287. An oversized window shrinks to its display, and a 0x0 size becomes
    // 1334x750 while its position stays.
    const Case cases[] = {
        {"on the first display", {100, 80, 1334, 750, 0, false}, two, {100, 80, 1334, 750, 0, false}},
        {"on the second display", {2000, 100, 1000, 600, 1, true}, two, {2000, 100, 1000, 600, 1, true}},
        {"its display is gone",
         {2000, 100, 1000, 600, 1, false},
         {{0, 0, 1920, 1080}},
         {460, 240, 1000, 600, 0, false}},
        {"far off every display", {-9000, 40000, 800, 450, 1, false}, two, {2160, 287, 800, 450, 1, false}},
        {"larger than its display", {0, 0, 2560, 1440, 0, false}, two, {0, 0, 1920, 1080, 0, false}},
        {"a size too small to use", {10, 10, 0, 0, 0, false}, two, {10, 10, 1334, 750, 0, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(fitPlacement(c.saved, c.displays), c.expected) << c.what;
}

}  // namespace
