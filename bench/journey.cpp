// The real game scene (assets/scenes/game.json) and the whole journey through it.
//
// BM_GameSceneLogicFrame/N and BM_GameSceneDrawnFrame/N: one frame of the game scene with the
// seed standing at a spawn point N quarters of the way along the world (0 the spawn point
// furthest left, 4 the one furthest right; the camera follows the seed there): logic and
// physics with nothing drawn, and the same frame drawn offscreen at 1334 x 750. Headless, the
// sound goes to the null device, which mixes nothing; BM_GameSceneHeardLogicFrame/N is the
// logic frame with the whole mix rendered on the game thread, as a capture (--audio-out) does.
//
// BM_LongWorldDrawnFrame/N: the same drawn frame in a world 30 times as long (everything
// of the world but its sky and hills, which follow the camera, laid out 29 more times to the
// right); BM_CrowdedWorldDrawnFrame/N: the plants and hazards 30 times over, each copy a
// little to the right of the one before, around the same places.
//
// BM_ColdStartToTitleFrame: what a player waits for before the title shows: the runtime and
// its systems made, the project read, the title scene loaded and its first frame drawn
// offscreen. BM_ColdStartSession is the same start as the program makes it (its banks in
// before the first frame, as every headless run does).
//
// BM_JourneyPeakMemory: the whole journey replayed headless (assets/journey/journey.replay);
// reports the process's peak resident memory, which this benchmark alone should be run for:
//   bench_journey --benchmark_filter=PeakMemory

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "engine/audio/audio_system.h"
#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/file_io.h"
#include "engine/core/json_io.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "game/ads/support_ad_offer.h"
#include "game/app/launcher.h"
#include "game/game_components.h"
#include "game/world/player_movement.h"

using namespace game;

using namespace engine;

namespace {

const std::filesystem::path kSource = std::filesystem::path(__FILE__).parent_path().parent_path();

// Named after this process, so that two benchmark runs at once never share (and delete) a
// folder; removed again when the program ends.
std::filesystem::path freshDir(const char* name) {
    static std::vector<std::filesystem::path> made;
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            for (auto& d : made) std::filesystem::remove_all(d, ec);
        });
        return true;
    }();
    (void)cleanup;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    made.push_back(dir);
    return dir;
}

enum class Variant { Base, Longer, Crowded };
constexpr int kCopies = 30;

// An asset folder that is the game's own but for a game scene of the variant: the world's
// parts laid out again (renamed, so that paths still name the originals).
std::filesystem::path variantAssets(Variant variant) {
    const std::filesystem::path src = kSource / "assets";
    if (variant == Variant::Base) return src;
    const std::filesystem::path dir =
        freshDir(variant == Variant::Longer ? "seedling-bench-long" : "seedling-bench-crowd");
    for (auto& e : std::filesystem::directory_iterator(src))
        if (e.path().filename() != "scenes")
            std::filesystem::create_directory_symlink(e.path(), dir / e.path().filename());
    std::filesystem::create_directories(dir / "scenes");
    for (auto& e : std::filesystem::directory_iterator(src / "scenes"))
        if (e.path().filename() != "game.json")
            std::filesystem::create_symlink(e.path(), dir / "scenes" / e.path().filename());
    nlohmann::json scene = nlohmann::json::parse(readFile(src / "scenes" / "game.json").value_or("{}"));
    for (auto& o : scene["objects"]) {
        if (o["name"] != "World") continue;
        nlohmann::json copies = nlohmann::json::array();
        for (auto& part : o["children"]) {
            const std::string name = part["name"];
            const bool followsCamera = name == "Sky" || name == "Clouds" || name == "FarHills" || name == "NearHills";
            const bool plantOrHazard = name == "Plants" || name == "Wasp" || name == "Bird" || name == "Chestnut" ||
                                       name == "Pond" || name == "Field" || name == "Barren";
            if (variant == Variant::Longer ? (followsCamera || name == "SpawnPoints") : !plantOrHazard) continue;
            for (int k = 1; k < kCopies; ++k) {
                nlohmann::json copy = part;
                copy["name"] = name + "#" + std::to_string(k);
                nlohmann::json at = copy.value("position", nlohmann::json::array({0.0, 0.0}));
                at[0] = at[0].get<double>() + (variant == Variant::Longer ? 220.0 * k : 0.2 * k);
                copy["position"] = at;
                copies.push_back(std::move(copy));
            }
        }
        for (auto& c : copies) o["children"].push_back(std::move(c));
    }
    if (Status written = writeFileAtomic(dir / "scenes" / "game.json", scene.dump()); !written)
        throw std::runtime_error(written.error());
    return dir;
}

