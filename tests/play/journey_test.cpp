// The whole journey, replayed from its recording (assets/journey/journey.replay) through the
// program's own run, headless, from the title in an empty data directory: every hazard of the
// world in its order, each growth told, the book and its hint through the test advertisement,
// the closing text and the support panel; then the save it leaves, a Continue from it, a game
// saved half-way and continued, and the same journey in Chinese.
//
// When the world or the route changes, record the journey again: scripts/record-journey.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/core/input_events.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "game/app/launcher.h"
#include "game/save/plant_manager.h"
#include "game/save/save_codec.h"
#include "game/save/triggers_manager.h"
#include "game/ui/dialogues.h"
#include "game/world/hazards.h"
#include "game/world/player_movement.h"
#include "tests/journey/journey_pilot.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

fs::path replayFile() { return testing_support::realAssetRoot() / "journey" / "journey.replay"; }

// The panels the journey shows, in order, each as the dialogue keys whose texts it joins.
const std::vector<std::vector<std::string>>& expectedNarration() {
    static const std::vector<std::vector<std::string>> panels = {
        // Start: the wasp grows the grass.
        {"killedByInsect", "spawnNormalTree", "increaseProgress", "toRestart"},
        {"selectSpawn"},  // a tap on the panel shows the choice and takes the nearest at once
        {"killedByChest", "spawnBlossom", "increaseProgress", "toRestart"},
        {"selectSpawn"},
        {"killedByWater", "spawnLotus", "increaseProgress", "toRestart"},
        {"selectSpawn"},
        {"killedByHoe", "spawnWheat", "increaseProgress", "toRestart"},
        {"selectSpawn"},
        {"hintForRoot"},  // the barren patch, before the beetle
        {"killedByInsect", "spawnRoot", "increaseProgress", "toRestart"},
        {"selectSpawn"},
        {"fertilize"},  // its hint once the root has grown, where the new seed starts
        {"toUnderground"},
        {"killedByWater", "dieUnderground", "toRestart"},  // the deep spring grows nothing
        {"selectSpawn"},
        {"fertilize"},
        {"toUnderground"},
        {"killedByInsect", "spawnFern", "increaseProgress", "toRestart"},
        {"selectSpawn"},
        {"toUnderground"},  // back down at the cliff foot, up in the exit room
        {"toUpperground"},
        {"toUnderground"},
        {"killedByBird", "spawnOnCliff", "increaseProgress", "toRestart"},
        {"selectSpawn"},
        {"winGame", "progressFull", "keepPlaying"},  // the large tree: the closing text
    };
    return panels;
}

// The English text a panel shows for `keys`: their texts joined by line breaks.
std::string englishText(const std::vector<std::string>& keys) {
    std::string out;
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string* text = Dialogues::dialogues().find(keys[i]);
        out += text ? *text : "<no key " + keys[i] + ">";
        if (i + 1 < keys.size()) out += '\n';
    }
    return out;
}

// One run of the program on `dataDir`, as `seedling --headless --language L [--replay the
// journey] [--frames N]` makes it, with every log line captured.
struct GameRun {
    GameRun(const fs::path& dataDir, const std::string& language, bool replay,
            std::optional<unsigned long long> frames = std::nullopt) {
        engine::log::setEchoLevel(engine::LogLevel::Warning);
        game::LaunchOptions o;
        o.headless = true;
        o.language = language;
        o.dataDir = dataDir.string();
        if (replay) o.replayFile = replayFile().string();
        o.frames = frames;
        int exitCode = 0;
        session = game::Session::start(o, exitCode);
        EXPECT_NE(session, nullptr) << "exit code " << exitCode;
    }
    ~GameRun() {
        if (session && !finished) session->finish();
    }
    engine::Runtime& rt() { return session->runtime(); }
    // Steps to the end of the run; `each` looks at every frame.
    void play(const std::function<void()>& each = {}) {
        while (!session->done()) {
            session->step();
            if (each) each();
        }
    }
    int finish() {
        finished = true;
        return session->finish();
    }
    // The texts the panels showed, in order.
    std::vector<std::string> narration() const {
        std::vector<std::string> out;
        const std::string prefix = "narration: ";
        for (const engine::LogLine& l : logs.lines()) {
            if (l.text.rfind(prefix, 0) != 0) continue;
            std::string text;
            for (size_t i = prefix.size(); i < l.text.size(); ++i) {
                if (l.text[i] == '\\' && i + 1 < l.text.size() && l.text[i + 1] == 'n') {
                    text += '\n';
                    ++i;
                } else {
                    text += l.text[i];
                }
            }
            out.push_back(text);
        }
        return out;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const engine::LogLine& l : logs.lines())
            if (l.level == engine::LogLevel::Error) out.push_back(l.text);
        return out;
    }
    // The hazards of the world, fired ones included while they are still there.
    std::vector<KilledByItToSpawn*> hazards() { return rt().findAll<KilledByItToSpawn>(true); }
    bool shown(const std::string& path) {
        engine::SceneObject* o = rt().findPath(path);
        return o && o->activeInHierarchy() && !o->isDestroying();
    }

    engine::LogCapture logs;  // before the session: it sees the run's first line
    std::unique_ptr<game::Session> session;
    bool finished = false;
};

