#pragma once
// The mixer: float stereo voices summed through a tree of buses into one output.
//
// Threads: `render` runs on the audio thread (or on the game thread for devices that the game
// clock drives); everything else is for the game thread. The two meet only through atomics and
// two lock-free queues (voices in, finished voices back), so the audio thread never waits and
// never frees memory.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/spsc_queue.h"
#include "engine/audio/voice.h"

namespace engine {

struct MixerConfig {
    int sampleRate = 48000;
    // Audible voices at once; further starts steal the oldest.
    int maxVoices = 64;
    int queueCapacity = 512;
};

struct BusMeterReading {
    double energy = 0;    // sum over frames of the mean square of both channels, after the bus volume
    uint64_t frames = 0;  // frames metered so far
    float peak = 0;       // largest sample of the last block
};

class Mixer {
public:
    static constexpr int kMaxBuses = 32;

    explicit Mixer(const MixerConfig& config = {});
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Bus 0 is the root "bus:/" and always exists. `parent` must be an existing bus.
    // Returns the new bus's index, or -1 when the table is full.
    int addBus(int parent);
    int busCount() const { return m_busCount.load(std::memory_order_acquire); }
    void setBusVolume(int bus, float volume);
    float busVolume(int bus) const;
    // Holds the bus's sum (before its volume) at or below `ceiling`; 0 or less lets it through
    // untouched. The peaks it holds are true peaks: between samples too, where a
    // reconstructed wave can swing higher than any sample. A limited bus is late by kMaxBlockFrames frames: it sees
    // that far ahead, so it can turn down before a pile-up arrives rather than after (no sample gets past the ceiling
    // and the gain moves in ramps, so it does not click). Set it before the bus carries sound.
    void setBusLimit(int bus, float ceiling);
    BusMeterReading meter(int bus) const;

    // Hands a voice to the audio thread; false (voice dropped, marked stopped) when the queue is full.
    bool startVoice(std::unique_ptr<Voice> voice);
    // Frees voices that have finished. Game thread; cheap when there is nothing to free.
    void collect();
    int playingVoices() const { return m_playing.load(std::memory_order_relaxed); }

    // Writes `frames` interleaved stereo frames. One caller at a time.
    void render(float* out, int frames);
    // Moves the voices on by `frames` as render() would, for an output nobody hears, and mixes
    // nothing: one-shots end when they would have, a loop (music, a bed of ambience) waits
    // where it is until it is stopped and then ends with its fade, and the meters stand still.
    // One caller at a time, and only in place of render(): a mixer that has been advanced
    // sounds different from one that has rendered throughout.
    void advance(int frames);

    int sampleRate() const { return m_config.sampleRate; }

private:
    struct Bus {
        int parent = 0;
        std::atomic<float> volume{1.0f};
        float appliedVolume = 1.0f;
        // Audio thread: whether a voice or a child bus fed it in this block and in the last.
        bool carried = false;
        bool carriedBefore = false;
        std::atomic<double> energy{0.0};
        std::atomic<uint64_t> frames{0};
        std::atomic<float> peak{0.0f};
        std::array<float, 2 * kMaxBlockFrames> buffer{};
        // The limiter: its ceiling, gain and look-ahead line: the last kMaxBlockFrames frames in,
        // oldest first, with room behind them for a block coming in; and beside each sample of
        // the line its peak between samples too (true peak).
        std::atomic<float> limit{0.0f};
        float limitGain = 1.0f;
        std::array<float, 4 * kMaxBlockFrames> ahead{};
        std::array<float, 4 * kMaxBlockFrames> aheadPeak{};
    };

    void limitBus(Bus& bus, int frames, float ceiling);

    void renderBlock(float* out, int frames);
    void admit(Voice* voice);
    void beginStop(Voice& v, float seconds);
    // Takes the voice's stop request and moves its parameters on; returns its gain target.
    float steerVoice(Voice& v, int frames);
    // Renders the generator into the scratch block; false (voice done) when it blew up.
    bool runGenerator(Voice& v, int frames);
    void renderVoice(Voice& v, int frames);
    // advance()'s share of one voice; true when it is over.
    bool advanceVoice(Voice& v, int frames);
    void retire(size_t slot);

    MixerConfig m_config;
    std::array<Bus, kMaxBuses> m_buses;
    std::atomic<int> m_busCount{1};
    SpscQueue<Voice*> m_incoming;
    SpscQueue<Voice*> m_finished;
    std::vector<Voice*> m_slots;  // audio thread; fixed capacity, nullptr when free
    std::atomic<int> m_playing{0};
    uint64_t m_order = 0;
    std::array<float, 2 * kMaxBlockFrames> m_scratch{};
};

}  // namespace engine
