// Pictures of the seed as a player sees it: walking, in the air, dead, and while a spawn
// point is being chosen. Written to <build>/screenshots/ for a look; the test checks what
// tells the states apart on screen.

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "tests/game/world/seed_scene.h"

using namespace engine;
using seed_test::SeedScene;

namespace {

struct Shot {
    Color seedColor;  // at the middle of the seed's body
    bool saved = false;
};

Shot take(SeedScene& s, const char* name) {
    auto dir = std::filesystem::path(SEEDLING_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    Renderer* r = s.rt->system<Renderer>();
    auto file = (dir / name).string();
    Shot shot;
    shot.saved = r->saveScreenshot(file) && std::filesystem::file_size(file) > 0;
    PixelBuffer px;
    EXPECT_TRUE(r->capture(px));
    Vec2 at = Camera::main()->worldToScreen(s.seed->position().xy());
    shot.seedColor = px.at(static_cast<int>(at.x), static_cast<int>(at.y));
    return shot;
}

float channelSum(Color c) { return c.r + c.g + c.b; }

TEST(SeedScreenshots, WalkingInTheAirDeadAndSelecting) {
    SeedScene s(false, 640);
    s.settle();
    s.rt->input().pressKey(Key::Right);
    s.rt.frames(40);
    Shot walking = take(s, "seed_walking.png");
    s.rt->input().pressKey(Key::Space);
    s.rt.frames(18);
    s.rt->input().releaseKey(Key::Space);
    Shot air = take(s, "seed_in_air.png");
    s.rt->input().releaseKey(Key::Right);
    s.settle();
    s.player->Die(true);
    s.rt.frames(30);
    Shot dead = take(s, "seed_dead.png");
    s.player->FullyDie();
    s.player->SelectSpawnPoint();
    s.rt.frames(90);
    Shot selecting = take(s, "seed_selecting.png");

    EXPECT_TRUE(walking.saved && air.saved && dead.saved && selecting.saved);
    // The living seed is brown; the dead one lies flat and darkened.
    EXPECT_GT(walking.seedColor.r, walking.seedColor.b + 0.1f);
    EXPECT_GT(air.seedColor.r, air.seedColor.b + 0.1f);
    EXPECT_LT(channelSum(dead.seedColor), channelSum(walking.seedColor) - 0.3f);
    // While choosing, the view is on spawn point B, not on the seed.
    Vec2 spawn = Camera::main()->worldToScreen(s.spawn("SpawnB")->position().xy());
    Vec2 centre = Camera::main()->worldToScreen(Camera::main()->object().position().xy());
    EXPECT_NEAR(spawn.x, centre.x, 20);
}

}  // namespace
