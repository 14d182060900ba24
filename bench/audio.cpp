// Mixing cost: 32 voices at 48 kHz stereo must render one second of sound in well under 10 ms
// (over 100 times real time on one core).

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"

using namespace engine;

namespace {

constexpr int kRate = 48000;

// A sustained two-layer voice synthesised live (filtered saw with vibrato over a sine), held
// for a minute; the benchmark starts the voices afresh every 50 seconds of sound so every voice
// sounds for the whole measurement (a fast build runs hundreds of one-second iterations, and
// voices that had fallen silent would flatter it). Voices that follow a parameter
// (footsteps, music) take this path; the other effects play back pre-rendered samples.
const char* kBenchProject = R"({"banks": [{"name": "Master", "buses": ["bus:/", "bus:/SFX"], "events": [
  {"path": "event:/Bench/Voice", "guid": "{00000000-0000-0000-0000-0000000000b1}", "bus": "bus:/SFX", "maxVoices": 64,
   "parameters": [{"name": "P"}],
   "sound": {"pitchVariation": 3, "layers": [
     {"wave": "saw", "freq": 220, "gain": 0.02, "sustain": 1, "hold": 60, "follow": [{"param": "P", "gain": [1, 1]}], "filter": "lowpass", "cutoff": 2000,
      "cutoffEnd": 600, "cutoffSweep": 2, "vibratoRate": 5, "vibratoDepth": 0.2},
     {"wave": "sine", "freq": 440, "gain": 0.02, "sustain": 1, "hold": 60}]}}]}]})";

std::filesystem::path benchProject() {
    auto file = std::filesystem::temp_directory_path() / "seedling-bench-audio.json";
    std::ofstream(file) << kBenchProject;
    return file;
}

void reportRealTime(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kRate);
    // Seconds of sound per second of work.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mix32LiveSynthVoices(benchmark::State& state) {
    log::setEcho(false);
    AudioSystemDef def;
    def.project = benchProject();
    Runtime rt;
    AudioSystem& audio = *rt.addSystem<AudioSystem>(rt, def);
    std::vector<EventInstance> voices(32);
    std::vector<float> out(2 * kRate);
    auto startVoices = [&] {
        for (EventInstance& v : voices) v.stop(StopMode::Immediate);
        audio.mixer().render(out.data(), 4800);  // the stopped ones fade out and leave
        audio.mixer().collect();
        for (EventInstance& v : voices) {
            v = audio.createInstance("event:/Bench/Voice");
            v.start();
        }
        audio.mixer().render(out.data(), 256);
        return audio.mixer().playingVoices() == 32;
    };
    if (!startVoices()) state.SkipWithError("not all 32 voices play");
    int seconds = 0;
    for (auto _ : state) {
        if (++seconds % 50 == 0) {
            state.PauseTiming();
            if (!startVoices()) state.SkipWithError("not all 32 voices play");
            state.ResumeTiming();
        }
        audio.mixer().render(out.data(), kRate);
        benchmark::DoNotOptimize(out.data());
    }
    if (audio.mixer().playingVoices() != 32) state.SkipWithError("voices ended during the measurement");
    reportRealTime(state);
}
BENCHMARK(BM_Mix32LiveSynthVoices)->Unit(benchmark::kMillisecond);

// The game's own effects, retriggered as they end so `range(0)` are always playing, with or
// without the music (`range(1)`) underneath.
void BM_MixGameEffects(benchmark::State& state) {
    log::setEcho(false);
    Runtime rt;
    AudioSystem& audio = *rt.addSystem<AudioSystem>(rt, AudioSystemDef{});
    // The effects' samples too: rendered behind the game at low priority, on one core they can
    // take longer than the measurement, and until then the effects are synthesised live.
    audio.waitForBanks();
    const int effectVoices = static_cast<int>(state.range(0));
    const bool withMusic = state.range(1) != 0;
    const char* effects[] = {"event:/SFX/Player/Jump",  "event:/SFX/Player/Footstep",      "event:/SFX/UI/Turn Page",
                             "event:/SFX/Plant/Grow",   "event:/SFX/Hazard/Bug",           "event:/SFX/Player/Drown",
                             "event:/SFX/UI/Open Book", "event:/SFX/Tunnel/Tunnel Go Down"};
    std::vector<EventInstance> voices;
    for (int i = 0; i < effectVoices; ++i) voices.push_back(audio.createInstance(effects[i % 8]));
    EventInstance music = audio.createInstance("event:/Music/Music");
    music.setParameter("Intensity", 1.0f, true);
    if (withMusic) music.start();
    std::vector<float> out(2 * 4800);
    for (auto _ : state) {
        for (int block = 0; block < 10; ++block) {  // one second in tenths, retriggering between
            for (EventInstance& v : voices)
                if (v.playbackState() != PlaybackState::Playing) {
                    v = audio.createInstance(v.description() ? std::string_view(v.description()->path) : effects[0]);
                    v.start();
                }
            audio.mixer().render(out.data(), 4800);
            audio.mixer().collect();
        }
        benchmark::DoNotOptimize(out.data());
    }
    reportRealTime(state);
}
BENCHMARK(BM_MixGameEffects)
    ->ArgNames({"effects", "music"})
    ->Args({32, 0})
    ->Args({31, 1})
    ->Unit(benchmark::kMillisecond);

void BM_MusicAlone(benchmark::State& state) {
    log::setEcho(false);
    Runtime rt;
    AudioSystem& audio = *rt.addSystem<AudioSystem>(rt, AudioSystemDef{});
    audio.waitForBanks();
    EventInstance music = audio.createInstance("event:/Music/Music");
    music.setParameter("Intensity", 1.0f, true);
    music.start();
    std::vector<float> out(2 * kRate);
    for (auto _ : state) {
        audio.mixer().render(out.data(), kRate);
        benchmark::DoNotOptimize(out.data());
    }
    reportRealTime(state);
}
BENCHMARK(BM_MusicAlone)->Unit(benchmark::kMillisecond);

}  // namespace
