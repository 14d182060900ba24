// The game world (assets/scenes/game.json) as the program loads it: it loads without a fault,
// its hazards and plants are wired into one journey whose progress comes to 100, every sound
// it names exists, and a seed that walks from the start dies at the first hazard and grows
// its plant there. Each hazard kills a seed put before it, and grows what it names.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/core/game_clock.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/drawable.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
#include "engine/render/virtual_camera.h"
#include "engine/ui/page_curl_book.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layer.h"
#include "engine/ui/widget.h"
#include "game/audio/audio_manager.h"
#include "game/audio/music_manager.h"
#include "game/localization/translator.h"
#include "game/save/plant_manager.h"
#include "game/save/save_codec.h"
#include "game/save/save_load_manager.h"
#include "game/ui/dialogues.h"
#include "game/ui/plant_book.h"
#include "game/world/character_controller_2d.h"
#include "game/world/hazards.h"
#include "game/world/player_movement.h"
#include "game/world/tunnels.h"
#include "tests/support/random_player.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using testing_support::TestRuntime;

namespace {

const std::set<std::string> kPlants = {"Grass", "Blossom", "Flower", "Root", "Fern", "CliffVine", "Lotus", "Wheat"};

struct GameScene {
    // `before` runs before the scene loads (to put a saved game in place, say).
    explicit GameScene(const std::function<void(GameScene&)>& before = {}) {
        if (before) before(*this);
        loaded = rt->loadSceneNow(1);
        rt.frames(1);
        seed = rt->findObject("Seed");
        player = seed ? seed->getComponent<PlayerMovement>() : nullptr;
        body = seed ? seed->getComponent<RigidBody>() : nullptr;
    }
    std::vector<KilledByItToSpawn*> hazards() { return rt->findAll<KilledByItToSpawn>(true); }
    bool active(const std::string& path) {
        SceneObject* o = rt->findPath(path);
        return o && o->activeInHierarchy() && !o->isDestroying();
    }
    // Holds `key` until `done`, then lets go; false when `limit` frames were not enough.
    bool hold(const char* key, const std::function<bool()>& done, int limit) {
        press(std::string("down ") + key);
        bool ok = false;
        for (int i = 0; i < limit && !(ok = done()); ++i) rt.frames(1);
        press(std::string("up ") + key);
        rt.frames(1);
        return ok;
    }
    bool until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            rt.frames(1);
        }
        return done();
    }
    void press(const std::string& event) {
        const engine::Status replayed = rt.replayFromNow("0 " + event + "\n");
        ASSERT_TRUE(replayed) << replayed.error();
    }
    void place(Vec2 p) {
        seed->setPosition({p.x, p.y, seed->position().z});
        body->setVelocity({0, 0});
    }

    TestRuntime rt;
    bool loaded = false;
    SceneObject* seed = nullptr;
    PlayerMovement* player = nullptr;
    RigidBody* body = nullptr;
};

