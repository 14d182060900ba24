// Offscreen pictures of the game world, written to <build>/screenshots for a person to look
// at: the start, each plant just grown, the cave and the end. The checks are what each picture
// must at least show: a day sky above ground and the cave's dark palette below it, and the
// plant of the moment in its colours where it grows.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/virtual_camera.h"
#include "game/world/hazards.h"
#include "game/world/player_movement.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using testing_support::TestRuntime;

namespace {

struct World {
    World() {
        EXPECT_TRUE(rt->loadSceneNow(1));
        renderer =
            rt->addSystem<Renderer>(*rt, std::make_unique<OffscreenBackend>(kDesignPixelsWide, kDesignPixelsHigh));
        renderer->setDrawing(false);  // each picture is drawn when it is taken; the frames between need none
        rt.frames(1);
        seed = rt->findObject("Seed");
    }
    // Puts the seed at `at` (still, no gravity) and lets the view settle on it.
    void stand(Vec2 at, float seconds = 2.0f) {
        seed->setPosition({at.x, at.y, seed->position().z});
        if (auto* body = seed->getComponent<RigidBody>()) {
            body->setVelocity({0, 0});
            body->setGravityScale(0);
        }
        for (auto* cam : rt->findAll<VirtualCamera>()) cam->snap();
        rt.seconds(seconds);
    }
    void grow(const char* path, float seconds = 2.0f) {
        rt->findPath(path)->setActive(true);
        rt.seconds(seconds);
    }
    PixelBuffer shoot(const std::string& name) {
        rt.frames(1);
        return testing_support::saveScreenshot(*renderer, name);
    }
    // Whether some pixel within `radius` pixels of where a world point shows is `wanted`.
    template <class Wanted>
    bool near(const PixelBuffer& px, Vec2 world, Wanted wanted, int radius = 14) {
        Vec2 p = Camera::main()->view(static_cast<float>(px.width), static_cast<float>(px.height)).toScreen(world);
        for (int dy = -radius; dy <= radius; dy += 2)
            for (int dx = -radius; dx <= radius; dx += 2)
                if (wanted(px.at(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy))) return true;
        return false;
    }
    TestRuntime rt;
    Renderer* renderer = nullptr;
    SceneObject* seed = nullptr;
};

float brightness(Color c) { return (c.r + c.g + c.b) / 3; }
bool greenish(Color c) { return c.g > c.r + 0.05f && c.g > c.b + 0.05f; }
bool pink(Color c) { return c.r > 0.9f && c.g < 0.7f && c.b > 0.6f; }
bool golden(Color c) { return c.r > 0.7f && c.g > 0.55f && c.b < 0.45f; }
bool pale(Color c) { return c.r > 0.8f && c.g > 0.65f && c.b > 0.5f && c.b < 0.85f; }

TEST(WorldScreenshots, TheStartUnderADaySky) {
    World w;
    PixelBuffer px = w.shoot("world_start");
    Color sky = px.at(kDesignPixelsWide / 2, 20);
    EXPECT_GT(sky.b, sky.r + 0.2f) << "a blue sky at the top";
    EXPECT_GT(brightness(sky), 0.5f);
}

TEST(WorldScreenshots, TheFirstDeathsNarrationWithThePictureOfItsPlant) {
    World w;
    w.stand({12.6f, 0.7f}, 4.8f);  // the wasp comes; the narration shows 3 s after the death
    ASSERT_TRUE(w.seed->getComponent<PlayerMovement>()->isDead);
    PixelBuffer px = w.shoot("world_grass_narration");
    EXPECT_TRUE(w.rt->findPath("MainCanvas/GameOverPanel")->activeSelf());
    EXPECT_FALSE(w.rt->findPath("Controls/Joystick")->activeSelf()) << "the controls hide behind the narration";
    EXPECT_FALSE(w.rt->findPath("Controls/JumpButton")->activeSelf());
    ASSERT_TRUE(w.rt->findPath("Pictures/Grass")->activeSelf());
    // The picture's card, left of the text: its cream frame and the grass in it.
    const int cx = kDesignPixelsWide / 2 - 545, cy = kDesignPixelsHigh / 2 - 70;
    Color frame = px.at(cx - 100, cy);
    EXPECT_GT(brightness(frame), 0.85f);
    bool grass = false;
    for (int y = cy - 60; y < cy + 60 && !grass; y += 3)
        for (int x = cx - 60; x < cx + 60 && !grass; x += 3) grass = greenish(px.at(x, y));
    EXPECT_TRUE(grass);
}

TEST(WorldScreenshots, EachPlantJustGrown) {
    struct Moment {
        const char* name;
        const char* plant;
        Vec2 stand;  // where the seed (and so the view) is
        Vec2 look;   // a point of the grown plant
        bool (*colour)(Color);
    };
    const Moment moments[] = {
        {"world_grass", "World/Plants/Grass", {11.5f, 0.7f}, {15.4f, 0.9f}, greenish},
        {"world_blossom", "World/Plants/Blossom", {29.5f, 3.0f}, {31.8f, 5.4f}, pink},
        {"world_lotus", "World/Plants/Lotus", {44.0f, 0.5f}, {45.2f, -1.15f}, greenish},
        {"world_wheat", "World/Plants/Wheat", {63.0f, 0.6f}, {63.5f, 0.1f}, golden},
        {"world_root", "World/Plants/Root", {82.0f, 0.6f}, {80.0f, -0.4f}, pale},
        {"world_cliffvine", "World/Plants/CliffVine", {112.0f, 3.0f}, {115.8f, 5.0f}, greenish},
        {"world_flower", "World/Plants/GoldenFlower", {131.0f, 7.6f}, {133.5f, 8.7f}, golden},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        World w;
        for (const char* hazard : {"World/Barren/Beetle", "World/Bird", "World/Plateau/EndPlace", "World/Wasp"})
            w.rt->findPath(hazard)->setActive(false);
        w.stand(m.stand);
        w.grow(m.plant);
        PixelBuffer px = w.shoot(m.name);
        EXPECT_TRUE(w.near(px, m.look, m.colour)) << "the plant shows where it grew";
    }
}

TEST(WorldScreenshots, TheCaveWithItsFern) {
    World w;
    w.stand({97.0f, -9.0f});
    w.shoot("world_cave_shut");  // the boulder in the way to the exit room, the spider before it
    // The spider's death: the fern grows and the boulder is shouldered aside.
    w.rt->findPath("World/Tunnels/Spider")->getComponent<KilledByItToSpawn>()->trigger();
    w.rt.seconds(2.0f);
    PixelBuffer px = w.shoot("world_cave");
    EXPECT_LT(brightness(px.at(20, 20)), 0.3f) << "the cave's dark rock, not the sky";
    EXPECT_TRUE(w.near(px, {104.7f, -9.3f}, greenish)) << "the fern";
}

// Choosing where to come back after a death in the cave: the view leaves the cave's still
// camera for the point being chosen.
TEST(WorldScreenshots, ChoosingASpawnPointFromTheCave) {
    World w;
    w.rt->findPath("World/Tunnels/Spider")->setActive(false);
    w.stand({99.0f, -9.6f});
    auto* player = w.seed->getComponent<PlayerMovement>();
    player->Die(true);
    player->FullyDie();
    player->SelectSpawnPoint();
    w.rt.seconds(2.5f);
    PixelBuffer px = w.shoot("world_cave_selecting");
    SceneObject* chosen = player->activePositions.at(static_cast<size_t>(player->currentSpawnPoint)).get();
    Vec2 p = Camera::main()
                 ->view(static_cast<float>(px.width), static_cast<float>(px.height))
                 .toScreen(chosen->position().xy());
    EXPECT_TRUE(p.x > 0 && p.x < px.width && p.y > 0 && p.y < px.height)
        << "the point being chosen is on screen (at " << p.x << ", " << p.y << ")";
}

TEST(WorldScreenshots, TheLargeTreeAndTheEnd) {
    World w;
    w.stand({131.0f, 7.6f});
    PixelBuffer tree = w.shoot("world_tree");
    EXPECT_TRUE(w.near(tree, {139.0f, 16.4f}, greenish)) << "the large tree's crown, seen from farther out";
    w.stand({133.5f, 7.6f}, 3.2f);  // the seed settles: the end's narration shows at 3 s
    w.shoot("world_end");
    EXPECT_TRUE(w.rt->findPath("MainCanvas/GameOverPanel")->activeSelf());
}

}  // namespace
