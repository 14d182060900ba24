// A physics-and-logic frame: 200 bodies on terrain, each with a component that steers it
// and tests for ground with an overlap circle every physics step (as the seed's controller
// does), some in trigger areas. One frame is one fixed step here, the worst common case.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

using namespace engine;

namespace {

class Walker : public Component {
public:
    void onCreate() override { body = getComponent<RigidBody>(); }
    void onPhysicsStep() override {
        Vec2 p = object().position().xy();
        runtime().systemOrAdd<PhysicsWorld>().overlapCircle(p - Vec2{0, 0.3f}, 0.1f, ground, &object(), found);
        grounded = !found.empty();
        Vec2 v = body->velocity();
        v.x = direction * 2.0f;
        body->setVelocity(v);
        if (grounded && ++steps % 50 == 0) body->addForce({0, 300});
        if (p.x > 18) direction = -1;
        if (p.x < -18) direction = 1;
    }
    void onAreaEnter(Collider&) override { ++areas; }
    RigidBody* body = nullptr;
    LayerMask ground;
    std::vector<Collider*> found;
    float direction = 1;
    bool grounded = false;
    int steps = 0, areas = 0;
};

void BM_PhysicsFrame200Bodies(benchmark::State& state) {
    log::setEcho(false);
    RuntimeDef def;
    def.fixedFrameTime = 0.02f;  // exactly one fixed step per frame
    Runtime rt(def);
    int groundLayer = rt.project().layerIndex("Ground");
    SceneObject* terrain = rt.createObject("Terrain");
    terrain->setLayer(groundLayer);
    std::vector<Vec2> line;
    for (int i = -20; i <= 20; ++i) line.push_back({static_cast<float>(i), (i % 3) * 0.1f});
    terrain->addComponent<EdgeCollider>()->setPoints(line);
    for (int i = 0; i < 8; ++i) {
        SceneObject* area = rt.createObject("Area");
        area->setPosition({-16.0f + i * 4.5f, 1, 0});
        auto* box = area->addComponent<BoxCollider>();
        box->setSize({1.5f, 2});
        box->setTrigger(true);
    }
    const int bodies = static_cast<int>(state.range(0));
    for (int i = 0; i < bodies; ++i) {
        SceneObject* o = rt.createObject("Body");
        o->setPosition({-18.0f + (i % 40) * 0.9f, 0.6f + (i / 40) * 0.7f, 0});
        auto* rb = o->addComponent<RigidBody>();
        rb->setFixedRotation(true);
        o->addComponent<CircleCollider>()->setRadius(0.25f);
        auto* w = o->addComponent<Walker>();
        w->ground = LayerMask::of({groundLayer});
        w->direction = i % 2 ? 1.0f : -1.0f;
    }
    rt.run(100);  // settle
    for (auto _ : state) rt.step();
    state.counters["bodies"] = static_cast<double>(rt.systemOrAdd<PhysicsWorld>().bodyCount());
}
BENCHMARK(BM_PhysicsFrame200Bodies)->Arg(200)->Unit(benchmark::kMicrosecond);

// Destroys `count` bodies, each with a circle, in one frame (timed with the frame that
// carries the destruction out, which takes no physics step).
void BM_Destroy4kBodies(benchmark::State& state) {
    log::setEcho(false);
    RuntimeDef def;
    def.fixedFrameTime = 0.02f;
    Runtime rt(def);
    const int count = static_cast<int>(state.range(0));
    std::vector<SceneObject*> objects;
    for (auto _ : state) {
        state.PauseTiming();
        objects.clear();
        for (int i = 0; i < count; ++i) {
            SceneObject* o = rt.createObject("Body");
            o->setPosition({static_cast<float>(i % 100) * 1.1f, static_cast<float>(i / 100) * 1.1f, 0});
            o->addComponent<RigidBody>()->setGravityScale(0);
            o->addComponent<CircleCollider>()->setRadius(0.5f);
            objects.push_back(o);
        }
        rt.clock().setTimeScale(1);
        rt.step();                   // bodies enter the world and take a step
        rt.clock().setTimeScale(0);  // the timed frame takes no physics step
        state.ResumeTiming();
        for (auto* o : objects) rt.destroy(o);
        rt.step();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Destroy4kBodies)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