SerializedGame readSave(const fs::path& dir) {
    engine::Result<SerializedGame> r = readSaveFile(dir / kSaveFileName);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : SerializedGame{};
}

// Continue from the title, pressed by the pointer as a player would.
void continueFromTheTitle(GameRun& run) {
    auto route = journey::Route::parse(R"({"steps": [
        {"do": "wait", "seconds": 0.5},
        {"do": "click", "target": "MainCanvas/Menu/Continue"},
        {"do": "waitScene", "index": 1},
        {"do": "wait", "seconds": 1}]})");
    ASSERT_TRUE(route) << route.error();
    journey::Pilot pilot(*run.session);
    engine::Status flown = pilot.fly(*route);
    ASSERT_TRUE(flown) << flown.error();
}

// The world as a load must restore it from `save`: each fired hazard's plant and spawn point
// there and its obstacles gone, each hazard not fired still armed with its plant not grown.
void expectTheWorldOf(GameRun& run, const SerializedGame& save) {
    const auto fired = save.isTriggered.getDictionary();
    const auto unlocked = save.plantUnlocked.getDictionary();
    for (KilledByItToSpawn* h : run.hazards()) {
        const std::string name = h->object().name();
        const bool wasFired = fired.contains(name) && *fired.find(name);
        SCOPED_TRACE(name + (wasFired ? " (fired)" : " (armed)"));
        EXPECT_EQ(TriggersManager::Instance()->IsTriggered(h), wasFired);
        for (auto& o : h->spawnObject)
            if (o) {
                EXPECT_EQ(o->activeSelf(), wasFired) << o->name();
            }
        if (wasFired) {
            for (auto& o : h->destroyObject)
                if (o) {
                    EXPECT_FALSE(o->activeSelf()) << o->name();
                }
            EXPECT_TRUE(!h->shouldDestroyself || h->object().isDestroying());
        }
    }
    for (const auto& [plant, on] : unlocked) EXPECT_EQ(PlantManager::Instance()->isPlantUnlocked(plant), on) << plant;
    EXPECT_EQ(PlantManager::Instance()->currentProgress(), save.progress);
    PlayerMovement* player = run.rt().findFirst<PlayerMovement>();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->isDead);
    EXPECT_NEAR(player->object().position().x, save.playerPosition.x, 0.5f);
}

TEST(Journey, TheRecordedJourneyGoesFromTheTitleToTheEndAndContinuesFromItsSave) {
    TempDir dir;
    std::set<std::string> plants;
    {
        GameRun run(dir.path(), "en", true);
        ASSERT_NE(run.session, nullptr);
        EXPECT_EQ(run.rt().activeSceneIndex(), 0) << "the journey starts at the title";
        std::vector<int> progress;
        run.play([&] {
            PlantManager* p = run.rt().activeSceneIndex() == 1 ? PlantManager::CachedInstance() : nullptr;
            if (!p) return;
            if (plants.empty())
                for (KilledByItToSpawn* h : run.hazards()) plants.insert(h->plantName);
            if (progress.empty() || progress.back() != p->currentProgress()) progress.push_back(p->currentProgress());
        });
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "progress never falls";

        // Every panel, in order, in English.
        std::vector<std::string> expected;
        for (auto& keys : expectedNarration()) expected.push_back(englishText(keys));
        EXPECT_EQ(run.narration(), expected);
        // Every narration key the world's hazards carry was shown at least once.
        std::set<std::string> shownKeys;
        for (auto& keys : expectedNarration()) shownKeys.insert(keys.begin(), keys.end());
        for (KilledByItToSpawn* h : run.hazards())
            for (auto& k : h->showDeathString) EXPECT_TRUE(shownKeys.count(k)) << h->object().name() << ": " << k;

        EXPECT_TRUE(run.shown("MainCanvas/SupportPanel")) << "the support offer closes the journey";
        EXPECT_TRUE(TriggersManager::Instance()->isGameFinished);
        EXPECT_EQ(run.errors(), std::vector<std::string>{});
        EXPECT_EQ(run.finish(), 0);
    }
    plants.erase("");
    ASSERT_FALSE(plants.empty());

    // The save, read as `seedling-save dump` reads it: every plant grown, the journey finished.
    const SerializedGame save = readSave(dir.path());
    EXPECT_EQ(save.progress, 100);
    EXPECT_TRUE(save.isGameFinished);
    const auto unlocked = save.plantUnlocked.getDictionary();
    for (const std::string& plant : plants) {
        const bool* on = unlocked.find(plant);
        EXPECT_TRUE(on && *on) << plant;
    }
    // The hint asked for in the book, earned by watching the test advertisement to its end.
    const auto hinted = save.plantHinted.getDictionary();
    EXPECT_TRUE(std::any_of(hinted.begin(), hinted.end(), [](const auto& entry) { return entry.second; }));
    EXPECT_TRUE(fs::exists(dir.path() / kJsonCopyFileName));

    // Continue: the title offers it, and the game comes back as it was left.
    GameRun again(dir.path(), "en", false);
    ASSERT_NE(again.session, nullptr);
    continueFromTheTitle(again);
    EXPECT_EQ(again.rt().activeSceneIndex(), 1);
    expectTheWorldOf(again, save);
    EXPECT_TRUE(TriggersManager::Instance()->isGameFinished);
    EXPECT_EQ(again.errors(), std::vector<std::string>{});
}

