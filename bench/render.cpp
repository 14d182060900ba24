// A frame at the design resolution: 500 sprites of every shape under one camera and 50
// labels on a canvas, drawn the way a headless run draws them (our scanline fill into the
// offscreen picture), through the SDL software renderer (as a window without a GPU draws),
// and into a real window on SDL's dummy video driver. Also: a headless title-scene frame
// with drawing off (as a run without --screenshot has it) and on, and the teardown of many
// sprites (renderer registration).

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "engine/audio/audio_system.h"
#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_window.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "game/game_components.h"

using namespace game;

using namespace engine;

namespace {

enum class Path { Direct, SoftwareGeometry, DummyWindow };

void frame500Sprites50Labels(benchmark::State& state, Path path) {
    log::setEcho(false);
    Runtime rt;
    Renderer* renderer = nullptr;
    if (path == Path::DummyWindow) {
        // A real window on SDL's dummy video driver: no GPU, so SDL draws in software.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        WindowDef def;
        def.vsync = false;
        auto* window = rt.addSystem<SdlWindow>(rt, def);
        if (!window->ok()) {
            state.SkipWithError("no dummy window");
            return;
        }
        renderer = rt.addSystem<Renderer>(rt, *window);
    } else {
        auto backend = std::make_unique<OffscreenBackend>();
        backend->setDirectDrawing(path == Path::Direct);
        renderer = rt.addSystem<Renderer>(rt, std::move(backend));
    }
    auto* camObj = rt.createObject("Camera");
    camObj->setPosition({0, 0, -10});
    camObj->addComponent<Camera>()->orthographicSize = 5;
    const SpriteShape shapes[] = {SpriteShape::Rect, SpriteShape::RoundedRect, SpriteShape::Ellipse,
                                  SpriteShape::Polygon};
    int sprites = static_cast<int>(state.range(0)), labels = static_cast<int>(state.range(1));
    for (int i = 0; i < sprites; ++i) {
        auto* o = rt.createObject("Sprite");
        o->setPosition({-8.5f + static_cast<float>(i % 25) * 0.7f, -4.5f + static_cast<float>(i / 25) * 0.47f, 0});
        o->setLocalRotation(static_cast<float>(i * 7 % 90));
        auto* s = o->addComponent<SpriteRenderer>();
        s->shape = shapes[i % 4];
        s->size = {0.6f, 0.4f};
        s->points = {{-0.3f, -0.2f}, {0.3f, -0.2f}, {0.1f, 0}, {0.3f, 0.2f}, {-0.3f, 0.2f}};
        s->color = {static_cast<float>(i % 7) / 7.0f, 0.5f, 1.0f - static_cast<float>(i % 5) / 5.0f,
                    i % 3 ? 1.0f : 0.6f};
        s->sortingOrder = i % 3;
    }
    auto* canvas = rt.createObject("Canvas");
    canvas->addComponent<Canvas>();
    for (int i = 0; i < labels; ++i) {
        auto* o = rt.createObject("Label", canvas);
        auto* r = o->addComponent<RectTransform>();
        r->anchorMin = r->anchorMax = {0, 0};
        r->position = {120.0f + static_cast<float>(i % 5) * 260, 40.0f + static_cast<float>(i / 5) * 70};
        r->size = {250, 60};
        auto* l = o->addComponent<Label>();
        l->text = i % 2 ? "Seed " + std::to_string(i) : "种子 " + std::to_string(i);
        l->fontSize = 28;
        l->color = Color::white();
    }
    renderer->drawFrame();  // the first frame makes the text textures
    for (auto _ : state) {
        renderer->drawFrame();
        // A window's renderer queues its work until present: make it draw now.
        SDL_RenderFlush(renderer->backend().renderer());
        benchmark::ClobberMemory();
    }
}

}  // namespace