TEST(GameScene, LoadsWithoutAFaultAndWiresEveryHazardIntoOneJourneyOfAHundred) {
    GameScene s;
    ASSERT_TRUE(s.loaded);
    for (auto& line : s.rt.logs.lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    ASSERT_NE(s.player, nullptr);

    SceneObject* spawns = s.rt->findObject("SpawnPoints");
    ASSERT_NE(spawns, nullptr);
    std::set<const SceneObject*> spawnPoints;
    for (auto& c : spawns->children()) spawnPoints.insert(c.get());
    int open = 0;
    for (auto* p : spawnPoints) open += p->activeSelf();
    EXPECT_EQ(open, 1) << "the journey starts from one open spawn point";

    int sum = 0;
    std::map<std::string, int> plants;
    std::set<const SceneObject*> opened;
    bool ends = false;
    for (KilledByItToSpawn* h : s.hazards()) {
        SCOPED_TRACE(h->object().name());
        sum += h->progressAmount;
        if (!h->plantName.empty()) {
            EXPECT_TRUE(kPlants.count(h->plantName)) << h->plantName;
            ++plants[h->plantName];
            EXPECT_GT(h->progressAmount, 0);
        } else {
            // The only death that grows nothing: too deep to sprout.
            EXPECT_EQ(h->progressAmount, 0);
            EXPECT_TRUE(h->spawnObject.empty());
            EXPECT_NE(std::find(h->showDeathString.begin(), h->showDeathString.end(), "dieUnderground"),
                      h->showDeathString.end());
        }
        for (auto& o : h->spawnObject) {
            ASSERT_TRUE(o) << "a spawn object that does not exist";
            EXPECT_FALSE(o->activeSelf()) << o->name() << " is there before its death";
            if (spawnPoints.count(o.get())) {
                EXPECT_TRUE(opened.insert(o.get()).second) << o->name() << " is opened twice";
            }
        }
        for (auto& o : h->destroyObject) EXPECT_TRUE(o) << "a destroy object that does not exist";
        if (!h->plantName.empty()) {
            int spawnsOpened = 0;
            for (auto& o : h->spawnObject) spawnsOpened += spawnPoints.count(o.get()) ? 1 : 0;
            EXPECT_EQ(spawnsOpened, 1) << "each plant opens one spawn point";
        }
        if (h->shouldGameEnd) {
            ends = true;
            EXPECT_TRUE(h->gameoverHint) << "the end shows its hint";
            EXPECT_EQ(h->showDeathString, (std::vector<std::string>{"winGame", "progressFull", "keepPlaying"}));
        }
    }
    EXPECT_EQ(sum, 100);
    EXPECT_TRUE(ends);
    for (auto& name : kPlants) EXPECT_EQ(plants[name], 1) << name << " grows from exactly one death";
    EXPECT_EQ(opened.size(), spawnPoints.size() - 1) << "every closed spawn point is opened by a death";

    // Every sound the scene names is in the audio project.
    auto* audio = s.rt->system<AudioSystem>();
    ASSERT_NE(audio, nullptr);
    AudioManager* sounds = AudioManager::CachedInstance();
    ASSERT_NE(sounds, nullptr);
    const EventReference* events[] = {&sounds->plantGrowEvent,
                                      &sounds->dieEvent,
                                      &sounds->menuButtonEvent,
                                      &sounds->turnalDown,
                                      &sounds->turnalUp,
                                      &sounds->turnalSpawn,
                                      &sounds->bug,
                                      &sounds->hoe,
                                      &sounds->fallOnLotusHigh,
                                      &sounds->fallOnLotusLow,
                                      &sounds->seedDrown,
                                      &sounds->seedRespawn,
                                      &sounds->seedJump,
                                      &sounds->endMessage,
                                      &sounds->openBook,
                                      &sounds->closeBook,
                                      &sounds->turnPage};
    for (const EventReference* e : events) EXPECT_NE(audio->findEvent(*e), nullptr) << e->path;
}

TEST(GameScene, AWalkFromTheStartEndsAtTheFirstHazardWhichGrowsItsPlantAndSaves) {
    GameScene s;
    ASSERT_TRUE(s.loaded && s.player);
    ASSERT_TRUE(s.until([&] { return s.seed->getComponent<CharacterController2D>()->m_Grounded; }, 120));
    const float startX = s.seed->position().x;
    ASSERT_TRUE(s.hold(
        "Right", [&] { return s.player->isDead; }, 60 * 12))
        << "walked to x " << s.seed->position().x;
    EXPECT_GT(s.seed->position().x, startX + 10);
    EXPECT_FALSE(s.active("World/Plants/Grass"));
    ASSERT_TRUE(s.until([&] { return s.player->isFullyDead; }, 120));
    EXPECT_TRUE(s.active("World/Plants/Grass"));
    EXPECT_TRUE(s.active("World/SpawnPoints/SpawnMeadow"));
    EXPECT_TRUE(PlantManager::Instance()->isPlantUnlocked("Grass"));
    EXPECT_EQ(PlantManager::Instance()->currentProgress(), 10);
    SaveLoadManager::Instance()->flushSaves();
    engine::Result<SerializedGame> saved = readSaveFile(s.rt.dataDir.path() / kSaveFileName);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved->progress, 10);
    // The grass grows: it starts as a speck and stands at full size a little later.
    // The tussock it stands on is there at its full size at once.
    SceneObject* grass = s.rt->findPath("World/Plants/Grass/Tuft");
    ASSERT_NE(grass, nullptr);
    s.rt.frames(1);
    EXPECT_LT(grass->localScale().x, 0.5f);
    EXPECT_NEAR(s.rt->findPath("World/Plants/Grass/Step")->localScale().x, 1.0f, 1e-6f);
    s.rt.seconds(1.6f);
    EXPECT_NEAR(grass->localScale().x, 1.0f, 1e-4f);
}

// Each hazard, with a seed put in its way (underground ones in the tunnels' mode), in the order
// of the way: it kills, its death opens what it names, and of the spawn points open by then the
// one it opened is the nearest (where a tap on the narration goes on from).
TEST(GameScene, EveryHazardKillsASeedInItsWayAndOpensWhatItNames) {
    struct Case {
        const char* hazard;
        Vec2 at;
        bool underground;
    };
    const Case cases[] = {
        {"World/Wasp", {12.0f, 0.6f}, false},
        {"World/Chestnut", {29.8f, 2.9f}, false},
        {"World/Pond/Drown", {44.0f, 0.5f}, false},
        {"World/Field/Hoe", {64.0f, 0.6f}, false},
        {"World/Barren/Beetle", {79.5f, 0.6f}, false},
        {"World/Tunnels/Spider", {99.0f, -9.6f}, true},
        {"World/Tunnels/DeepSpring", {77.0f, -16.5f}, true},
        {"World/Bird", {111.5f, 0.6f}, false},
        {"World/Plateau/EndPlace", {133.5f, 7.6f}, false},
    };
    std::vector<std::string> openedBefore;  // the spawn points of the hazards earlier on the way
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hazard);
        GameScene s;
        ASSERT_TRUE(s.loaded && s.player);
        for (auto& name : openedBefore) s.rt->findPath("World/SpawnPoints/" + name)->setActive(true);
        SceneObject* o = s.rt->findPath(c.hazard);
        ASSERT_NE(o, nullptr);
        KilledByItToSpawn* h = o->getComponent<KilledByItToSpawn>();
        ASSERT_NE(h, nullptr);
        // The hazard may go with its death: what it names is read now.
        std::vector<SceneObject*> grows;
        for (auto& g : h->spawnObject) grows.push_back(g.get());
        const std::string plant = h->plantName;
        const int progress = h->progressAmount;
        s.place(c.at);
        if (c.underground) {
            s.body->setGravityScale(0);
            s.player->isUnderground = true;
            s.player->setTunnelColliders(true);
        }
        ASSERT_TRUE(s.until([&] { return s.player->isDead; }, 60 * 8))
            << "the seed is at " << s.seed->position().x << ", " << s.seed->position().y;
        ASSERT_TRUE(s.until([&] { return s.player->isFullyDead; }, 120));
        for (SceneObject* g : grows) EXPECT_TRUE(g->activeSelf()) << g->name();
        if (!plant.empty()) {
            EXPECT_TRUE(PlantManager::Instance()->isPlantUnlocked(plant));
        }
        EXPECT_EQ(PlantManager::Instance()->currentProgress(), progress);
        // A tap on the narration goes on from the spawn point this death opened: the nearest one.
        SceneObject* opened = nullptr;
        for (SceneObject* g : grows)
            if (g->parent() && g->parent()->name() == "SpawnPoints") opened = g;
        if (opened) {
            openedBefore.push_back(opened->name());
            s.player->SelectSpawnPoint();
            ASSERT_LT(static_cast<size_t>(s.player->currentSpawnPoint), s.player->activePositions.size());
            EXPECT_EQ(s.player->activePositions[static_cast<size_t>(s.player->currentSpawnPoint)].get(), opened)
                << "the seed died at " << s.seed->position().x << ", " << s.seed->position().y;
        }
    }
}

}  // namespace