// The part of the route still ahead of a game saved at a death as `save` (its seed then stands
// at the open spawn point nearest to the death): from after the last respawn that comes
// before the first hazard not yet fired.
journey::Route routeAheadOf(const journey::Route& route, const SerializedGame& save) {
    const auto fired = save.isTriggered.getDictionary();
    size_t from = 0;
    for (size_t i = 0; i < route.steps.size(); ++i) {
        const journey::Step& step = route.steps[i];
        if (step.kind == "respawn") from = i + 1;
        if (step.kind != "die") continue;
        std::string hazard = step.args->at("hazard").get<std::string>();
        hazard = hazard.substr(hazard.rfind('/') + 1);
        const bool* done = fired.find(hazard);
        if (!done || !*done) break;
    }
    journey::Route ahead;
    ahead.steps.assign(route.steps.begin() + static_cast<std::ptrdiff_t>(from), route.steps.end());
    return ahead;
}

TEST(Journey, AGameSavedHalfWayContinuesWhereItWasLeft) {
    TempDir dir;
    auto script = engine::InputScript::load(replayFile());
    ASSERT_TRUE(script) << script.error();
    {
        // Half the recording, then on to the next death that has grown its plant (the game has
        // saved it), and the player quits there.
        GameRun half(dir.path(), "en", true);
        ASSERT_NE(half.session, nullptr);
        auto grownAndDead = [&] {
            PlayerMovement* p = half.rt().activeSceneIndex() == 1 ? half.rt().findFirst<PlayerMovement>() : nullptr;
            return half.session->frame() >= script->lastFrame() / 2 && p && p->isFullyDead;
        };
        while (!half.session->done() && !grownAndDead()) half.session->step();
        ASSERT_TRUE(grownAndDead());
        EXPECT_EQ(half.finish(), 0);  // the quit saves too
    }
    const SerializedGame save = readSave(dir.path());
    EXPECT_GT(save.progress, 0);
    EXPECT_LT(save.progress, 100);
    EXPECT_FALSE(save.isGameFinished);

    GameRun again(dir.path(), "en", false);
    ASSERT_NE(again.session, nullptr);
    continueFromTheTitle(again);
    expectTheWorldOf(again, save);

    // And the rest of the journey plays on from there to its end.
    auto route = journey::Route::load(testing_support::realAssetRoot() / "journey" / "route.json");
    ASSERT_TRUE(route) << route.error();
    const journey::Route ahead = routeAheadOf(*route, save);
    ASSERT_FALSE(ahead.steps.empty());
    ASSERT_LT(ahead.steps.size(), route->steps.size() - 5) << "half-way is past the first hazards";
    journey::Pilot pilot(*again.session);
    engine::Status flown = pilot.fly(ahead);
    ASSERT_TRUE(flown) << flown.error();
    EXPECT_EQ(PlantManager::Instance()->currentProgress(), 100);
    EXPECT_TRUE(again.shown("MainCanvas/SupportPanel"));
    ASSERT_FALSE(again.narration().empty());
    EXPECT_EQ(again.narration().back(), englishText(expectedNarration().back()));
    EXPECT_EQ(again.errors(), std::vector<std::string>{});
}

TEST(Journey, InChineseEveryTextItShowsHasATranslation) {
    TempDir dir;
    GameRun run(dir.path(), "zh", true);
    ASSERT_NE(run.session, nullptr);
    run.play();
    EXPECT_EQ(PlantManager::Instance()->currentProgress(), 100) << "the same input plays the same journey";
    EXPECT_FALSE(run.logs.contains("No translation for"));
    const auto shown = run.narration();
    ASSERT_EQ(shown.size(), expectedNarration().size());
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_NE(shown[i], englishText(expectedNarration()[i])) << "panel " << i << " is not in Chinese";
    EXPECT_TRUE(run.shown("MainCanvas/SupportPanel"));
    EXPECT_EQ(run.finish(), 0);
    const fs::path missing = dir.path() / "unTranslatedTermsList.txt";
    EXPECT_TRUE(!fs::exists(missing) || fs::file_size(missing) == 0) << *engine::readFile(missing, 1 << 20);
}

}  // namespace
