// Offscreen pictures of the recorded journey at the moments a player remembers: the title,
// each plant as it has just grown, the first time underground and the cave, the settings, a
// spawn point chosen with the keys, the book, the test advertisement of a hint and the end with
// the support offer. They go to
// <build>/screenshots/journey_*.png for a person to look at; nothing is drawn between them.
// Each picture must at least be a picture: many colours, not one flat fill.

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/renderer.h"
#include "game/app/launcher.h"
#include "game/save/triggers_manager.h"
#include "game/ui/hud_controller.h"
#include "game/world/hazards.h"
#include "game/world/player_movement.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace {

// Distinct colours on a coarse grid of the picture.
size_t colours(const engine::PixelBuffer& px) {
    std::set<unsigned> seen;
    for (int y = 0; y < px.height; y += 7)
        for (int x = 0; x < px.width; x += 7) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(px.width) + static_cast<size_t>(x)) * 4;
            seen.insert(unsigned(px.rgba[i]) << 16 | unsigned(px.rgba[i + 1]) << 8 | px.rgba[i + 2]);
        }
    return seen.size();
}

// A moment: the first frame `when` holds, and the picture taken `delay` frames later.
struct Moment {
    std::string name;
    std::function<bool()> when;
    int delay = 0;
    long long due = -1;
    bool taken = false;
};

TEST(JourneyScreenshots, TheJourneyAsAPlayerSawIt) {
    engine::log::setEchoLevel(engine::LogLevel::Warning);
    testing_support::TempDir dir;
    game::LaunchOptions o;
    o.headless = true;
    o.language = "en";
    o.dataDir = dir.path().string();
    o.replayFile = (testing_support::realAssetRoot() / "journey" / "journey.replay").string();
    int exitCode = 0;
    auto session = game::Session::start(o, exitCode);
    ASSERT_NE(session, nullptr);
    engine::Runtime& rt = session->runtime();
    ASSERT_NE(session->renderer(), nullptr);

    auto shown = [&](const std::string& path) {
        engine::SceneObject* p = rt.findPath(path);
        return p && p->activeInHierarchy() && !p->isDestroying();
    };
    auto inGame = [&] { return rt.activeSceneIndex() == 1; };
    std::vector<Moment> moments = {
        {"title", [&] { return rt.activeSceneIndex() == 0 && session->frame() >= 20; }, 0},
        {"tunnel",
         [&] {
             PlayerMovement* p = inGame() ? rt.findFirst<PlayerMovement>() : nullptr;
             return p && p->isUnderground;
         },
         60},
        // The cave itself, under its own still camera.
        {"cave",
         [&] {
             engine::SceneObject* cam = inGame() ? rt.findObject("CaveCam") : nullptr;
             return cam && cam->activeInHierarchy();
         },
         45},
        {"settings", [&] { return inGame() && shown("GameMenus/SettingsPanel"); }, 20},
        // Choosing a spawn point with the keys: the camera on another point than the nearest.
        {"spawn_choice",
         [&] {
             PlayerMovement* p = inGame() ? rt.findFirst<PlayerMovement>() : nullptr;
             return p && p->isSelectingSpawnPoint;
         },
         45},
        {"book",
         [&] {
             HUDController* hud = inGame() ? rt.findFirst<HUDController>() : nullptr;
             return hud && hud->Book && hud->Book->activeInHierarchy();
         },
         40},
        {"advertisement", [&] { return rt.findObject("TestAdvertisement") != nullptr; }, 90},
        {"end", [&] { return inGame() && shown("MainCanvas/SupportPanel"); }, 30},
    };
    // Each plant a second after its hazard's world change, when it has grown in.
    bool plantsListed = false;
    auto listPlants = [&] {
        for (KilledByItToSpawn* h : rt.findAll<KilledByItToSpawn>(true)) {
            const std::string hazard = h->object().name();
            // A hazard that grows nothing has its moment too: the death where nothing sprouts.
            moments.push_back({h->plantName.empty() ? "death_" + hazard : "plant_" + h->plantName,
                               [&rt, hazard] {
                                   TriggersManager* t =
                                       rt.activeSceneIndex() == 1 ? TriggersManager::CachedInstance() : nullptr;
                                   const bool* fired = t ? t->isTriggered.find(hazard) : nullptr;
                                   return fired && *fired;
                               },
                               60});
        }
    };

    while (!session->done()) {
        session->step();
        if (!plantsListed && inGame() && rt.findFirst<PlayerMovement>()) {
            listPlants();
            plantsListed = true;
        }
        const long long frame = static_cast<long long>(session->frame());
        for (Moment& m : moments) {
            if (m.taken) continue;
            if (m.due < 0 && m.when()) m.due = frame + m.delay;
            if (m.due >= 0 && frame >= m.due) {
                SCOPED_TRACE(m.name);
                engine::PixelBuffer px = testing_support::saveScreenshot(*session->renderer(), "journey_" + m.name);
                EXPECT_GT(colours(px), 12u) << m.name << " is nearly one flat colour";
                m.taken = true;
            }
        }
    }
    EXPECT_TRUE(plantsListed);
    for (const Moment& m : moments) EXPECT_TRUE(m.taken) << "no picture of " << m.name;
    EXPECT_EQ(session->finish(), 0);
}

}  // namespace