namespace {

// A saved game brings back what its deaths grew: the plants, the spawn points, the steps, the
// hazards gone; the hoe among them, whose killing is switched on and off by its swing.
TEST(GameScene, ALoadedGameShowsWhatItsDeathsGrew) {
    std::filesystem::path save;
    testing_support::TempDir keep;
    {
        GameScene s;
        ASSERT_TRUE(s.loaded && s.player);
        for (Vec2 at : {Vec2{64.0f, 0.6f}, Vec2{44.0f, 0.5f}}) {
            s.place(at);
            ASSERT_TRUE(s.until([&] { return s.player->isFullyDead; }, 60 * 8)) << at.x;
            s.player->SelectSpawnPoint();
            s.player->Respawn();
            s.rt.frames(2);
        }
        SaveLoadManager::Instance()->flushSaves();
        save = keep.path() / kSaveFileName;
        std::filesystem::copy_file(s.rt.dataDir.path() / kSaveFileName, save);
    }
    GameScene s([&](GameScene& g) { std::filesystem::copy_file(save, g.rt.dataDir.path() / kSaveFileName); });
    ASSERT_TRUE(s.loaded);
    for (const char* grown : {"World/Plants/Wheat", "World/Field/Haystack", "World/SpawnPoints/SpawnField",
                              "World/Plants/Lotus", "World/SpawnPoints/SpawnPond"})
        EXPECT_TRUE(s.active(grown)) << grown;
    EXPECT_FALSE(s.active("World/Field/Hoe")) << "the hoe went with its death";
    EXPECT_TRUE(s.active("World/Pond/Drown")) << "the pond stays";
    EXPECT_FALSE(s.active("World/Plants/Grass"));
    EXPECT_EQ(PlantManager::Instance()->currentProgress(), 30);
}

// Coming from the title, the title's music manager plays on into the world and the world's own
// (there for a game started straight into it) removes itself; each plant raises the intensity.
TEST(GameScene, TheTitlesMusicPlaysOnIntoTheWorldAndRisesWithItsPlants) {
    TestRuntime rt;
    ASSERT_TRUE(rt->loadSceneNow(0));
    rt.frames(2);
    MusicManager* title = MusicManager::CachedInstance();
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(rt->loadSceneNow(1));
    rt.frames(2);
    std::vector<MusicManager*> managers = rt->findAll<MusicManager>();
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(managers[0], title) << "the world's own manager went as a duplicate";
    rt->findPath("World/Plants/Grass")->setActive(true);
    rt.frames(2);
    EXPECT_NEAR(title->currentAmbienceIntensity, 0.15f, 1e-5f);
    rt->findPath("World/Plants/Wheat")->setActive(true);
    rt.frames(2);
    EXPECT_NEAR(title->currentAmbienceIntensity, 0.5f, 1e-5f);
}

// A player's walk to the right: Right held, Space pressed once the seed has stood on the
// ground for a moment past each x of `jumps`; true once it passes `to`.
bool walkRight(GameScene& s, float to, const std::vector<float>& jumps, int limit = 60 * 12) {
    s.press("down Right");
    size_t next = 0;
    int grounded = 0;
    int holding = 0;  // frames left of a held jump: a full jump, as a player holds it
    bool passed = false;
    for (int i = 0; i < limit && !s.player->isDead; ++i) {
        const float x = s.seed->position().x;
        if ((passed = x >= to)) break;
        grounded = s.seed->getComponent<CharacterController2D>()->m_Grounded ? grounded + 1 : 0;
        if (holding > 0 && --holding == 0) s.press("up Space");
        if (next < jumps.size() && x >= jumps[next] && grounded >= 4 && holding == 0) {
            s.press("down Space");
            holding = 40;
            ++next;
            grounded = 0;  // one jump per landing
        }
        s.rt.frames(1);
    }
    if (holding > 0) s.press("up Space");
    s.press("up Right");
    s.rt.frames(1);
    return passed;
}

void tap(GameScene& s, const char* key) {
    s.press(std::string("down ") + key);
    s.rt.frames(1);
    s.press(std::string("up ") + key);
    s.rt.frames(2);
}

// The way on is barred until a hazard's death changes the world: the grass mound below the
// hill's bank, the blossom's bough below the hill's rock, the lotus leaves over the pond, the
// haystack over the fence, the tunnel under the rock, the boulder the fern shoulders out of the
// cave's way to the exit room, the vine's spawn point over the cliff. Shut, each is tried with
// the jumps that open it, and more.
TEST(GameScene, EachGateOpensOnlyWithWhatADeathGrows) {
    struct Gate {
        const char* name;
        const char* opener;  // the hazard whose death opens it; nothing: the gate stays shut
        Vec2 from;
        float to;
        std::vector<float> jumps;
        bool underground = false;
    };
    const Gate gates[] = {
        {"bank", nullptr, {9.5f, 0.7f}, 18, {14.0f, 15.0f, 16.0f}},
        {"bank", "World/Wasp", {9.5f, 0.7f}, 18, {14.6f}},
        // Onto the bough from the hill, from the bough onto the rock.
        {"hill rock", nullptr, {26.5f, 3.0f}, 37, {29.5f, 32.0f, 33.3f}},
        {"hill rock", nullptr, {31.6f, 4.5f}, 37, {32.0f, 33.3f}},
        // The quickest way a player has: a running jump off the chestnut tree's own branch.
        {"hill rock", nullptr, {26.4f, 5.2f}, 37, {27.8f, 33.3f}},
        {"hill rock", "World/Chestnut", {26.5f, 3.0f}, 37, {29.5f, 32.2f}},
        {"hill rock", "World/Chestnut", {31.6f, 4.5f}, 37, {32.0f}},
        {"pond", nullptr, {37.2f, 0.7f}, 55, {39.8f, 45.6f, 50.6f}},
        {"pond", "World/Pond/Drown", {37.2f, 0.7f}, 55, {39.8f, 45.6f, 50.6f}},
        {"fence", nullptr, {66.0f, 0.7f}, 74, {66.8f, 70.0f, 72.0f}},
        {"fence", "World/Field/Hoe", {66.0f, 0.7f}, 74, {66.8f, 70.0f}},
        {"rock", nullptr, {79.0f, 0.7f}, 90.5f, {84.5f, 85.2f}},
        {"cave", nullptr, {99.0f, -8.2f}, 108, {}, true},
        {"cave", "World/Tunnels/Spider", {99.0f, -8.2f}, 108, {}, true},
        {"cliff", nullptr, {108.0f, 0.7f}, 117, {114.5f, 115.2f}},
    };
    for (const Gate& g : gates) {
        SCOPED_TRACE(std::string(g.name) + (g.opener ? " after " + std::string(g.opener) : " shut") + " from x " +
                     std::to_string(g.from.x));
        GameScene s;
        ASSERT_TRUE(s.loaded && s.player);
        // The world as that death leaves it, and no hazard in the seed's way.
        if (g.opener) s.rt->findPath(g.opener)->getComponent<KilledByItToSpawn>()->trigger();
        for (const char* hazard : {"World/Wasp", "World/Chestnut", "World/Field/Hoe", "World/Barren/Beetle",
                                   "World/Tunnels/Spider", "World/Bird"})
            if (SceneObject* h = s.rt->findPath(hazard)) h->setActive(false);
        s.place(g.from);
        if (g.underground) {
            s.body->setGravityScale(0);
            s.player->isUnderground = true;
            s.player->setTunnelColliders(true);
        }
        s.rt.frames(30);
        EXPECT_EQ(walkRight(s, g.to, g.jumps), g.opener != nullptr)
            << "the seed got to " << s.seed->position().x << ", " << s.seed->position().y;
    }
}

// Under the rock: the root's mouth leads down, the tunnels lead to the cave and out at the
// cliff's foot, and a mouth there leads back down.
TEST(GameScene, TheTunnelsLeadUnderTheRockToTheCliffsFoot) {
    GameScene s;
    ASSERT_TRUE(s.loaded && s.player);
    // The beetle's and the spider's deaths have opened the way down and the way to the exit room.
    for (const char* hazard : {"World/Barren/Beetle", "World/Tunnels/Spider"})
        s.rt->findPath(hazard)->getComponent<KilledByItToSpawn>()->trigger();
    s.rt->findPath("World/Bird")->setActive(false);
    s.place({79.0f, 0.7f});
    s.rt.frames(30);
    walkRight(s, 82.2f, {});
    tap(s, "Down");
    ASSERT_TRUE(s.player->isUnderground);
    EXPECT_LT(s.seed->position().y, -7.0f);
    EXPECT_TRUE(walkRight(s, 111.8f, {}, 60 * 12)) << "stopped at " << s.seed->position().x;
    tap(s, "Up");
    EXPECT_FALSE(s.player->isUnderground);
    EXPECT_NEAR(s.seed->position().x, 100.0f, 0.5f);
    EXPECT_GT(s.seed->position().y, 0.0f);
    s.rt.frames(30);
    walkRight(s, 102.0f, {});
    tap(s, "Down");
    EXPECT_TRUE(s.player->isUnderground) << "the mouth at the cliff's foot leads back down";
}

// From the vine's spawn point on the cliff top the seed walks to the large tree, where its
// journey ends.
TEST(GameScene, FromTheCliffTopTheSeedWalksToItsPlaceByTheLargeTree) {
    GameScene s;
    ASSERT_TRUE(s.loaded && s.player);
    s.place({117.4f, 7.6f});
    s.rt.frames(30);
    walkRight(s, 140.0f, {});
    EXPECT_TRUE(s.player->isDead);
    EXPECT_NEAR(s.seed->position().x, 132.4f, 0.6f);
}

}  // namespace

