#pragma once
// The small world of the mechanics' tests (tests/data/world/mechanics_scene.json): ground from
// x -40 to 80 at y 0; spawn points A (-5), B (5) and the closed SpawnLotus (24); a hint area at
// x -10; an insect at -15 that stays and grows the Flower (+5); the water at 20 that grows the
// Lotus (+10), opens SpawnLotus, removes the Rock and goes; a one-way platform at (10, 1.6);
// a tunnel mouth down at 35 (to (35, -4)) and one up at 42, -4 (to (44, 0.6)); a camera zone at
// -25 that swaps the rig "CameraRig" for "ZoneCam". The seed prefab starts at (0, 0.5).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/core/routine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/save/plant_manager.h"
#include "game/save/save_load_manager.h"
#include "game/save/triggers_manager.h"
#include "game/world/character_controller_2d.h"
#include "game/world/player_movement.h"
#include "game/world/world_narration.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace mechanics_test {

inline std::string joined(const std::vector<std::string>& keys) {
    std::string out;
    for (auto& k : keys) out += (out.empty() ? "" : ",") + k;
    return out;
}

// Records what the mechanics ask of the narration panels, with the game time of each call;
// shows the delayed game-over panel from a routine of its own, as the panel manager does.
class RecordingNarration : public engine::Component, public WorldNarration {
public:
    struct Call {
        double time;
        std::string what;
    };
    void scheduleGameOverText(std::vector<std::string> keys, engine::SceneObject*, float delay) override {
        record("schedule " + joined(keys));
        startRoutine(showLater(joined(keys), delay));
    }
    void showGameOverText(const std::string& key) override { record("showGameOverText " + key); }
    void hideGameOverText() override { record("hideGameOverText"); }
    void showActionText(const std::string& key) override { record("showActionText " + key); }
    void hideActionText() override { record("hideActionText"); }
    void endDeathNarration() override { record("endDeathNarration"); }

    size_t count(const std::string& what) const {
        size_t n = 0;
        for (auto& c : calls) n += c.what == what;
        return n;
    }
    // The game-over panels shown, in order.
    std::vector<Call> shown() const {
        std::vector<Call> out;
        for (auto& c : calls)
            if (c.what.rfind("shown ", 0) == 0) out.push_back(c);
        return out;
    }
    std::vector<Call> calls;

private:
    void record(std::string what) { calls.push_back({runtime().clock().time(), std::move(what)}); }
    engine::Routine showLater(std::string text, float delay) {
        co_await engine::waitSeconds(delay);
        record("shown " + text);
    }
};

struct MechanicsScene {
    // `before` runs after the scene is built and before its first frame (copy a save in, say).
    explicit MechanicsScene(const std::function<void(MechanicsScene&)>& before = {}) {
        engine::SceneLoader loader(*rt, rt.registry);
        auto result = loader.loadSceneFile(testing_support::testDataDir() / "world" / "mechanics_scene.json");
        EXPECT_TRUE(result.ok) << (result.errors.empty() ? "" : result.errors.front());
        narration = rt->createObject("Narration")->addComponent<RecordingNarration>();
        seed = rt->findObject("Seed");
        player = seed->getComponent<PlayerMovement>();
        controller = seed->getComponent<CharacterController2D>();
        body = seed->getComponent<engine::RigidBody>();
        saves = rt->findObject("Managers")->getComponent<SaveLoadManager>();
        plants = rt->findObject("Managers")->getComponent<PlantManager>();
        triggers = rt->findObject("Managers")->getComponent<TriggersManager>();
        if (before) before(*this);
        rt.frames(1);
    }
    // Recorded input (the --replay form) from the next frame on, frames counted from now.
    void replay(const std::string& script) {
        engine::Status replayed = rt.replayFromNow(script);
        ASSERT_TRUE(replayed) << replayed.error();
    }
    // Frames until `done` holds; false when `limit` frames were not enough.
    bool until(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            rt.frames(1);
        }
        return done();
    }
    void place(float x, float y) {
        seed->setPosition({x, y, 0});
        body->setVelocity({0, 0});
        until([&] { return controller->m_Grounded && std::abs(body->velocity().y) < 1e-3f; }, 120);
    }
    // Walks with `key` held until `done`, then lets go.
    bool walk(const char* key, const std::function<bool()>& done, int limit = 600) {
        replay(std::string("0 down ") + key + "\n");
        const bool ok = until(done, limit);
        replay(std::string("0 up ") + key + "\n");
        rt.frames(1);
        return ok;
    }
    // From a full death: R opens the spawn choice, Space comes back at the nearest open one.
    void respawn() {
        replay("0 down R\n1 up R\n2 down Space\n3 up Space\n");
        rt.frames(5);
    }
    engine::SceneObject* find(const char* path) { return rt->findPath(path); }
    bool active(const char* path) {
        engine::SceneObject* o = find(path);
        return o && o->activeSelf() && !o->isDestroying();
    }
    int storedProgress() {
        saves->flushSaves();
        engine::Result<SerializedGame> r = readSaveFile(rt.dataDir.path() / kSaveFileName);
        return r.ok() ? r->progress : -1;
    }
    float x() const { return seed->position().x; }
    float y() const { return seed->position().y; }
    double now() { return rt->clock().time(); }

    testing_support::TestRuntime rt;
    engine::SceneObject* seed = nullptr;
    PlayerMovement* player = nullptr;
    CharacterController2D* controller = nullptr;
    engine::RigidBody* body = nullptr;
    RecordingNarration* narration = nullptr;
    SaveLoadManager* saves = nullptr;
    PlantManager* plants = nullptr;
    TriggersManager* triggers = nullptr;
};

}  // namespace mechanics_test
