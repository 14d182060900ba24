#pragma once
// Measuring rendered sound in tests: energy of windows of a capture and of a bus meter.

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"

namespace audio_probe {

inline constexpr int kRate = 48000;

// Mean square of both channels over [from, to) seconds of interleaved stereo samples.
inline double meanSquare(const std::vector<float>& s, double from, double to) {
    size_t a = static_cast<size_t>(from * kRate) * 2, b = static_cast<size_t>(to * kRate) * 2;
    b = std::min(b, s.size());
    if (a >= b) return 0;
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(s[i]) * s[i];
    return sum / static_cast<double>(b - a);
}

// Share of the energy above about 3 kHz (left channel): the signal through a 4th-order
// high-pass (two Butterworth biquads), so the strong low end cannot leak into the figure.
inline double highFrequencyShare(const std::vector<float>& s, double from, double to) {
    size_t a = static_cast<size_t>(from * kRate), b = std::min(static_cast<size_t>(to * kRate), s.size() / 2);
    const double w = 2 * 3.14159265358979 * 3000.0 / kRate, alpha = std::sin(w) / (2 * 0.7071), cw = std::cos(w);
    const double a0 = 1 + alpha, b0 = (1 + cw) / 2 / a0, b1 = -(1 + cw) / a0, b2 = b0, a1 = -2 * cw / a0,
                 a2 = (1 - alpha) / a0;
    double x1[2] = {0, 0}, x2[2] = {0, 0}, y1[2] = {0, 0}, y2[2] = {0, 0}, hi = 0, all = 0;
    for (size_t i = a; i < b; ++i) {
        double x = s[2 * i], v = x;
        for (int k = 0; k < 2; ++k) {
            double y = b0 * v + b1 * x1[k] + b2 * x2[k] - a1 * y1[k] - a2 * y2[k];
            x2[k] = x1[k], x1[k] = v, y2[k] = y1[k], y1[k] = y;
            v = y;
        }
        hi += v * v;
        all += x * x;
    }
    return all > 0 ? hi / all : 0;
}

// Mean square a bus delivered while `render` ran.
template <class Fn>
double busMeanSquare(const engine::Bus& bus, Fn&& render) {
    engine::BusMeterReading before = bus.meter();
    render();
    engine::BusMeterReading after = bus.meter();
    uint64_t frames = after.frames - before.frames;
    return frames ? (after.energy - before.energy) / static_cast<double>(frames) : 0.0;
}

// Renders `seconds` through the system's capture device.
inline void renderSeconds(engine::AudioSystem& audio, double seconds) {
    auto* capture = audio.capture();
    capture->renderFrames(static_cast<long long>(seconds * kRate));
    audio.mixer().collect();
}

// A small project whose sounds are plain tones, so levels are predictable:
//   Beep   SFX, 1 kHz for 0.3 s          Pair  SFX, at most 2 at once, 1 s
//   Hum    Music, 220 Hz until stopped, fade-out 0.5 s, "Level" 0..1 scales it at 1 per second
//   Buzz   SFX, 440 Hz until stopped, no fade-out time
inline const char* kFixtureProject = R"({"banks": [{"name": "Master",
  "buses": ["bus:/", "bus:/Music", "bus:/SFX"],
  "events": [
    {"path": "event:/SFX/Beep", "guid": "{00000000-0000-0000-0000-000000000001}", "bus": "bus:/SFX",
     "sound": {"layers": [{"wave": "sine", "freq": 1000, "gain": 0.5, "attack": 0.001, "sustain": 1,
                           "hold": 0.3, "decay": 0.01, "release": 0.01}]}},
    {"path": "event:/SFX/Pair", "guid": "{00000000-0000-0000-0000-000000000002}", "bus": "bus:/SFX",
     "maxVoices": 2,
     "sound": {"layers": [{"wave": "sine", "freq": 700, "gain": 0.3, "attack": 0.001, "sustain": 1,
                           "hold": 1.0, "decay": 0.01, "release": 0.01}]}},
    {"path": "event:/Music/Hum", "guid": "{00000000-0000-0000-0000-000000000003}", "bus": "bus:/Music",
     "fadeOut": 0.5,
     "parameters": [{"name": "Level", "min": 0, "max": 1, "initial": 1, "seekSpeed": 1}],
     "sound": {"layers": [{"wave": "sine", "freq": 220, "gain": 0.5, "attack": 0.001, "sustain": 1,
                           "hold": 60, "decay": 0.01, "release": 1.0,
                           "follow": [{"param": "Level", "gain": [0, 1]}]}]}},
    {"path": "event:/SFX/Buzz", "guid": "{00000000-0000-0000-0000-000000000004}", "bus": "bus:/SFX",
     "fadeOut": 0,
     "sound": {"layers": [{"wave": "sine", "freq": 440, "gain": 0.5, "attack": 0.001, "sustain": 1,
                           "hold": 60, "decay": 0.01, "release": 0.01}]}}
  ]}]})";

inline std::filesystem::path writeProject(const std::filesystem::path& dir, const std::string& text = kFixtureProject) {
    auto file = dir / "project.json";
    std::ofstream(file) << text;
    return file;
}

// An audio system in a runtime of its own that steps no frames: the test drives the sound by
// hand (update, renderSeconds).
struct AudioRig {
    explicit AudioRig(const engine::AudioSystemDef& def)
        : audio(*runtime.addSystem<engine::AudioSystem>(runtime, def)) {}
    engine::Runtime runtime;
    engine::AudioSystem& audio;
};

// A capture system over `project` with every bank loaded.
inline engine::AudioSystemDef captureDef(const std::filesystem::path& project) {
    engine::AudioSystemDef def;
    def.project = project;
    def.output = engine::AudioOutput::Capture;
    def.keepCapture = true;
    return def;
}

}  // namespace audio_probe