// The tunnels' walls hold the seed in from every side: from each part of the underground,
// held in any of eight directions for three seconds, and passing down and up each mouth with
// the key held on, the seed never leaves the outline.
TEST(GameScene, TheTunnelWallsHoldTheSeedInWhateverItIsSteeredAt) {
    GameScene s;
    ASSERT_TRUE(s.loaded && s.player);
    for (const char* hazard : {"World/Barren/Beetle", "World/Tunnels/Spider"})
        s.rt->findPath(hazard)->getComponent<KilledByItToSpawn>()->trigger();
    s.rt->findPath("World/Tunnels/DeepSpring")->setActive(false);
    s.rt->findPath("World/Bird")->setActive(false);
    s.rt.frames(2);
    auto* walls = s.rt->findPath("World/Tunnels/Walls")->getComponent<EdgeCollider>();
    ASSERT_NE(walls, nullptr);
    const std::vector<Vec2> outline = walls->points();
    auto checkInside = [&](const std::string& what, int frames) {
        for (int i = 0; i < frames; ++i) {
            s.rt.frames(1);
            const Vec2 at = s.seed->position().xy();
            if (s.player->isUnderground && !testing_support::insideOutline(outline, at)) {
                ADD_FAILURE() << what << ": the seed left the tunnels at (" << at.x << ", " << at.y << ") after "
                              << i + 1 << " frames";
                return;
            }
        }
    };
    const Vec2 starts[] = {{80, -8}, {91, -8}, {77, -12}, {77, -16.5}, {99, -9.4}, {108, -8.2}, {111.8, -8.1}};
    const std::vector<std::vector<const char*>> holds = {
        {"Left"}, {"Right"}, {"Up"}, {"Down"}, {"Left", "Up"}, {"Left", "Down"}, {"Right", "Up"}, {"Right", "Down"}};
    for (Vec2 start : starts)
        for (const auto& keys : holds) {
            s.place(start);
            s.player->isUnderground = true;
            s.player->setTunnelColliders(true);
            s.body->setGravityScale(0);
            s.rt.frames(1);
            std::string what = "from (" + std::to_string(start.x) + ", " + std::to_string(start.y) + ") holding";
            for (const char* k : keys) {
                what += std::string(" ") + k;
                s.press(std::string("down ") + k);
                s.rt.frames(1);
            }
            checkInside(what, 180);
            for (const char* k : keys) {
                s.press(std::string("up ") + k);
                s.rt.frames(1);
            }
        }
    // Down each mouth with the key held on, then up the exit with Up held on.
    for (auto [mouth, at] : {std::pair{"MouthDown", Vec2{82.2f, 0.7f}}, std::pair{"MouthBack", Vec2{102.0f, 0.7f}}}) {
        s.player->Respawn();
        s.place(at);
        s.rt.frames(20);
        s.press("down Down");
        checkInside(std::string("down ") + mouth + " holding Down", 180);
        EXPECT_TRUE(s.player->isUnderground) << mouth;
        s.press("up Down");
        s.rt.frames(1);
    }
    s.place({111.8f, -8.1f});
    s.rt.frames(2);
    s.press("down Up");
    checkInside("up MouthUp holding Up", 60);
    EXPECT_FALSE(s.player->isUnderground);
    s.press("up Up");
    s.rt.frames(1);
}

