// The seed's own costs. BM_SeedPhysicsStep is one fixed step of the seed walking to and fro
// on a bumpy 200 m terrain: its player step, its controller's ground test and move, and the
// physics world's step. BM_SeedTestSceneFrame is one whole frame of the small test world
// (tests/data/world/seed_scene.json) with the seed walking, nothing drawn.

#include <cmath>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/game_components.h"
#include "game/world/character_controller_2d.h"
#include "game/world/player_movement.h"

using namespace game;

using namespace engine;

namespace {

const std::filesystem::path kSource = std::filesystem::path(__FILE__).parent_path().parent_path();

struct Setup {
    Setup() {
        log::setEcho(false);
        game::registerAllComponents(registry);
        installSceneBuilder(rt, registry);
    }
    ComponentRegistry registry;
    Runtime rt{[] {
        RuntimeDef d;
        d.assetRoot = kSource / "assets";
        return d;
    }()};
};

void BM_SeedPhysicsStep(benchmark::State& state) {
    Setup s;
    Runtime& rt = s.rt;
    SceneObject* ground = rt.createObject("Ground");
    ground->setLayer(rt.project().layerIndex("Ground"));
    ground->addComponent<RigidBody>()->setBodyType(BodyType::Static);
    std::vector<Vec2> points;
    for (int i = 0; i <= 800; ++i) {
        float x = -100 + i * 0.25f;
        points.push_back({x, 0.3f * std::sin(x * 0.5f)});  // gentle hills
    }
    ground->addComponent<EdgeCollider>()->setPoints(points);
    SceneLoader loader(rt, s.registry);
    auto built = loader.instantiatePrefab("Player/Seed");
    if (!built.ok || built.roots.empty()) {
        state.SkipWithError("the seed prefab did not load");
        return;
    }
    SceneObject* seed = built.roots.front();
    seed->setPosition({0, 1, 0});
    rt.run(30);  // lands
    auto* player = seed->getComponent<PlayerMovement>();
    auto* controller = seed->getComponent<CharacterController2D>();
    PhysicsWorld& world = rt.systemOrAdd<PhysicsWorld>();
    const float dt = rt.clock().fixedDeltaTime();
    int step = 0;
    for (auto _ : state) {
        // Turns every 4 s of walking, so it stays on the terrain.
        player->horizontalMove = (step++ / 200) % 2 ? -1.0f : 1.0f;
        player->onPhysicsStep();
        controller->onPhysicsStep();
        world.physicsStep(dt);
    }
    // It must still walk on the terrain, not fall beside it.
    if (seed->position().x < -100 || seed->position().x > 100 || seed->position().y < -1)
        state.SkipWithError("the seed left the terrain");
    state.counters["grounded"] = controller->m_Grounded ? 1 : 0;
    state.counters["x"] = seed->position().x;
}

void BM_SeedTestSceneFrame(benchmark::State& state) {
    Setup s;
    Runtime& rt = s.rt;
    SceneLoader loader(rt, s.registry);
    if (!loader.loadSceneFile(kSource / "tests" / "data" / "world" / "seed_scene.json").ok) {
        state.SkipWithError("the test scene did not load");
        return;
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
}

}  // namespace

BENCHMARK(BM_SeedPhysicsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeedTestSceneFrame)->Unit(benchmark::kMicrosecond);