// The game scene as the program runs it, the seed moved to the spawn point `quarter` quarters
// of the way along the world and settled there.
struct GameScene {
    GameScene(int quarter, bool drawing, Variant variant = Variant::Base, bool heard = false) {
        log::setEcho(false);
        game::registerAllComponents(registry);
        RuntimeDef def;
        def.assetRoot = variantAssets(variant);
        def.dataDirectory = freshDir("seedling-bench-journey");
        rt = std::make_unique<Runtime>(def);
        installSceneBuilder(*rt, registry);
        rt->addSystem<AdsSupportOffer>(*rt);
        AudioSystemDef audio;
        if (heard) audio.output = AudioOutput::Capture;  // neither kept nor written: mixed only
        rt->addSystem<AudioSystem>(*rt, audio)->waitForBanks();
        renderer =
            rt->addSystem<Renderer>(*rt, std::make_unique<OffscreenBackend>(kDesignPixelsWide, kDesignPixelsHigh));
        renderer->setDrawing(drawing);
        if (!rt->loadSceneNow(1)) {
            error = "the game scene did not load";
            return;
        }
        rt->run(2);
        PlayerMovement* player = rt->findFirst<PlayerMovement>();
        SceneObject* spawns = player ? player->spawnPositions.get() : nullptr;
        if (!spawns || spawns->children().empty()) {
            error = "the game scene has no spawn points";
            return;
        }
        std::vector<Vec3> places;
        for (auto& c : spawns->children()) places.push_back(c->position());
        std::sort(places.begin(), places.end(), [](const Vec3& a, const Vec3& b) { return a.x < b.x; });
        const Vec3 at = places[static_cast<size_t>(quarter) * (places.size() - 1) / 4];
        player->object().setPosition(at);
        if (RigidBody* body = player->rb.get()) body->setVelocity({0, 0});
        rt->run(180);  // landed, the camera caught up, the start fades done
        // The build list's scenes are parsed ahead on low-priority threads; on one core, what is
        // left of that (the long world's file is 30 times the size) would be timed as the frame's.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        if (player->isDead) error = "the seed died at x " + std::to_string(at.x);
        x = at.x;
    }
    ComponentRegistry registry;
    std::unique_ptr<Runtime> rt;
    Renderer* renderer = nullptr;
    std::string error;
    float x = 0;
};

void gameSceneFrame(benchmark::State& state, bool drawing, Variant variant = Variant::Base, bool heard = false) {
    GameScene s(static_cast<int>(state.range(0)), drawing, variant, heard);
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) s.rt->step();
    state.counters["x_m"] = s.x;
    if (drawing) {
        const Renderer::FrameStats& f = s.renderer->lastFrameStats();
        state.counters["draws"] = f.drawn;
        state.counters["asked"] = f.asked;    // bounds asked for: those near the view
        state.counters["listed"] = f.listed;  // moved since the frame before
    }
}

void BM_GameSceneLogicFrame(benchmark::State& state) { gameSceneFrame(state, false); }
void BM_GameSceneHeardLogicFrame(benchmark::State& state) { gameSceneFrame(state, false, Variant::Base, true); }
void BM_GameSceneDrawnFrame(benchmark::State& state) { gameSceneFrame(state, true); }
void BM_LongWorldDrawnFrame(benchmark::State& state) { gameSceneFrame(state, true, Variant::Longer); }
void BM_LongWorldLogicFrame(benchmark::State& state) { gameSceneFrame(state, false, Variant::Longer); }
void BM_CrowdedWorldDrawnFrame(benchmark::State& state) { gameSceneFrame(state, true, Variant::Crowded); }

void alongTheWorld(benchmark::internal::Benchmark* b) { b->DenseRange(0, 4); }

