// The full-sized world, built in code: 200 m wide, 3,000 swaying plants (a tapered chain on
// spring bones with two leaf sprites each) under three levels of parent objects, 30 tunnel
// mouths (a sprite and a trigger each), 200 drifting particles, 21 labels on a canvas, the
// seed (a dynamic body with a collider, an animator and a sprite) walking to and fro, music
// and four effects playing through the audio system, the camera in the middle.
//
// BM_WorldFrame is one whole frame with offscreen drawing; BM_WorldLogicAndPhysics the same
// frame with drawing off (frame steps, physics, audio, cameras; no pixels).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/anim/animator.h"
#include "engine/anim/spring_bone.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/tapered_chain_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"

using namespace engine;

namespace {

constexpr float kWorldHalfWidth = 100;  // metres
constexpr int kPlants = 3000;
// Multiplied out, this is 100 patches, each 2 m wide and holding 30 plants.
constexpr int kRegions = 10, kPatchesPerRegion = 10;  // plants in World/Region/Patch/Plant
constexpr int kTunnels = 30;
constexpr int kParticles = 200;
constexpr int kLabels = 21;

// Drifts up and sideways, wrapping within a box around where it started.
class Drift : public Component {
public:
    // The centre of the wrapping box in the parent's space, since onFrame() compares it with the
    // local position; the particles' parent is left unmoved by buildWorld().
    Vec2 home, velocity;
    void onFrame() override {
        Vec3 p = object().localPosition();
        float dt = runtime().clock().deltaTime();
        p.x += velocity.x * dt;
        p.y += velocity.y * dt;
        // Each wrap moves the particle by the full size of the box, 8 m high and 12 m wide, so it
        // comes back at the opposite edge with its overshoot kept. There is no test for the lower
        // edge because buildWorld() gives only upward speeds.
        if (p.y > home.y + 4) p.y -= 8;
        if (p.x > home.x + 6) p.x -= 12;
        if (p.x < home.x - 6) p.x += 12;
        object().setLocalPosition(p);
    }
};

// Walks the seed to and fro and tells its animator how fast it goes.
class SeedWalk : public Component {
public:
    // Both pointers are used later without a null test, so the object needs a RigidBody and an
    // Animator; buildWorld() adds them before this component.
    void onCreate() override {
        body = getComponent<RigidBody>();
        animator = getComponent<Animator>();
    }
    // The direction flips only beyond 6 m on either side and is kept in between, so one crossing
    // of 12 m at 3 m/s takes about 4 s. Only the x part of the velocity is replaced: the y part
    // stays with the physics, which lets the seed fall to the ground and rest there.
    void onPhysicsStep() override {
        Vec2 p = object().position().xy();
        if (p.x > 6) direction = -1;
        if (p.x < -6) direction = 1;
        Vec2 v = body->velocity();
        v.x = direction * 3.0f;
        body->setVelocity(v);
    }
    // The absolute value makes walking left count as walking too: -3 m/s gives a speed of 3, above
    // the 0.1 at which the animator leaves idle.
    void onFrame() override { animator->setFloat("speed", std::abs(body->velocity().x)); }
    RigidBody* body = nullptr;
    Animator* animator = nullptr;
    float direction = 1;
};

// Keeps music and a few effects sounding: restarts an effect once it has ended.
class SoundBed : public Component {
public:
    void onStart() override {
        AudioSystem& audio = runtime().systemOrAdd<AudioSystem>();
        music = audio.createInstance("event:/Music/Music");
        music.start();
        for (size_t i = 0; i < effects.size(); ++i) {
            effects[i] = audio.createInstance(kEffects[i]);
            effects[i].start();
        }
    }
    // An effect that is no longer playing gets a fresh instance of the same event, so the audio
    // load stays about even over the run. The music is started once, in onStart(), and is not
    // watched here.
    void onFrame() override {
        for (size_t i = 0; i < effects.size(); ++i)
            if (effects[i].playbackState() != PlaybackState::Playing) {
                effects[i] = runtime().systemOrAdd<AudioSystem>().createInstance(kEffects[i]);
                effects[i].start();
            }
    }
    // The index ties each name to its slot in effects, so the two arrays must keep the same
    // length.
    static constexpr const char* kEffects[4] = {"event:/SFX/Player/Footstep", "event:/SFX/Plant/Grow",
                                                "event:/SFX/Hazard/Bug", "event:/SFX/Tunnel/Tunnel Go Down"};
    EventInstance music;
    std::array<EventInstance, 4> effects;
};

float hash01(int i) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    h ^= h >> 15;
    return static_cast<float>(h % 10000) / 10000.0f;
}

// The renderer pointer is borrowed from the runtime and is good only as long as rt lives.
struct World {
    Runtime rt;
    Renderer* renderer = nullptr;
};

