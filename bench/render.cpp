// An offscreen frame at the design resolution: 500 sprites of every shape under one camera
// and 50 labels on a canvas, drawn the way a headless run draws them.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"

using namespace engine;

static void BM_OffscreenFrame500Sprites50Labels(benchmark::State& state) {
    log::setEcho(false);
    Runtime rt;
    auto* renderer = rt.addSystem<Renderer>(rt, std::make_unique<OffscreenBackend>());
    auto* camObj = rt.createObject("Camera");
    camObj->setPosition({0, 0, -10});
    camObj->addComponent<Camera>()->orthographicSize = 5;
    const SpriteShape shapes[] = {SpriteShape::Rect, SpriteShape::RoundedRect, SpriteShape::Ellipse, SpriteShape::Polygon};
    int sprites = static_cast<int>(state.range(0)), labels = static_cast<int>(state.range(1));
    for (int i = 0; i < sprites; ++i) {
        auto* o = rt.createObject("Sprite");
        o->setPosition({-8.5f + static_cast<float>(i % 25) * 0.7f, -4.5f + static_cast<float>(i / 25) * 0.47f, 0});
        o->setLocalRotation(static_cast<float>(i * 7 % 90));
        auto* s = o->addComponent<SpriteRenderer>();
        s->shape = shapes[i % 4];
        s->size = {0.6f, 0.4f};
        s->points = {{-0.3f, -0.2f}, {0.3f, -0.2f}, {0.1f, 0}, {0.3f, 0.2f}, {-0.3f, 0.2f}};
        s->color = {static_cast<float>(i % 7) / 7.0f, 0.5f, 1.0f - static_cast<float>(i % 5) / 5.0f, i % 3 ? 1.0f : 0.6f};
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
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OffscreenFrame500Sprites50Labels)->Args({500, 50})->Args({0, 0})->Args({500, 0})->Args({0, 50})->Unit(benchmark::kMillisecond);
