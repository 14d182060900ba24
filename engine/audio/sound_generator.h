#pragma once
// Sound generators: the running form of a recipe. One generator per playing event instance.
// Made on the game thread, then owned and run by the mixer on the audio thread.

#include <cstdint>
#include <memory>

namespace engine {

struct SoundRecipe;
struct ParameterDef;
struct EventDescription;

// Largest number of frames a generator is asked for in one call.
inline constexpr int kMaxBlockFrames = 256;

// Gains across a block, per channel: frame i is scaled by left + leftStep * i (and so right).
struct GainRamp {
    float left = 1, leftStep = 0, right = 1, rightStep = 0;
};

class SoundGenerator {
public:
    virtual ~SoundGenerator() = default;
    SoundGenerator() = default;
    SoundGenerator(const SoundGenerator&) = delete;
    SoundGenerator& operator=(const SoundGenerator&) = delete;

    // Adds `frames` (<= kMaxBlockFrames) interleaved stereo frames to `out`. `params` holds the
    // event's current parameter values in declaration order. Real-time: no allocation, no locks.
    virtual void render(float* out, int frames, const float* params) = 0;
    // The same sound added to `out` already scaled by `gains`, in one pass; false when this
    // generator does not offer it (the mixer then renders into a block of its own, checks it
    // and scales it). Only for generators whose output cannot go bad (NaN or infinite).
    virtual bool addScaled(float* out, int frames, const float* params, const GainRamp& gains) {
        (void)out, (void)frames, (void)params, (void)gains;
        return false;
    }
    // Lets held notes ring out and starts no new ones (a stop that allows a fade-out).
    virtual void release() = 0;
    // True once the sound has nothing more to say; looping music never ends by itself.
    virtual bool finished() const = 0;
};

// Builds the generator of a recipe. `seed` varies the random detail (pitch variation, noise)
// between plays of the same event while keeping renders reproducible.
std::unique_ptr<SoundGenerator> makeGenerator(const SoundRecipe& recipe, float sampleRate, uint32_t seed);
// The generator for one play of an event: its rendered samples when it has them, else live.
std::unique_ptr<SoundGenerator> makeGenerator(const EventDescription& event, float sampleRate, uint32_t seed);

}  // namespace engine
