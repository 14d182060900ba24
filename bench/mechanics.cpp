// The world's mechanics on the game thread, in the mechanics test scene
// (tests/data/world/mechanics_scene.json).
//
// BM_DeathWithSave: what one death at a hazard costs the game thread: the kill itself, and the
// frame in which the death completes (the world change, the progress, the save handed to the
// writer, the seed fully dead). Everything between is stepped outside the timing; the writer's
// worker encodes and writes meanwhile. BM_MechanicsIdleFrame is the same scene's frame without
// a death, so the difference is the death's own share.
//
// BM_MechanicsBusyFrame: one whole frame (logic and physics, nothing drawn) of the scene with
// 20 hazards, 4 tunnel mouths and 50 plants swaying in the wind, the seed walking to and fro.

#include <filesystem>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "engine/anim/spring_bone.h"
#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/async_file_writer.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/sprite_renderer.h"
#include "game/game_components.h"
#include "game/save/plant_manager.h"
#include "game/save/save_load_manager.h"
#include "game/save/triggers_manager.h"
#include "game/world/hazards.h"
#include "game/world/player_movement.h"
#include "game/world/tunnels.h"
#include "game/world/wind.h"

using namespace game;

using namespace engine;

namespace {

const std::filesystem::path kSource = std::filesystem::path(__FILE__).parent_path().parent_path();

struct Scene {
    Scene() {
        log::setEcho(false);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        game::registerAllComponents(registry);
        installSceneBuilder(rt, registry);
        SceneLoader loader(rt, registry);
        ok = loader.loadSceneFile(kSource / "tests" / "data" / "world" / "mechanics_scene.json").ok;
        if (!ok) return;
        seed = rt.findObject("Seed");
        player = seed->getComponent<PlayerMovement>();
    }
    ~Scene() {
        rt.fileWriter().flush();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("seedling-bench-" + std::to_string(::getpid()));
    ComponentRegistry registry;
    Runtime rt{[this] {
        RuntimeDef d;
        d.assetRoot = kSource / "assets";
        d.dataDirectory = dir;
        return d;
    }()};
    bool ok = false;
    SceneObject* seed = nullptr;
    PlayerMovement* player = nullptr;
};

void BM_DeathWithSave(benchmark::State& state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("the scene did not load");
        return;
    }
    Runtime& rt = s.rt;
    rt.run(30);
    KilledByItToSpawn* insect = rt.findObject("Insect")->getComponent<KilledByItToSpawn>();
    SceneObject* flower = rt.findPath("Flower");
    Collider* body = s.player->collider.get();
    const float frame = 1.0f / 60.0f;
    int64_t timedFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh first death each time: the hazard unfired, its flower not grown.
        TriggersManager::Instance()->isTriggered.set("Insect", false);
        if (flower) flower->setActive(false);
        if (s.player->isDead) {
            s.player->FullyDie();
            s.player->prepareSpawnSelection();
            s.player->Respawn();
        }
        rt.fileWriter().flush();
        state.ResumeTiming();

        insect->colliderPlayer(*body);

        state.PauseTiming();
        const double deadline = rt.clock().time() + 1.5;
        while (rt.clock().time() + frame < deadline - 1e-4) rt.step();
        state.ResumeTiming();
        while (!s.player->isFullyDead) {
            rt.step();
            ++timedFrames;
        }
    }
    state.counters["timed_frames"] =
        benchmark::Counter(static_cast<double>(timedFrames), benchmark::Counter::kAvgIterations);
    state.counters["progress"] = PlantManager::Instance()->currentProgress();
}

void BM_MechanicsIdleFrame(benchmark::State& state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("the scene did not load");
        return;
    }
    s.rt.run(30);
    for (auto _ : state) s.rt.step();
}

void BM_MechanicsBusyFrame(benchmark::State& state) {
    Scene s;
    if (!s.ok) {
        state.SkipWithError("the scene did not load");
        return;
    }
    Runtime& rt = s.rt;
    auto area = [&](const char* name, float x, float y) {
        SceneObject* o = rt.createObject(name);
        o->setPosition({x, y, 0});
        auto* box = o->addComponent<BoxCollider>();
        box->setSize({1, 1});
        box->setTrigger(true);
        return o;
    };
    // 18 more hazards (20 in all), out of the seed's reach above its path.
    for (int i = 0; i < 18; ++i) {
        auto* h = area(("Hazard" + std::to_string(i)).c_str(), -30.0f + 4.0f * static_cast<float>(i), 4)
                      ->addComponent<KilledByItToSpawn>();
        h->shouldDestroyself = false;
    }
    // 2 more mouths (4 in all) on the seed's path: it walks through their areas.
    for (int i = 0; i < 2; ++i) {
        auto* t = area(("Mouth" + std::to_string(i)).c_str(), -3.0f + 6.0f * static_cast<float>(i), 0.5f)
                      ->addComponent<UndergroundGenerator>();
        t->toUnderground = i == 0;
    }
    // 50 swaying plants along the seed's path, each touched as it passes.
    for (int i = 0; i < 50; ++i) {
        SceneObject* p = area(("Plant" + std::to_string(i)).c_str(), -6.0f + 0.25f * static_cast<float>(i), 0.8f);
        p->addComponent<SpringBone>();
        p->addComponent<SpringBoneManager>();
        p->addComponent<RandomWind>();
        p->addComponent<PlayerMoveBy>();
    }
    rt.run(30);
    int frame = 0;
    for (auto _ : state) {
        if (frame % 240 == 0) rt.input().pressKey(Key::Right);
        if (frame % 240 == 120) {
            rt.input().releaseKey(Key::Right);
            rt.input().pressKey(Key::Left);
        }
        if (frame % 240 == 239) rt.input().releaseKey(Key::Left);
        ++frame;
        rt.step();
    }
    if (s.player->isDead || s.seed->position().x < -9 || s.seed->position().x > 9)
        state.SkipWithError("the seed left its path");
}

}  // namespace

BENCHMARK(BM_DeathWithSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MechanicsIdleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MechanicsBusyFrame)->Unit(benchmark::kMicrosecond);
