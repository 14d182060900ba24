// The runtime core: manager lookups, frames, scene loads, transform reads, teardown.

#include <fstream>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "game/core/singleton.h"

using namespace game;

namespace {

// Adds no state or work of its own, so the lookup benchmark measures what Singleton itself costs.
class BenchManager : public Singleton<BenchManager> {};

// The work per frame is one float addition, which keeps the frame benchmark's time mostly in the
// runtime's own handling of 10,000 components.
struct Spinner : engine::Component {
    float angle = 0;
    float speed = 1;
    void onFrame() override { angle += speed; }
};

// Switching the log echo off is a side effect on the whole process. Because the call is the
// argument of Runtime's constructor, it takes effect before the runtime is built.
engine::RuntimeDef quietDef() {
    engine::log::setEcho(false);
    engine::RuntimeDef def;
    return def;
}

void BM_InstanceCached(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    // The first lookup is made here, outside the timing, so the loop sees only repeated ones.
    BenchManager::Instance();
    for (auto _ : state) benchmark::DoNotOptimize(BenchManager::Instance());
}
BENCHMARK(BM_InstanceCached);

void BM_EmptySceneFrame(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    for (auto _ : state) rt.step();
}
BENCHMARK(BM_EmptySceneFrame);

void BM_Frame10kObjects(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    for (int i = 0; i < 10000; ++i) rt.createObject(std::to_string(i))->addComponent<Spinner>();
    rt.step();  // start steps
    for (auto _ : state) rt.step();
    // Counts objects, not frames: 50 iterations report 500,000 items, and the rate reads as
    // objects per second.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Frame10kObjects)->Unit(benchmark::kMicrosecond);

void BM_Load10kObjectSceneFromFile(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    engine::ComponentRegistry registry;
    // Both strings must match the JSON written below, where "type" names the component and "speed"
    // its field; the file's 2 replaces the default 1.
    registry.add<Spinner>("Spinner").field("speed", &Spinner::speed);
    auto file = std::filesystem::temp_directory_path() / "seedling-bench-10k.json";
    {
        // The stream lives in its own block so that it is flushed and closed before the first load
        // reads the file.
        std::ofstream out(file);
        out << "{\"objects\": [";
        for (int i = 0; i < 10000; ++i)
            out << (i ? "," : "") << "{\"name\": \"o" << i << "\", \"position\": [" << i << ", 0],"
                << " \"components\": [{\"type\": \"Spinner\", \"speed\": 2}]}";
        out << "]}";
    }
    for (auto _ : state) {
        // Built inside the timed part, so each iteration pays for a new loader as well as for
        // reading the file.
        engine::SceneLoader loader(rt, registry);
        auto r = loader.loadSceneFile(file);
        if (!r.ok) state.SkipWithError("load failed");
        state.PauseTiming();
        // Clears the scene untimed. The step after the destroy calls carries them out, so each
        // load starts without the previous load's 10,000 objects.
        for (auto* o : r.roots) rt.destroy(o);
        rt.step();
        state.ResumeTiming();
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_Load10kObjectSceneFromFile)->Unit(benchmark::kMillisecond);

// A chain of `depth` objects, each moved, turned and scaled a little against its parent.
engine::SceneObject* makeChain(engine::Runtime& rt, int depth) {
    // Null makes the first link a root; each later link takes the one before it as parent. The
    // result is the deepest link, or null for a depth of 0.
    engine::SceneObject* o = nullptr;
    for (int i = 0; i < depth; ++i) {
        o = rt.createObject("Link", o);
        o->setLocalPosition({0.5f, 0.25f, 0.1f});
        o->setLocalRotation(7.5f);
        // Unequal x and y scales beneath turned parents mean the combined transform is not just
        // one turn and one scale.
        o->setLocalScale({1.01f, 0.99f, 1});
    }
    return o;
}

void BM_WorldPositionRead(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    engine::SceneObject* leaf = makeChain(rt, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::ClobberMemory();  // read the cache afresh each time
        benchmark::DoNotOptimize(leaf->position());
    }
}
BENCHMARK(BM_WorldPositionRead)->Arg(1)->Arg(8)->Arg(16);

// What physics does to a body below a parent each step: set the world pose, read it back.
void BM_WorldPositionWriteAndRead(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    engine::SceneObject* leaf = makeChain(rt, static_cast<int>(state.range(0)));
    float x = 0;
    for (auto _ : state) {
        // Within a quarter turn: counting up by 0.001 a float stops at 32768, and sine and
        // cosine of more than 120 radians take a slow path no body's angle does.
        x = x < 90 ? x + 0.001f : 0;
        leaf->setPosition({x, 1, 0});
        leaf->setRotation(x);
        benchmark::DoNotOptimize(leaf->position());
        benchmark::DoNotOptimize(leaf->rotation());
    }
}
BENCHMARK(BM_WorldPositionWriteAndRead)->Arg(16);

// Destroys `count` objects made by `make` in one frame; only the destroy calls and the
// frame that carries them out are timed.
template <class Make>
void destroyAll(benchmark::State& state, engine::Runtime& rt, int count, Make&& make) {
    std::vector<engine::SceneObject*> objects;
    objects.reserve(static_cast<size_t>(count));
    for (auto _ : state) {
        state.PauseTiming();
        // The last round's pointers refer to destroyed objects by now. Clearing drops them but
        // keeps the reserved capacity.
        objects.clear();
        for (int i = 0; i < count; ++i) objects.push_back(make(i));
        rt.step();  // start steps
        state.ResumeTiming();
        for (auto* o : objects) rt.destroy(o);
        rt.step();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_DestroyRootObjects(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    destroyAll(state, rt, static_cast<int>(state.range(0)), [&](int) { return rt.createObject("Root"); });
}
// The larger count is 12.5 times the smaller, so if teardown cost grows in proportion, items per
// second stay about level between the two.
BENCHMARK(BM_DestroyRootObjects)->Arg(80000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Sprites with no renderer system: the runtime's own share of the teardown.
void BM_Destroy16kSprites(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    destroyAll(state, rt, 16000, [&](int) {
        auto* o = rt.createObject("Sprite");
        o->addComponent<engine::SpriteRenderer>();
        return o;
    });
}
BENCHMARK(BM_Destroy16kSprites)->Unit(benchmark::kMillisecond);

// The same with an offscreen renderer that lists every sprite.
void BM_Destroy16kSpritesWithRenderer(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    // The sprite setup matches BM_Destroy16kSprites, so the gap between the two results is what
    // having a renderer adds.
    rt.addSystem<engine::Renderer>(rt, std::make_unique<engine::OffscreenBackend>(320, 180));
    destroyAll(state, rt, 16000, [&](int) {
        auto* o = rt.createObject("Sprite");
        o->addComponent<engine::SpriteRenderer>();
        return o;
    });
}
BENCHMARK(BM_Destroy16kSpritesWithRenderer)->Unit(benchmark::kMillisecond);

// The same with a camera that has looked once, so that every sprite is in the renderer's grid
// of cells (spread over 200 x 20 m beside the view, as a world's far scenery is) and leaves it.
void BM_Destroy16kListedSprites(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    rt.addSystem<engine::Renderer>(rt, std::make_unique<engine::OffscreenBackend>(320, 180));
    rt.createObject("Camera")->addComponent<engine::Camera>();
    destroyAll(state, rt, 16000, [&](int i) {
        auto* o = rt.createObject("Sprite");
        o->setPosition({30.0f + static_cast<float>(i % 400) * 0.5f, static_cast<float>(i / 400) * 0.5f, 0});
        o->addComponent<engine::SpriteRenderer>();
        return o;
    });
}
BENCHMARK(BM_Destroy16kListedSprites)->Unit(benchmark::kMillisecond);

// Children of one parent, each with a frame step and a routine waiting on it.
struct Waiter : engine::Component {
    void onStart() override { startRoutine(wait()); }
    void onFrame() override { ++frames; }
    // A child is destroyed in the second step of its life, long before 100 seconds pass, so
    // teardown meets a routine that is still suspended.
    engine::Routine wait() { co_await engine::waitSeconds(100); }
    int frames = 0;
};

void BM_Destroy16kChildrenWithRoutines(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    // Made once and never handed to destroyAll's list, so the parent outlives every round and
    // loses its 16,000 children one by one while it stays alive itself.
    engine::SceneObject* parent = rt.createObject("Parent");
    destroyAll(state, rt, 16000, [&](int) {
        auto* o = rt.createObject("Child", parent);
        o->addComponent<Waiter>();
        return o;
    });
}
BENCHMARK(BM_Destroy16kChildrenWithRoutines)->Unit(benchmark::kMillisecond);

}  // namespace
