// The runtime core: manager lookups, frames, scene loads.

#include <fstream>

#include <benchmark/benchmark.h>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/core/singleton.h"

namespace {

class BenchManager : public Singleton<BenchManager> {};

struct Spinner : engine::Component {
    float angle = 0;
    float speed = 1;
    void onFrame() override { angle += speed; }
};

engine::RuntimeDef quietDef() {
    engine::log::setEcho(false);
    engine::RuntimeDef def;
    return def;
}

void BM_InstanceCached(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    BenchManager::Instance();
    for (auto _ : state) benchmark::DoNotOptimize(BenchManager::Instance());
}
BENCHMARK(BM_InstanceCached);

void BM_EmptySceneFrame(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    for (auto _ : state) rt.step();
}
BENCHMARK(BM_EmptySceneFrame);

void BM_Frame10kObjects(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    for (int i = 0; i < 10000; ++i) rt.createObject(std::to_string(i))->addComponent<Spinner>();
    rt.step();  // start steps
    for (auto _ : state) rt.step();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Frame10kObjects)->Unit(benchmark::kMicrosecond);

void BM_Load10kObjectSceneFromFile(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    engine::ComponentRegistry registry;
    registry.add<Spinner>("Spinner").field("speed", &Spinner::speed);
    auto file = std::filesystem::temp_directory_path() / "seedling-bench-10k.json";
    {
        std::ofstream out(file);
        out << "{\"objects\": [";
        for (int i = 0; i < 10000; ++i)
            out << (i ? "," : "") << "{\"name\": \"o" << i << "\", \"position\": [" << i << ", 0],"
                << " \"components\": [{\"type\": \"Spinner\", \"speed\": 2}]}";
        out << "]}";
    }
    for (auto _ : state) {
        engine::SceneLoader loader(rt, registry);
        auto r = loader.loadSceneFile(file);
        if (!r.ok) state.SkipWithError("load failed");
        state.PauseTiming();
        for (auto* o : r.roots) rt.destroy(o);
        rt.step();
        state.ResumeTiming();
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_Load10kObjectSceneFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