void BM_ColdStartToTitleFrame(benchmark::State& state) {
    log::setEcho(false);
    const std::filesystem::path dir = freshDir("seedling-bench-cold");
    for (auto _ : state) {
        ComponentRegistry registry;
        game::registerAllComponents(registry);
        RuntimeDef def;
        def.dataDirectory = dir;
        Runtime rt(def);
        installSceneBuilder(rt, registry);
        rt.addSystem<AdsSupportOffer>(rt);
        rt.systemOrAdd<AudioSystem>();
        rt.addSystem<Renderer>(rt, std::make_unique<OffscreenBackend>(kDesignPixelsWide, kDesignPixelsHigh));
        if (!rt.loadSceneNow(0)) {
            state.SkipWithError("the title scene did not load");
            return;
        }
        rt.step();
    }
}

void BM_ColdStartSession(benchmark::State& state) {
    log::setEcho(false);
    game::LaunchOptions options;
    options.headless = true;
    options.dataDir = freshDir("seedling-bench-session").string();
    options.screenshotFile = "x.png";  // drawn, as a run that takes a picture is; never written
    for (auto _ : state) {
        int exitCode = 0;
        auto session = game::Session::start(options, exitCode);
        if (!session) {
            state.SkipWithError("the program did not start");
            return;
        }
        session->step();
    }
}

// New Game's switch from the title to the game scene, as a player sees it: the longest of the
// frames from the one that asks for the switch to the fifth after (the unload, the build, the
// first frames of the new scene). Reported per switch; the other frames of the run are not.
void BM_SceneSwitchLongestStep(benchmark::State& state) {
    log::setEcho(false);
    ComponentRegistry registry;
    game::registerAllComponents(registry);
    RuntimeDef def;
    def.dataDirectory = freshDir("seedling-bench-switch");
    Runtime rt(def);
    installSceneBuilder(rt, registry);
    rt.addSystem<AdsSupportOffer>(rt);
    rt.systemOrAdd<AudioSystem>().waitForBanks();
    rt.addSystem<Renderer>(rt, std::make_unique<OffscreenBackend>(kDesignPixelsWide, kDesignPixelsHigh));
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!rt.loadSceneNow(0)) {
            state.SkipWithError("the title scene did not load");
            return;
        }
        rt.run(30);
        // The title in sight for a moment before each New Game, as a player has it: the other
        // scenes are parsed ahead from the end of the first scene's first frame and half a second
        // after each later switch (the world again after each visit to it, since a built scene's
        // parse is let go), and on one core 30 frames back to back leave those low-priority
        // threads a tenth of it. Frames go on meanwhile, as in a
        // window: a processor left idle is slower to the switch than a player's.
        for (const auto shown = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - shown < std::chrono::milliseconds(300);)
            rt.step();
        state.ResumeTiming();
        rt.loadScene(1);
        double worst = 0;
        for (int i = 0; i < 6; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            rt.step();
            worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        state.SetIterationTime(worst);
        longest = std::max(longest, worst);
    }
    state.counters["longest_ms"] = longest * 1000;
}

void BM_JourneyPeakMemory(benchmark::State& state) {
    log::setEcho(false);
    game::LaunchOptions options;
    options.headless = true;
    options.language = "en";
    options.replayFile = (kSource / "assets" / "journey" / "journey.replay").string();
    options.dataDir = freshDir("seedling-bench-memory").string();
    unsigned long long frames = 0;
    for (auto _ : state) {
        int exitCode = 0;
        auto session = game::Session::start(options, exitCode);
        if (!session) {
            state.SkipWithError("the journey did not start");
            return;
        }
        while (!session->done()) session->step();
        frames = session->frame();
        session->finish();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxRSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux: kilobytes
    state.counters["frames"] = static_cast<double>(frames);
}

}  // namespace

BENCHMARK(BM_GameSceneLogicFrame)->Apply(alongTheWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameSceneHeardLogicFrame)->Apply(alongTheWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameSceneDrawnFrame)->Apply(alongTheWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongWorldLogicFrame)->Apply(alongTheWorld)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongWorldDrawnFrame)->Apply(alongTheWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdedWorldDrawnFrame)->Apply(alongTheWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartToTitleFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneSwitchLongestStep)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartSession)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JourneyPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