void buildWorld(World& w, bool drawing) {
    Runtime& rt = w.rt;
    rt.systemOrAdd<AudioSystem>();  // the null device, as a headless run has it
    // The renderer and its backend are there in both benchmarks; only the drawing switch differs,
    // so the gap between the two timings is the cost of drawing.
    auto* renderer = rt.addSystem<Renderer>(rt, std::make_unique<OffscreenBackend>());
    renderer->setDrawing(drawing);
    w.renderer = renderer;

    auto* cam = rt.createObject("Main Camera");
    cam->setPosition({0, 2, -10});
    cam->addComponent<Camera>()->orthographicSize = 5;

    int groundLayer = rt.project().layerIndex("Ground");
    auto* ground = rt.createObject("Ground");
    ground->setLayer(groundLayer);
    // The box is 1 m high and centred at -0.5, which puts its top at y = 0, the height at which
    // the plants stand.
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->setSize({2 * kWorldHalfWidth, 1});
    auto* groundLook = ground->addComponent<SpriteRenderer>();
    groundLook->size = {2 * kWorldHalfWidth, 1};
    groundLook->color = {0.35f, 0.25f, 0.15f, 1};
    groundLook->sortingOrder = -1;

    auto* world = rt.createObject("World");
    std::vector<SceneObject*> patches;
    for (int r = 0; r < kRegions; ++r) {
        float regionWidth = 2 * kWorldHalfWidth / kRegions;
        auto* region = rt.createObject("Region " + std::to_string(r), world);
        // Regions are placed by their centres: with a width of 20 m the first is at -90 and the
        // last at 90. Patches follow the same pattern inside a region, so the very first patch is
        // centred at -99.
        region->setPosition({-kWorldHalfWidth + (static_cast<float>(r) + 0.5f) * regionWidth, 0, 0});
        for (int p = 0; p < kPatchesPerRegion; ++p) {
            auto* patch = rt.createObject("Patch " + std::to_string(p), region);
            float patchWidth = regionWidth / kPatchesPerRegion;
            patch->setPosition(
                {region->position().x - regionWidth / 2 + (static_cast<float>(p) + 0.5f) * patchWidth, 0, 0});
            patches.push_back(patch);
        }
    }
    // There must be at least as many plants as patches, or this becomes 0 and the division in the
    // loop fails.
    const int perPatch = kPlants / static_cast<int>(patches.size());
    for (int i = 0; i < kPlants; ++i) {
        // Plants fill the patches in order, 30 at a time: plant 65 goes to patch 2. The remainder
        // keeps the index in range when the plants do not divide evenly; with 3,050 of them, plant
        // 3,049 would give 101 and wrap to patch 1.
        SceneObject* patch = patches[static_cast<size_t>(i / perPatch) % patches.size()];
        auto* plant = rt.createObject("Plant", patch);
        // Spreads the plant over the 2 m of its patch, from 1 m left of the centre to just under 1
        // m right of it; a change of patch width needs new numbers here.
        plant->setPosition({patch->position().x - 1 + 2 * hash01(i), 0, 0});
        auto* bone = plant->addComponent<SpringBone>();
        bone->jointCount = 3;
        bone->segmentLength = 0.25f + 0.2f * hash01(i + 7);
        // A sideways force between -0.005 and 0.005, so plants lean by different amounts and to
        // both sides.
        bone->springForce = {0.01f * (hash01(i + 3) - 0.5f), 0, 0};
        auto* chain = plant->addComponent<TaperedChainRenderer>();
        chain->baseWidth = 0.12f;
        chain->tipWidth = 0.04f;
        chain->tipRadius = 0.1f;
        for (int leaf = 0; leaf < 2; ++leaf) {
            auto* l = rt.createObject("Leaf", plant);
            l->setPosition({plant->position().x + (leaf ? 0.15f : -0.15f), 0.3f + 0.2f * static_cast<float>(leaf), 0});
            l->setLocalRotation(leaf ? 30.0f : -30.0f);
            auto* s = l->addComponent<SpriteRenderer>();
            s->shape = SpriteShape::Ellipse;
            s->size = {0.3f, 0.12f};
            s->color = {0.3f, 0.7f, 0.3f, 1};
        }
    }

    for (int i = 0; i < kTunnels; ++i) {
        auto* mouth = rt.createObject("Tunnel Mouth", world);
        // Mouths stand about 6.67 m apart. Two of them, near -3.3 and 3.3, lie on the seed's path,
        // so its collider keeps entering and leaving triggers during the run.
        mouth->setPosition(
            {-kWorldHalfWidth + (static_cast<float>(i) + 0.5f) * (2 * kWorldHalfWidth / kTunnels), 0.3f, 0});
        auto* s = mouth->addComponent<SpriteRenderer>();
        s->shape = SpriteShape::RoundedRect;
        s->size = {1.2f, 0.6f};
        s->color = {0.1f, 0.08f, 0.05f, 1};
        auto* trigger = mouth->addComponent<BoxCollider>();
        trigger->setSize({1.2f, 0.6f});
        trigger->setTrigger(true);
    }

    auto* particles = rt.createObject("Particles");
    for (int i = 0; i < kParticles; ++i) {
        auto* o = rt.createObject("Particle", particles);
        Vec2 home{-8 + 16 * hash01(i + 11), 2 * hash01(i + 13)};
        // The start is up to 6 m above home while the box ends at 4 m, so a particle starting 5 m
        // up wraps to about 3 m below home on its first frame.
        o->setPosition({home.x, home.y + 6 * hash01(i + 17), 0});
        auto* d = o->addComponent<Drift>();
        d->home = home;
        d->velocity = {0.3f * (hash01(i + 19) - 0.5f), 0.2f + 0.3f * hash01(i + 23)};
        auto* s = o->addComponent<SpriteRenderer>();
        s->shape = SpriteShape::Ellipse;
        s->size = {0.08f, 0.08f};
        s->color = {1, 1, 0.8f, 0.7f};
        s->sortingOrder = 2;
    }

    auto* seed = rt.createObject("Seed");
    seed->setPosition({0, 0.6f, 0});
    auto* body = seed->addComponent<RigidBody>();
    // Without this the circle collider would roll along the ground and turn the sprite with it.
    body->setFixedRotation(true);
    seed->addComponent<CircleCollider>()->setRadius(0.25f);
    auto* animator = seed->addComponent<Animator>();
    animator->addParameter("speed", ParameterKind::Float);
    AnimatorState idle{"idle", {}}, walk{"walk", {}};
    walk.look.pulseAmount = 0.05f;
    walk.look.pulseRate = 3;
    // The state added first becomes the animator's default, so idle has to come before walk.
    animator->addState(idle);
    animator->addState(walk);
    animator->addTransition({"idle", "walk", {{"speed", AnimatorCondition::Test::Greater, 0.1f}}, -1, 0.1f});
    animator->addTransition({"walk", "idle", {{"speed", AnimatorCondition::Test::Less, 0.1f}}, -1, 0.1f});
    auto* seedLook = seed->addComponent<SpriteRenderer>();
    seedLook->shape = SpriteShape::Ellipse;
    seedLook->size = {0.5f, 0.5f};
    seedLook->color = {0.9f, 0.7f, 0.3f, 1};
    seedLook->sortingOrder = 3;
    seed->addComponent<SeedWalk>();
    seed->addComponent<SoundBed>();

    auto* canvas = rt.createObject("Canvas");
    canvas->addComponent<Canvas>();
    for (int i = 0; i < kLabels; ++i) {
        auto* o = rt.createObject("Label", canvas);
        auto* r = o->addComponent<RectTransform>();
        r->anchorMin = r->anchorMax = {0, 0};
        // Seven columns 180 apart and three rows 60 apart: label 20 falls in column 6 and row 2,
        // at (1200, 560).
        r->position = {120.0f + static_cast<float>(i % 7) * 180, 680.0f - static_cast<float>(i / 7) * 60};
        r->size = {170, 50};
        auto* l = o->addComponent<Label>();
        // Alternates Latin and Chinese text, so the labels need glyphs from both scripts.
        l->text = i % 2 ? "Progress " + std::to_string(i) : "进度 " + std::to_string(i);
        l->fontSize = 24;
        l->color = Color::white();
    }
}

void runWorld(benchmark::State& state, bool drawing) {
    log::setEcho(false);
    World w;
    buildWorld(w, drawing);
    w.rt.run(120);  // start steps, text textures, the seed on the ground, bones settled to rest
    for (auto _ : state) w.rt.step();
    // With drawing off no frame is drawn, so these two counters are reported only by
    // BM_WorldFrame.
    if (drawing) {
        state.counters["drawn"] = w.renderer->lastFrameStats().drawn;
        state.counters["culled"] = w.renderer->lastFrameStats().culled;
    }
    // Counts the bones still moving after the last frame, which shows how much of the spring work
    // was active when reading a timing.
    int swaying = 0;
    for (SpringBone* b : w.rt.findAll<SpringBone>()) swaying += !b->resting();
    state.counters["swaying"] = swaying;
}

void BM_WorldFrame(benchmark::State& state) { runWorld(state, true); }
void BM_WorldLogicAndPhysics(benchmark::State& state) { runWorld(state, false); }
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldLogicAndPhysics)->Unit(benchmark::kMillisecond);

}  // namespace