// A dead seed stays where it died, however the hazard that killed it still presses on it, for
// as long as the narration waits for a tap; a late tap then goes on from the spawn point that
// death opened.
TEST(GameScene, ADeadSeedStaysWhereItDiedUntilItRespawns) {
    struct Case {
        const char* hazard;
        Vec2 at;
        bool underground;
        const char* opens;
    };
    const Case cases[] = {
        {"World/Wasp", {12.0f, 0.6f}, false, "SpawnMeadow"},
        {"World/Barren/Beetle", {79.5f, 0.6f}, false, "SpawnBarren"},
        {"World/Tunnels/Spider", {99.0f, -9.6f}, true, "SpawnFern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hazard);
        GameScene s;
        ASSERT_TRUE(s.loaded && s.player);
        s.place(c.at);
        if (c.underground) {
            s.body->setGravityScale(0);
            s.player->isUnderground = true;
            s.player->setTunnelColliders(true);
        }
        ASSERT_TRUE(s.until([&] { return s.player->isDead; }, 60 * 8));
        const Vec2 died = s.seed->position().xy();
        for (int i = 0; i < 60 * 14; ++i) {
            s.rt.frames(1);
            const Vec2 at = s.seed->position().xy();
            if ((at - died).length() > 0.02f) {
                ADD_FAILURE() << "died at (" << died.x << ", " << died.y << "), drifted to (" << at.x << ", " << at.y
                              << ") " << i + 1 << " frames later";
                break;
            }
        }
        s.player->GameoverRespawn();
        EXPECT_FALSE(s.player->isDead);
        const Vec3 spawn = s.rt->findPath(std::string("World/SpawnPoints/") + c.opens)->position();
        EXPECT_NEAR(s.seed->position().x, spawn.x, 0.01f);
        EXPECT_NEAR(s.seed->position().y, spawn.y, 0.01f);
    }
}

// A respawn ends the death whatever its path (the settings panel's respawn calls suicide):
// the narration scheduled for the death never shows over the new seed, the panel already up
// goes, and the joystick and jump button come back.
TEST(GameScene, ARespawnWhileDyingEndsTheDeathAndItsNarration) {
    for (float after : {0.5f, 2.0f, 4.0f}) {
        SCOPED_TRACE(after);
        GameScene s;
        ASSERT_TRUE(s.loaded && s.player);
        Dialogues* d = Dialogues::Instance();
        ASSERT_TRUE(d && d->gameoverText && d->joystick && d->jumpButton);
        s.place({12.0f, 0.6f});
        ASSERT_TRUE(s.until([&] { return s.player->isDead; }, 60 * 8));
        s.rt.seconds(after);
        s.player->suicide();
        s.rt.frames(1);
        const Vec2 respawnedAt = s.seed->position().xy();
        for (int i = 0; i < 60 * 5; ++i) {
            s.rt.frames(1);
            if (d->gameoverText->object().parent()->activeInHierarchy()) {
                ADD_FAILURE() << "the death's narration is up over the living seed " << i + 1 << " frames on";
                break;
            }
        }
        EXPECT_FALSE(s.player->isDead);
        EXPECT_TRUE(d->joystick->activeSelf());
        EXPECT_TRUE(d->jumpButton->activeSelf());
        EXPECT_LT((s.seed->position().xy() - respawnedAt).length(), 1.0f);
    }
}

// Choosing a spawn point shows the point being chosen, also when the dead seed lies in a
// camera zone (the cave, the large tree): while selecting, the seed's own rig is the live one,
// and after the respawn the zones have their say again.
TEST(GameScene, SpawnSelectionIsSeenFromInsideACameraZone) {
    for (Vec2 at : {Vec2{99.0f, -9.6f}, Vec2{140.0f, 7.6f}}) {
        SCOPED_TRACE(at.x);
        GameScene s(
            [](GameScene& g) { g.rt->addSystem<Renderer>(*g.rt, std::make_unique<OffscreenBackend>(160, 90)); });
        ASSERT_TRUE(s.loaded && s.player);
        s.rt->findPath("World/Tunnels/Spider")->setActive(false);
        s.rt->findPath("World/Plateau/EndPlace")->setActive(false);
        s.place(at);
        if (at.y < 0) {
            s.body->setGravityScale(0);
            s.player->isUnderground = true;
            s.player->setTunnelColliders(true);
        }
        s.rt.frames(30);
        auto* rig = s.rt->findObject("CameraRig")->getComponent<VirtualCamera>();
        ASSERT_FALSE(rig->isLive()) << "the zone's camera is live";
        tap(s, "Y");  // dies and chooses at once
        ASSERT_TRUE(s.player->isSelectingSpawnPoint);
        s.rt.seconds(3);
        EXPECT_TRUE(rig->isLive());
        SceneObject* chosen = s.player->activePositions.at(static_cast<size_t>(s.player->currentSpawnPoint)).get();
        const Vec3 cam = Camera::main()->object().position();
        EXPECT_NEAR(cam.x, chosen->position().x + rig->offset.x, 0.5f) << "the view is on the point being chosen";
        tap(s, "Space");
        ASSERT_FALSE(s.player->isDead);
        s.place(at);
        s.rt.frames(30);
        EXPECT_FALSE(rig->isLive()) << "back in the zone, its camera has its say again";
    }
}

namespace {

void sortingOrders(SceneObject& o, std::vector<int>& out) {
    for (auto& c : o.components())
        if (auto* d = dynamic_cast<Drawable*>(c.get())) out.push_back(d->sortingOrder);
    for (auto& child : o.children()) sortingOrders(*child, out);
}

// The seed is drawn over the spawn mark it stands on: every part of every mark sorts below
// every part of the seed (its face included).
TEST(GameScene, TheSeedIsDrawnOverTheSpawnMarksItStandsOn) {
    GameScene s;
    ASSERT_TRUE(s.loaded && s.player);
    std::vector<int> seed, marks;
    sortingOrders(*s.seed, seed);
    sortingOrders(*s.rt->findPath("World/SpawnPoints"), marks);
    ASSERT_FALSE(seed.empty());
    ASSERT_FALSE(marks.empty());
    EXPECT_LT(*std::max_element(marks.begin(), marks.end()), *std::min_element(seed.begin(), seed.end()));
}

}  // namespace

namespace {

// The plant book's pages follow the journey: its plants in the order in which the way meets
// the hazards that grow them, and the book opens on a spread with a plant on both pages.
TEST(GameScene, ThePlantBookFollowsTheJourneyAndOpensOnAFullSpread) {
    GameScene s;
    ASSERT_TRUE(s.loaded && s.player);
    std::vector<std::pair<float, std::string>> along;
    for (KilledByItToSpawn* h : s.hazards())
        if (!h->plantName.empty()) along.emplace_back(h->object().position().x, h->plantName);
    std::sort(along.begin(), along.end());
    std::vector<std::string> journey;
    for (auto& [x, plant] : along) journey.push_back(plant);

    auto* book = s.rt->findPath("GameMenus/BookLayer")->getComponentInChildren<PageCurlBook>(true);
    ASSERT_NE(book, nullptr);
    SceneObject* pages = s.rt->findPath("GameMenus/BookLayer/PlantBook/Book/RightPage/Plants");
    ASSERT_NE(pages, nullptr);
    std::vector<std::string> inBook;
    for (auto& child : pages->children())
        if (auto* page = child->getComponent<PlantOnePage>())
            inBook.push_back(page->plantName.empty() ? child->name() : page->plantName);
    EXPECT_EQ(inBook, journey);
    EXPECT_EQ(book->page, 1) << "the left page (page - 1) is the first plant's";
    EXPECT_EQ(book->pageCount, static_cast<int>(journey.size()));
}

}  // namespace

namespace {

bool overlap(const RectF& a, const RectF& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The action panel leaves in view what it talks about and every other text: the seed at each
// place that shows a hint (the barren patch and its beetle, the fertile patch, each tunnel's
// mouth, the sign at the end), the spawn point being chosen, the controls' tutorial line while
// it is drawn, and the Hide UI line; its text stays in its box. In both languages at 4:3, 16:9 and 21:9, each
// moment written to <build>/screenshots to look at.
TEST(GameScene, TheActionPanelCoversNeitherTheSeedNorThePointChosenNorAnotherText) {
    for (int language : {Translator::kEnglishIndex, Translator::kChineseIndex})
        for (int width : {1000, 1334, 1750}) {
            const std::string shot = std::string(language == Translator::kEnglishIndex ? "en_" : "zh_") +
                                     std::to_string(width) + "x" + std::to_string(kDesignPixelsHigh);
            SCOPED_TRACE(shot);
            Renderer* renderer = nullptr;
            GameScene s([&](GameScene& g) {
                renderer =
                    g.rt->addSystem<Renderer>(*g.rt, std::make_unique<OffscreenBackend>(width, kDesignPixelsHigh));
                // The checks read the layout, and each picture is drawn when it is taken: the frames
                // played in between need no pixels (most of the test's time went into drawing them).
                renderer->setDrawing(false);
            });
            ASSERT_TRUE(s.loaded && s.player);
            Translator::Instance()->SetDisplayLanguage(language);
            auto nodeOf = [&](const char* path) -> const UiNode* {
                UiLayer& ui = s.rt->systemOrAdd<UiLayer>();
                ui.layout(static_cast<float>(width), kDesignHeight);
                SceneObject* target = s.rt->findPath(path);
                for (const UiNode& n : ui.nodes())
                    if (&n.widget->object() == target) return &n;
                return nullptr;
            };
            auto screenRectOf = [&](const char* path) {
                const UiNode* n = nodeOf(path);
                EXPECT_TRUE(n) << path << " is not laid out";
                return n ? CanvasView::fit(static_cast<float>(width), kDesignHeight).toScreen(n->rect) : RectF{};
            };
            auto worldBox = [&](Vec2 at, float half) {
                const auto v = Camera::main()->view(static_cast<float>(width), kDesignHeight);
                const Vec2 a = v.toScreen(at - Vec2{half, half}), b = v.toScreen(at + Vec2{half, half});
                return RectF{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
            };
            // The panel is up, its text in its box, and it leaves the seed (or `other`) and the
            // tutorial line (while it shows) in view.
            auto clear = [&](const std::string& what, Vec2 other) {
                if (!s.active("MainCanvas/ActionPanel")) {
                    ADD_FAILURE() << what << ": no hint";
                    return;
                }
                testing_support::saveScreenshot(*renderer, "panels_" + what + "_" + shot);
                const RectF panel = screenRectOf("MainCanvas/ActionPanel");
                EXPECT_FALSE(overlap(panel, worldBox(other, 0.5f))) << what;
                if (const UiNode* hint = nodeOf("Controls/ControlsHint")) {  // drawn (it may step aside)
                    EXPECT_FALSE(
                        overlap(panel, CanvasView::fit(static_cast<float>(width), kDesignHeight).toScreen(hint->rect)))
                        << what << ": the tutorial line";
                }
                if (const UiNode* n = nodeOf("MainCanvas/ActionPanel/ActionText")) {
                    auto* label = static_cast<Label*>(n->widget);
                    TextLayoutDef def;
                    def.maxWidth = n->rect.w;
                    def.lineSpacing = label->lineSpacing;
                    TextLayout out;
                    s.rt->systemOrAdd<UiLayer>().text().layout({{label->getText(), 0, label->color, label->fontSize}},
                                                               def, out);
                    EXPECT_LE(out.height, n->rect.h + 1) << what << ": the text runs out of the panel";
                }
            };
            s.place({77.5f, 0.7f});  // the barren patch's hint, the beetle east of it
            s.rt.seconds(1.5f);
            clear("barren", s.seed->position().xy());
            clear("barren_beetle", s.rt->findPath("World/Barren/Beetle")->position().xy());
            tap(s, "Y");  // choosing: the panel says how
            s.rt.seconds(2.5f);
            SceneObject* chosen = s.player->activePositions.at(static_cast<size_t>(s.player->currentSpawnPoint)).get();
            clear("choosing", chosen->position().xy());
            tap(s, "Space");
            s.rt.seconds(0.5f);
            // The root grown: the fertile patch's hint and the tunnels open.
            s.rt->findPath("World/Barren/Beetle")->getComponent<KilledByItToSpawn>()->trigger();
            s.rt->findPath("World/Plateau/EndSign")->setActive(true);  // as after the journey's end
            s.rt.frames(2);
            for (auto [what, at] :
                 {std::pair{"fertile", Vec2{75.5f, 0.7f}}, std::pair{"mouth_down", Vec2{82.2f, 0.7f}},
                  std::pair{"mouth_back", Vec2{102.0f, 0.7f}}, std::pair{"end_sign", Vec2{127.0f, 7.4f}}}) {
                s.place({90.0f, 0.7f});  // out of the last hint's area first, as a walk would be
                s.rt.frames(10);
                s.place(at);
                s.rt.seconds(1.5f);
                clear(what, s.seed->position().xy());
            }
            s.place({90.0f, 0.7f});
            s.rt.frames(10);
            s.place({111.8f, -8.1f});  // underground, below the way up
            s.player->isUnderground = true;
            s.player->setTunnelColliders(true);
            s.body->setGravityScale(0);
            s.rt.seconds(1.5f);
            clear("mouth_up", s.seed->position().xy());
            s.rt->findPath("GameMenus/HideUILayer")->setActive(true);
            s.rt.frames(1);
            testing_support::saveScreenshot(*renderer, "panels_hidden_ui_" + shot);
            EXPECT_FALSE(overlap(screenRectOf("MainCanvas/ActionPanel"), screenRectOf("GameMenus/HideUILayer/Hint")))
                << "the line that says how to show the interface again";
        }
}

}  // namespace

namespace {

// Every dimmed overlay lies over the HUD's Plant Book and Settings buttons, which it dims with
// the world: the death's narration as much as the pause menu, the settings and the book. The
// layer draws and takes the pointer in one order, so what lies on top at a button's centre
// (a tap there) tells which is drawn over which.
TEST(GameScene, EveryDimmedOverlayLiesOverTheHudButtons) {
    Renderer* renderer = nullptr;
    GameScene s(
        [&](GameScene& g) { renderer = g.rt->addSystem<Renderer>(*g.rt, std::make_unique<OffscreenBackend>()); });
    ASSERT_TRUE(s.loaded && s.player);
    auto onTopAtTheCentreOf = [&](const char* path) -> const SceneObject* {
        UiLayer& ui = s.rt->systemOrAdd<UiLayer>();
        ui.layout(kDesignWidth, kDesignHeight);
        SceneObject* target = s.rt->findPath(path);
        for (const UiNode& n : ui.nodes())
            if (&n.widget->object() == target) {
                const RectF r = CanvasView::fit(kDesignWidth, kDesignHeight).toScreen(n.rect);
                const Widget* w = ui.widgetAt({r.x + r.w / 2, r.y + r.h / 2});
                return w ? &w->object() : nullptr;
            }
        ADD_FAILURE() << path << " is not laid out";
        return nullptr;
    };
    auto within = [](const SceneObject* o, const SceneObject* root) {
        for (; o; o = o->parent())
            if (o == root) return true;
        return false;
    };
    const char* const buttons[] = {"GameMenus/HUD/BookButton", "GameMenus/HUD/SettingsButton"};
    testing_support::saveScreenshot(*renderer, "hud_plain");
    for (const char* b : buttons) ASSERT_TRUE(within(onTopAtTheCentreOf(b), s.rt->findPath(b))) << b;

    struct Overlay {
        const char* name;
        std::function<void()> open, close;
    };
    const Overlay overlays[] = {
        {"pause", [&] { s.rt->findPath("GameMenus/PauseMenu")->setActive(true); },
         [&] { s.rt->findPath("GameMenus/PauseMenu")->setActive(false); }},
        {"settings", [&] { s.rt->findPath("GameMenus/SettingsPanel")->setActive(true); },
         [&] { s.rt->findPath("GameMenus/SettingsPanel")->setActive(false); }},
        {"book", [&] { s.rt->findPath("GameMenus/BookLayer")->setActive(true); },
         [&] { s.rt->findPath("GameMenus/BookLayer")->setActive(false); }},
        {"game_over",
         [&] {
             s.place({12.6f, 0.7f});  // the wasp comes; its narration shows 3 s after the death
             s.body->setGravityScale(0);
             ASSERT_TRUE(s.until([&] { return s.active("MainCanvas/GameOverPanel"); }, 60 * 8));
         },
         [] {}},
    };
    for (const Overlay& o : overlays) {
        SCOPED_TRACE(o.name);
        o.open();
        s.rt.frames(2);
        testing_support::saveScreenshot(*renderer, std::string("hud_under_") + o.name);
        for (const char* b : buttons)
            EXPECT_FALSE(within(onTopAtTheCentreOf(b), s.rt->findPath(b))) << b << " is drawn over the overlay, bright";
        o.close();
        s.rt.frames(2);
    }
}

}  // namespace

namespace {

// The ending's support button covers no text of its panel: neither the narration nor the line
// that says which keys go on, in either language.
TEST(GameScene, TheEndingsSupportButtonCoversNoTextOfItsPanel) {
    for (int language : {Translator::kEnglishIndex, Translator::kChineseIndex}) {
        SCOPED_TRACE(language);
        Renderer* renderer = nullptr;
        GameScene s(
            [&](GameScene& g) { renderer = g.rt->addSystem<Renderer>(*g.rt, std::make_unique<OffscreenBackend>()); });
        ASSERT_TRUE(s.loaded && s.player);
        Translator::Instance()->SetDisplayLanguage(language);
        tap(s, "Right");  // the keys were used last: the line names them
        Dialogues::Instance()->showGameOverText({"winGame", "progressFull", "keepPlaying"}, nullptr);
        s.rt.frames(2);
        ASSERT_TRUE(s.active("MainCanvas/SupportPanel"));
        testing_support::saveScreenshot(*renderer, std::string("ending_support_") + (language < 0 ? "en" : "zh"));
        UiLayer& ui = s.rt->systemOrAdd<UiLayer>();
        ui.layout(kDesignWidth, kDesignHeight);
        auto rectOf = [&](const char* path) -> std::pair<RectF, Label*> {
            SceneObject* target = s.rt->findPath(path);
            for (const UiNode& n : ui.nodes())
                if (&n.widget->object() == target) return {n.rect, dynamic_cast<Label*>(n.widget)};
            ADD_FAILURE() << path << " is not laid out";
            return {};
        };
        // Where a label's text is drawn: its lines, centred in its box.
        auto inkOf = [&](const char* path) {
            auto [box, label] = rectOf(path);
            if (!label) return RectF{};
            EXPECT_FALSE(label->getText().empty()) << path;
            TextLayoutDef def;
            def.maxWidth = box.w;
            def.lineSpacing = label->lineSpacing;
            TextLayout out;
            ui.text().layout({{label->getText(), 0, label->color, label->fontSize}}, def, out);
            return RectF{box.x + (box.w - out.width) / 2, box.y + (box.h - out.height) / 2, out.width, out.height};
        };
        const RectF support = rectOf("MainCanvas/SupportPanel/SupportButton").first;
        EXPECT_FALSE(overlap(support, inkOf("MainCanvas/GameOverPanel/GameOverText"))) << "the narration";
        EXPECT_FALSE(overlap(support, inkOf("MainCanvas/GameOverPanel/DeviceAction"))) << "the keys' line";
    }
}

}  // namespace
