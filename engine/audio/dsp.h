#pragma once
// Small real-time building blocks of the synthesizer: oscillators, noise, envelopes, filters.
// Everything here is allocation-free and meant to run per sample on the audio thread.

#include <cmath>
#include <cstdint>

namespace engine::dsp {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;

inline float midiToHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }
inline float semitonesToRatio(float semitones) { return std::exp2(semitones / 12.0f); }
inline float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// sin(2*pi*phase) for phase in [0, 1); a refined parabola, about 0.1% off, far cheaper than sinf.
inline float sine01(float phase) {
    float x = phase < 0.5f ? phase : phase - 1.0f;
    float y = 8.0f * x - 16.0f * x * std::fabs(x);
    return 0.225f * (y * std::fabs(y) - y) + y;
}

// Band-limited step correction, so saws and squares do not alias into a harsh fizz.
inline float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

enum class Wave : uint8_t { Sine, Triangle, Saw, Square, Noise, Pink, Fm };

// xorshift: cheap, good enough for noise, and deterministic per seed so renders repeat.
struct Noise {
    uint32_t state = 0x9E3779B9u;
    float white() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }
    // Paul Kellet's economy pink filter over white noise.
    float b0 = 0, b1 = 0, b2 = 0;
    float pink() {
        float w = white();
        b0 = 0.99765f * b0 + w * 0.0990460f;
        b1 = 0.96300f * b1 + w * 0.2965164f;
        b2 = 0.57000f * b2 + w * 1.0526913f;
        return (b0 + b1 + b2 + w * 0.1848f) * 0.25f;
    }
};

// One oscillator; `phase` in [0, 1). For Fm, `fmRatio` and `fmIndex` shape the modulator.
struct Oscillator {
    float phase = 0;
    float modPhase = 0;

    float next(Wave wave, float freq, float sampleRate, Noise& noise, float fmRatio = 2.0f,
               float fmIndex = 0.0f) {
        float dt = freq / sampleRate;
        if (dt > 0.49f) dt = 0.49f;
        float out = 0;
        switch (wave) {
            case Wave::Sine: out = sine01(phase); break;
            case Wave::Triangle: out = 4.0f * std::fabs(phase - 0.5f) - 1.0f; break;
            case Wave::Saw: out = 2.0f * phase - 1.0f - polyBlep(phase, dt); break;
            case Wave::Square: {
                float p2 = phase + 0.5f;
                if (p2 >= 1.0f) p2 -= 1.0f;
                out = (phase < 0.5f ? 1.0f : -1.0f) + polyBlep(phase, dt) - polyBlep(p2, dt);
                break;
            }
            case Wave::Noise: out = noise.white(); break;
            case Wave::Pink: out = noise.pink(); break;
            case Wave::Fm: {
                float m = sine01(modPhase) * fmIndex;
                modPhase += dt * fmRatio;
                modPhase -= std::floor(modPhase);
                float p = phase + m;
                p -= std::floor(p);
                out = sine01(p);
                break;
            }
        }
        phase += dt;
        if (phase >= 1.0f) phase -= 1.0f;
        return out;
    }
};

// Attack (linear), decay and release (exponential, times to -60 dB), sustain level.
// The gate closes on release(); a sound with sustain 0 ends by itself after its decay.
struct Envelope {
    enum class Stage : uint8_t { Idle, Attack, Decay, Sustain, Release, Done };
    Stage stage = Stage::Idle;
    float level = 0;
    float attackStep = 1, decayCoef = 0, sustain = 0, releaseCoef = 0;

    void start(float attack, float decay, float sustainLevel, float releaseTime, float sampleRate) {
        attackStep = attack > 0 ? 1.0f / (attack * sampleRate) : 1.0f;
        decayCoef = coefFor(decay, sampleRate);
        releaseCoef = coefFor(releaseTime, sampleRate);
        sustain = sustainLevel;
        stage = Stage::Attack;
        level = 0;
    }
    void release() {
        if (stage != Stage::Idle && stage != Stage::Done) stage = Stage::Release;
    }
    bool done() const { return stage == Stage::Done; }
    bool active() const { return stage != Stage::Idle && stage != Stage::Done; }

    float next() {
        switch (stage) {
            case Stage::Idle:
            case Stage::Done: return 0;
            case Stage::Attack:
                level += attackStep;
                if (level >= 1.0f) {
                    level = 1.0f;
                    stage = Stage::Decay;
                }
                break;
            case Stage::Decay:
                level = sustain + (level - sustain) * decayCoef;
                if (level - sustain < 1e-4f) {
                    level = sustain;
                    stage = sustain <= 0.0f ? Stage::Done : Stage::Sustain;
                }
                break;
            case Stage::Sustain: level = sustain; break;
            case Stage::Release:
                level *= releaseCoef;
                if (level < 1e-4f) {
                    level = 0;
                    stage = Stage::Done;
                }
                break;
        }
        return level;
    }

    static float coefFor(float seconds, float sampleRate) {
        if (seconds <= 0) return 0;
        return std::exp(-6.9077553f / (seconds * sampleRate));  // ln(1000): -60 dB over `seconds`
    }
};

enum class FilterType : uint8_t { None, LowPass, HighPass, BandPass };

// Topology-preserving state-variable filter: stable under fast cutoff changes (sweeps, parameters).
struct Svf {
    float ic1 = 0, ic2 = 0;
    float a1 = 1, a2 = 0, a3 = 0, k = 1.414f;

    void set(float cutoff, float q, float sampleRate) {
        float limit = sampleRate * 0.45f;
        if (cutoff > limit) cutoff = limit;
        if (cutoff < 10.0f) cutoff = 10.0f;
        float g = std::tan(kPi * cutoff / sampleRate);
        k = 1.0f / (q > 0.05f ? q : 0.05f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    float process(float v0, FilterType type) {
        float v3 = v0 - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        switch (type) {
            case FilterType::LowPass: return v2;
            case FilterType::HighPass: return v0 - k * v1 - v2;
            case FilterType::BandPass: return v1;
            case FilterType::None: break;
        }
        return v0;
    }
};

// Exponential glide from `from` to `to` over `seconds`; stays at `to` afterwards.
struct Glide {
    float value = 0, target = 0, ratio = 1;
    void start(float from, float to, float seconds, float sampleRate) {
        value = from;
        target = to;
        if (seconds <= 0 || from <= 0 || to <= 0 || from == to) {
            value = to > 0 ? to : from;
            ratio = 1;
            return;
        }
        ratio = std::pow(to / from, 1.0f / (seconds * sampleRate));
    }
    // Advances by `n` samples and returns the value at the start of the run.
    float advance(int n) {
        float v = value;
        if (ratio != 1.0f) {
            value *= std::pow(ratio, static_cast<float>(n));
            if ((ratio > 1.0f && value >= target) || (ratio < 1.0f && value <= target)) {
                value = target;
                ratio = 1.0f;
            }
        }
        return v;
    }
};

// Equal-power pan: -1 left, +1 right.
inline void panGains(float pan, float& left, float& right) {
    if (pan < -1) pan = -1;
    if (pan > 1) pan = 1;
    float a = (pan + 1.0f) * 0.25f * kPi;
    left = std::cos(a) * 1.41421356f;
    right = std::sin(a) * 1.41421356f;
}

}  // namespace engine::dsp
