#pragma once
// The small world the seed's tests play in (tests/data/world/seed_scene.json): flat ground
// from x -30 to 60 at y 0, a one-way platform at (10, 1.6), three spawn points A (-5),
// B (5), C (20), a kill area at x 29..31 and the seed prefab at (0, 0.5). The kill area
// is a hazard-like test component: it kills without freezing the seed and ends the death
// 1.5 s later, as a hazard does.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "game/world/character_controller_2d.h"
#include "game/world/player_movement.h"
#include "game/world/player_narration.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace seed_test {

class KillArea : public engine::Component {
public:
    void onAreaEnter(engine::Collider& other) override {
        auto* player = other.object().getComponentInParent<PlayerMovement>();
        if (!player || player->isDead) return;
        player->Die(false);
        engine::Ref<PlayerMovement> ref(player);
        const uint64_t death = player->deathCount();
        invokeLater(1.5f, [ref, death] {
            if (PlayerMovement* p = ref.get()) p->FullyDie(death);
        });
    }
};

// Records what the seed asks of the narration panels.
class RecordingNarration : public engine::Component, public PlayerNarration {
public:
    void hideGameOverText() override { calls.push_back("hideGameOverText"); }
    void showActionText(const std::string& key) override { calls.push_back("showActionText " + key); }
    void hideActionText() override { calls.push_back("hideActionText"); }
    void endDeathNarration() override { calls.push_back("endDeathNarration"); }
    std::vector<std::string> calls;
};

struct SeedScene {
    // `drawWidth` > 0: drawn offscreen at that width (16:9) for screenshots.
    explicit SeedScene(bool withNarration = false, int drawWidth = 0) {
        if (drawWidth > 0)
            rt->addSystem<engine::Renderer>(*rt,
                                            std::make_unique<engine::OffscreenBackend>(drawWidth, drawWidth * 9 / 16));
        rt.registry.add<KillArea>("KillArea");
        engine::SceneLoader loader(*rt, rt.registry);
        auto result = loader.loadSceneFile(testing_support::testDataDir() / "world" / "seed_scene.json");
        EXPECT_TRUE(result.ok) << (result.errors.empty() ? "" : result.errors.front());
        rt->findObject("KillArea")->addComponent<KillArea>();
        if (withNarration) narration = rt->createObject("Narration")->addComponent<RecordingNarration>();
        seed = rt->findObject("Seed");
        player = seed->getComponent<PlayerMovement>();
        controller = seed->getComponent<CharacterController2D>();
        body = seed->getComponent<engine::RigidBody>();
    }
    // Plays recorded input (the --replay form) from the next frame on: "<frame> down Right",
    // frames counted from now.
    void replay(const std::string& script) {
        engine::Status replayed = rt.replayFromNow(script);
        ASSERT_TRUE(replayed) << replayed.error();
    }
    engine::SceneObject* spawn(const char* name) { return rt->findPath(std::string("SpawnPoints/").append(name)); }
    float x() const { return seed->position().x; }
    float y() const { return seed->position().y; }
    // Frames until the seed stands on the ground (at most `limit`).
    void settle(int limit = 120) {
        for (int i = 0; i < limit && !(controller->m_Grounded && std::abs(body->velocity().y) < 1e-3f); ++i)
            rt.frames(1);
    }

    testing_support::TestRuntime rt;
    engine::SceneObject* seed = nullptr;
    PlayerMovement* player = nullptr;
    CharacterController2D* controller = nullptr;
    engine::RigidBody* body = nullptr;
    RecordingNarration* narration = nullptr;
};

}  // namespace seed_test
