// A settings slider dragged for 600 frames: what each frame costs the game thread, and how many
// fsyncs land on it (none: the settings file is written by the background writer once the drag
// has settled). fsync is counted by thread through an interposed definition.
//
// One iteration is a drag: 600 frames, each setting the music volume as the slider does, then
// the frames a change waits to settle; counters: fsyncs on the game thread and on others per drag.

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "engine/core/async_file_writer.h"
#include "engine/core/log.h"
#include "engine/core/preferences.h"
#include "engine/core/runtime.h"

namespace {
std::atomic<std::thread::id> g_gameThread;
std::atomic<uint64_t> g_gameThreadSyncs{0}, g_otherSyncs{0};
}  // namespace

// Every fsync of the program comes here first (the engine's libraries are linked statically).
extern "C" int fsync(int fd) {
    using Fn = int (*)(int);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fsync"));
    (std::this_thread::get_id() == g_gameThread.load() ? g_gameThreadSyncs : g_otherSyncs).fetch_add(1);
    return real(fd);
}

namespace {

constexpr int kDragFrames = 600;

void BM_SliderDragFrames(benchmark::State& state) {
    engine::log::setEcho(false);
    g_gameThread = std::this_thread::get_id();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("seedling-bench-" + std::to_string(::getpid()));
    engine::RuntimeDef def;
    def.dataDirectory = dir;
    def.fixedFrameTime = 1.0 / 60;
    uint64_t drags = 0;
    {
        engine::Runtime rt(def);
        // Argument 1: the store writes in the game thread at the end of every changed frame,
        // as it did before it had the background writer (the figure to compare with).
        if (state.range(0) == 1) rt.prefs().setWriter(nullptr);
        const uint64_t syncs0 = g_gameThreadSyncs, other0 = g_otherSyncs;
        for (auto _ : state) {
            for (int f = 0; f < kDragFrames; ++f) {
                rt.prefs().setFloat("bus:/Music", static_cast<float>(f) / kDragFrames);
                rt.step();
            }
            for (uint64_t f = 0; f <= engine::Preferences::kSettleFrames; ++f) rt.step();
            ++drags;
            state.PauseTiming();  // the settled write lands before the next drag begins
            rt.fileWriter().flush();
            state.ResumeTiming();
        }
        rt.fileWriter().flush();
        state.counters["game_thread_fsyncs_per_drag"] =
            static_cast<double>(g_gameThreadSyncs - syncs0) / static_cast<double>(drags);
        state.counters["worker_fsyncs_per_drag"] =
            static_cast<double>(g_otherSyncs - other0) / static_cast<double>(drags);
        state.counters["frames_per_drag"] = kDragFrames + engine::Preferences::kSettleFrames + 1;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SliderDragFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