static void BM_OffscreenFrame500Sprites50Labels(benchmark::State& state) {
    frame500Sprites50Labels(state, Path::Direct);
}
// The same frame through SDL_RenderGeometry on the software renderer.
static void BM_SoftwareGeometryFrame(benchmark::State& state) {
    frame500Sprites50Labels(state, Path::SoftwareGeometry);
}
static void BM_GpulessWindowFrame(benchmark::State& state) { frame500Sprites50Labels(state, Path::DummyWindow); }
BENCHMARK(BM_SoftwareGeometryFrame)->Args({500, 50})->Args({500, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpulessWindowFrame)->Args({500, 50})->Args({500, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffscreenFrame500Sprites50Labels)
    ->Args({500, 50})
    ->Args({0, 0})
    ->Args({500, 0})
    ->Args({0, 50})
    ->Unit(benchmark::kMillisecond);

// One frame of the title scene in a headless run, as the launcher sets it up; range(0) is
// whether the renderer draws (off: a run that takes no screenshot).
static void BM_HeadlessTitleFrame(benchmark::State& state) {
    log::setEcho(false);
    ComponentRegistry registry;
    game::registerAllComponents(registry);
    RuntimeDef def;
    def.dataDirectory = std::filesystem::temp_directory_path() / "seedling-bench-title";
    Runtime rt(def);
    installSceneBuilder(rt, registry);
    rt.systemOrAdd<AudioSystem>();
    auto* renderer = rt.addSystem<Renderer>(rt, std::make_unique<OffscreenBackend>());
    renderer->setDrawing(state.range(0) != 0);
    if (!rt.loadSceneNow(0)) {
        state.SkipWithError("the title scene did not load");
        return;
    }
    rt.run(120);  // past the start steps and the first fades
    for (auto _ : state) rt.step();
}
BENCHMARK(BM_HeadlessTitleFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a screenshot (F12) costs the game thread: the drawn title frame at 1334 x 750 copied
// and handed on; its encoding and writing happen on another thread (not timed).
static void BM_ScreenshotGameThreadCost(benchmark::State& state) {
    log::setEcho(false);
    ComponentRegistry registry;
    game::registerAllComponents(registry);
    RuntimeDef def;
    def.dataDirectory = std::filesystem::temp_directory_path() / ("seedling-bench-shot-" + std::to_string(getpid()));
    Runtime rt(def);
    installSceneBuilder(rt, registry);
    rt.systemOrAdd<AudioSystem>();
    auto* renderer = rt.addSystem<Renderer>(rt, std::make_unique<OffscreenBackend>());
    if (!rt.loadSceneNow(0)) {
        state.SkipWithError("the title scene did not load");
        return;
    }
    rt.run(60);
    std::filesystem::create_directories(def.dataDirectory);
    const std::string file = (def.dataDirectory / "shot.png").string();
    for (auto _ : state) {
        state.PauseTiming();
        renderer->drawFrame();
        state.ResumeTiming();
        renderer->shootLastFrame(file);
        state.PauseTiming();
        renderer->waitForScreenshots();
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(def.dataDirectory, ec);
}
BENCHMARK(BM_ScreenshotGameThreadCost)->Iterations(30)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Making and destroying N sprites (drawing off): each registers with the renderer when made
// and unregisters when destroyed. Much of it is the runtime's own destruction.
static void BM_CreateAndDestroySprites(benchmark::State& state) {
    log::setEcho(false);
    Runtime rt;
    rt.addSystem<Renderer>(rt, std::make_unique<OffscreenBackend>())->setDrawing(false);
    rt.createObject("Camera")->addComponent<Camera>();
    int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<SceneObject*> made;
        made.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            auto* o = rt.createObject("Sprite");
            o->addComponent<SpriteRenderer>();
            made.push_back(o);
        }
        for (SceneObject* o : made) rt.destroy(o);
        rt.step();  // destruction happens at the end of the frame
    }
}
BENCHMARK(BM_CreateAndDestroySprites)->Arg(16000)->Unit(benchmark::kMillisecond);

// Registration alone: N sprites switched off in the order they were made, then on again.
static void BM_DisableAndEnableSprites(benchmark::State& state) {
    log::setEcho(false);
    Runtime rt;
    rt.addSystem<Renderer>(rt, std::make_unique<OffscreenBackend>());
    std::vector<SpriteRenderer*> sprites;
    for (int i = 0; i < state.range(0); ++i)
        sprites.push_back(rt.createObject("Sprite")->addComponent<SpriteRenderer>());
    for (auto _ : state) {
        for (SpriteRenderer* s : sprites) s->setEnabled(false);
        for (SpriteRenderer* s : sprites) s->setEnabled(true);
    }
}
BENCHMARK(BM_DisableAndEnableSprites)->Arg(16000)->Unit(benchmark::kMillisecond);
