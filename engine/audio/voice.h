#pragma once
// A voice: one playing instance of an event inside the mixer, and the small state it shares with
// the handles on the game thread. The shared state is atomics only, so neither side waits.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/audio/sound_generator.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/math.h"

namespace engine {

struct EventDescription;

enum class PlaybackState : uint8_t { Idle, Playing, Stopping, Stopped };
enum class StopMode : uint8_t { AllowFadeOut, Immediate };

// Settings of an instance that outlive one play: volume and parameter targets.
struct InstanceState {
    std::atomic<float> volume{1.0f};
    std::atomic<float> pan{0.0f};
    std::atomic<float> distanceGain{1.0f};  // from the listener, for spatial sounds
    std::array<std::atomic<float>, kMaxEventParameters> targets{};
    // Bumped when a value must be taken at once rather than sought towards.
    std::array<std::atomic<uint32_t>, kMaxEventParameters> snaps{};
    // Game thread only: where a spatial sound is, and whether the system places it as the
    // listener moves.
    Vec3 position;
    bool placed = false;
    bool panned = true;
};

// One play of an instance; a new one per start, so a late stop cannot touch a later play.
struct PlayControl {
    std::atomic<uint8_t> stopRequest{0};  // 0 none, 1 fade out, 2 at once
    std::atomic<PlaybackState> state{PlaybackState::Playing};
};

struct Voice {
    std::unique_ptr<SoundGenerator> generator;
    std::shared_ptr<InstanceState> instance;
    std::shared_ptr<PlayControl> control;
    std::shared_ptr<const EventDescription> event;
    int bus = 0;

    // Audio-thread state below.
    std::array<float, kMaxEventParameters> params{};
    std::array<uint32_t, kMaxEventParameters> seenSnaps{};
    float gain = -1;        // last applied gain, -1 before the first block
    float fade = 1;         // 1 playing, falls to 0 while stopping
    float fadeStep = 0;     // per sample
    bool stopping = false;  // stopped by request or stolen: no longer counts against limits
    bool done = false;
    uint64_t order = 0;
};

}  // namespace engine
