// The save file: encoding and decoding a record whose three maps hold 1,000 entries each
// (the same record as tests/data/nrbf/generator/Timing.cs times with the reference serializer),
// and what a save costs the game thread, written in place or handed to the background writer.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/async_file_writer.h"
#include "engine/core/sha256.h"
#include "engine/serialization/nrbf_reader.h"
#include "game/save/save_codec.h"
#include "game/save/save_writer.h"

using namespace game;

namespace {

SerializedGame bigRecord(int entries = 1000) {
    SerializedGame g;
    g.progress = 40;
    g.playerPosition = {12.5f, -3.25f, 0.0f};
    const char* prefixes[] = {"plant", "hint", "trigger"};
    SerializedDictionary<std::string, bool>* maps[] = {&g.plantUnlocked, &g.plantHinted, &g.isTriggered};
    for (int m = 0; m < 3; ++m) {
        engine::OrderedMap<std::string, bool> map;
        for (int i = 0; i < entries; ++i) {
            std::string key = prefixes[m];
            key.append("_").append(std::to_string(i));
            map.set(key, i % 3 == 0);
        }
        *maps[m] = map;
    }
    return g;
}

void BM_SaveWriteAndReadBack(benchmark::State& state) {
    const SerializedGame g = bigRecord();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string file = encodeSaveGame(g);
        SerializedGame back = decodeSaveGame(file);
        bytes = file.size();
        benchmark::DoNotOptimize(back.isTriggered.Keys->data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveWriteAndReadBack)->Unit(benchmark::kMicrosecond);

void BM_SaveEncode(benchmark::State& state) {
    const SerializedGame g = bigRecord();
    for (auto _ : state) {
        std::string file = encodeSaveGame(g);
        benchmark::DoNotOptimize(file.data());
    }
}
BENCHMARK(BM_SaveEncode)->Unit(benchmark::kMicrosecond);

void BM_SaveDecode(benchmark::State& state) {
    const std::string file = encodeSaveGame(bigRecord());
    for (auto _ : state) {
        SerializedGame back = decodeSaveGame(file);
        benchmark::DoNotOptimize(back.plantUnlocked.Keys->data());
    }
}
BENCHMARK(BM_SaveDecode)->Unit(benchmark::kMicrosecond);

// The general reader on the same file: what a save in another writer's form goes through.
void BM_NrbfReadGraph(benchmark::State& state) {
    const std::string file = encodeSaveGame(bigRecord());
    for (auto _ : state) {
        engine::nrbf::ReadResult r = engine::nrbf::readNrbfView(file);
        if (!r.ok()) state.SkipWithError(r.describe().c_str());
        benchmark::DoNotOptimize(r.graph->objects().data());
    }
}
BENCHMARK(BM_NrbfReadGraph)->Unit(benchmark::kMicrosecond);

void BM_SaveJsonCopy(benchmark::State& state) {
    const SerializedGame g = bigRecord();
    for (auto _ : state) {
        std::string text = toJson(g);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SaveJsonCopy)->Unit(benchmark::kMicrosecond);

// The integrity record's digest over a save-sized file: the plain rounds (0) and what sha256
// takes on this processor (1).
void BM_Sha256(benchmark::State& state) {
    const std::string bytes = encodeSaveGame(bigRecord());
    for (auto _ : state) {
        auto d = state.range(0) == 0 ? engine::sha256Plain(bytes) : engine::sha256(bytes);
        benchmark::DoNotOptimize(d.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A fresh directory for the files, under $TMPDIR (or /tmp): where it lies decides what an fsync costs.
std::filesystem::path benchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "seedling-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// A whole save on the calling thread, as the game did it before the background writer: encode,
// JSON copy, integrity record (the files on disk read and matched), three temporary files and
// their fsyncs, renames, two directory fsyncs.
void saveFilesSynchronous(benchmark::State& state, const SerializedGame& g) {
    std::filesystem::path dir = benchDir();
    for (auto _ : state) {
        engine::Status saved = writeSaveFiles(dir, g);
        if (!saved) state.SkipWithError(saved.error().c_str());
    }
    std::filesystem::remove_all(dir);
}
void BM_SaveFilesSynchronous(benchmark::State& state) { saveFilesSynchronous(state, bigRecord()); }
BENCHMARK(BM_SaveFilesSynchronous)->Unit(benchmark::kMicrosecond);

// The same for a save the size of a finished journey's (ten names a map, 2 KB): its fsyncs are
// most of what it costs.
void BM_SaveFilesSynchronousJourneySized(benchmark::State& state) { saveFilesSynchronous(state, bigRecord(10)); }
BENCHMARK(BM_SaveFilesSynchronousJourneySized)->Unit(benchmark::kMicrosecond);

// The game thread's share of a save through SaveWriter: the record moved in and handed over.
// The worker meanwhile writes (and a newer save replaces one not yet begun); building the
// record, which the game does anyway, is left out.
void BM_SaveQueueHandOver(benchmark::State& state) {
    const SerializedGame g = bigRecord();
    std::filesystem::path dir = benchDir();
    {
        engine::AsyncFileWriter files;
        SaveWriter saves(files);
        for (auto _ : state) {
            state.PauseTiming();
            SerializedGame record = g;
            state.ResumeTiming();
            saves.queueSaveFiles(dir, std::move(record));
        }
        state.counters["dropped"] = static_cast<double>(files.dropped());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveQueueHandOver)->Unit(benchmark::kMicrosecond);

// The same with the record copied in, for a caller that keeps its own.
void BM_SaveQueueHandOverCopy(benchmark::State& state) {
    const SerializedGame g = bigRecord();
    std::filesystem::path dir = benchDir();
    {
        engine::AsyncFileWriter files;
        SaveWriter saves(files);
        for (auto _ : state) saves.queueSaveFiles(dir, g);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveQueueHandOverCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
