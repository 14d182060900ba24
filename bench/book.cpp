// The plant book on screen: one whole frame (input, steps, layout, drawing offscreen) with the
// book open, still and with a page turning under the pointer (its leaf moving every frame).

#include <cmath>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/ui/page_curl_book.h"
#include "game/game_components.h"
#include "game/save/plant_manager.h"
#include "game/ui/hud_controller.h"

using namespace game;

using namespace engine;

static void BM_BookOpenFrame(benchmark::State& state) {
    bool turning = state.range(0) != 0;
    log::setEcho(false);
    ComponentRegistry registry;
    game::registerAllComponents(registry);
    RuntimeDef def;
    def.dataDirectory = std::filesystem::temp_directory_path() / "seedling-bench-book";
    Runtime rt(def);
    installSceneBuilder(rt, registry);
    rt.addSystem<Renderer>(rt, std::make_unique<OffscreenBackend>());
    auto* cam = rt.createObject("Main Camera");
    cam->setPosition({0, 0, -10});
    cam->addComponent<Camera>();
    for (const char* p : {"UI/GameCanvas", "UI/GameMenus"})
        if (!rt.system<PrefabFactory>()->instantiate(p).ok) {
            state.SkipWithError("the game menus did not load");
            return;
        }
    rt.run(2);
    PlantManager::Instance()->unlockPlant("Flower");
    PlantManager::Instance()->unlockPlant("Root");
    PlantManager::Instance()->showPlantHint("Fern");
    rt.findFirst<HUDController>()->ShowBook();
    auto* book = rt.findPath("GameMenus/BookLayer")->getComponentInChildren<PageCurlBook>(true);
    book->page = 2;
    book->refresh();
    rt.run(3);  // laid out, text made
    if (turning && !book->beginDrag(PageSide::Right, {1205, 90})) {
        state.SkipWithError("no turn");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        // The corner swings back and forth across the spine, so the fold moves every frame.
        if (turning) book->dragTo({667 + 450 * std::sin(static_cast<float>(frame++) * 0.05f), 200});
        rt.step();
    }
}
BENCHMARK(BM_BookOpenFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
