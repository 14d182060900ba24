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
// semitonesToRatio for the small offsets of a vibrato (|semitones| <= 2): a short series
// instead of exp2, as it runs for every voice many times a second.
inline float smallSemitoneRatio(float semitones) {
    float y = semitones * (0.69314718f / 12.0f);
    return 1.0f + y * (1.0f + y * (0.5f + y * (1.0f / 6.0f + y * (1.0f / 24.0f))));
}
inline float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// sin(2*pi*phase) for phase in [0, 1); a refined parabola, about 0.1% off, far cheaper than sinf.
inline float sine01(float phase) {
    float x = phase - (phase < 0.5f ? 0.0f : 1.0f);  // a select of constants: loops of it vectorise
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

// One oscillator. The phase is a 32-bit fixed-point fraction of a cycle: its accumulation
// wraps by itself and costs one integer add, which keeps the per-sample dependency chain short.
struct Oscillator {
    uint32_t phase = 0;
    float modPhase = 0;

    static uint32_t increment(float dt) { return static_cast<uint32_t>(static_cast<double>(dt) * 4294967296.0); }
    void setPhase(float cycles) { phase = increment(cycles - std::floor(cycles)); }
    float phase01() const { return static_cast<float>(phase) * (1.0f / 4294967296.0f); }

    // One sample of a fixed wave; `dt` is frequency / sample rate (at most 0.49), `inc` the same
    // as a fixed-point step.
    template <Wave W>
    float step(float dt, uint32_t inc, Noise& noise, float fmRatio = 2.0f, float fmIndex = 0.0f) {
        float p = phase01();
        float out;
        if constexpr (W == Wave::Sine) out = sine01(p);
        else if constexpr (W == Wave::Triangle) out = 4.0f * std::fabs(p - 0.5f) - 1.0f;
        else if constexpr (W == Wave::Saw) out = 2.0f * p - 1.0f - polyBlep(p, dt);
        else if constexpr (W == Wave::Square) {
            float p2 = static_cast<float>(phase + 0x80000000u) * (1.0f / 4294967296.0f);
            out = (p < 0.5f ? 1.0f : -1.0f) + polyBlep(p, dt) - polyBlep(p2, dt);
        } else if constexpr (W == Wave::Noise) out = noise.white();
        else if constexpr (W == Wave::Pink) out = noise.pink();
        else {
            float m = sine01(modPhase) * fmIndex;
            modPhase += dt * fmRatio;
            modPhase -= static_cast<float>(static_cast<int>(modPhase));
            float q = p + m;
            q -= std::floor(q);
            out = sine01(q);
        }
        phase += inc;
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
    float m_distance = 0;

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
                    m_distance = 1.0f - sustain;
                    stage = Stage::Decay;
                }
                break;
            case Stage::Decay:
                // The distance to the sustain level shrinks geometrically; only it is carried.
                m_distance *= decayCoef;
                level = sustain + m_distance;
                if (m_distance < 1e-4f) {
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

    // Advances `n` samples at once and returns the level at the end. Callers interpolate
    // within the run; over a few dozen samples the difference to the exact curve is inaudible.
    float advance(int n) {
        while (n > 0) {
            switch (stage) {
                case Stage::Idle:
                case Stage::Done: level = 0; return 0;
                case Stage::Attack: {
                    int steps = static_cast<int>(std::ceil((1.0f - level) / attackStep));
                    int m = steps < n ? steps : n;
                    level += attackStep * static_cast<float>(m);
                    n -= m;
                    if (level >= 1.0f || m == steps) {
                        level = 1.0f;
                        m_distance = 1.0f - sustain;
                        stage = Stage::Decay;
                    }
                    break;
                }
                case Stage::Decay:
                    m_distance *= power(decayCoef, n);
                    level = sustain + m_distance;
                    if (m_distance < 1e-4f) {
                        level = sustain;
                        stage = sustain <= 0.0f ? Stage::Done : Stage::Sustain;
                    }
                    n = 0;
                    break;
                case Stage::Sustain:
                    level = sustain;
                    n = 0;
                    break;
                case Stage::Release:
                    level *= power(releaseCoef, n);
                    if (level < 1e-4f) {
                        level = 0;
                        stage = Stage::Done;
                    }
                    n = 0;
                    break;
            }
        }
        return level;
    }

    static float power(float coef, int n) {
        float r = 1.0f;
        // Square-and-multiply: n is at most a block, so a handful of multiplies.
        for (float b = coef; n > 0; n >>= 1, b *= b)
            if (n & 1) r *= b;
        return r;
    }

    static float coefFor(float seconds, float sampleRate) {
        if (seconds <= 0) return 0;
        return std::exp(-6.9077553f / (seconds * sampleRate));  // ln(1000): -60 dB over `seconds`
    }
};

enum class FilterType : uint8_t { None, LowPass, HighPass, BandPass };

// Topology-preserving state-variable filter: stable under fast cutoff changes (sweeps,
// parameters). The state update is written as a 2x2 matrix so each state depends on the last
// through two multiply-adds only.
struct Svf {
    float ic1 = 0, ic2 = 0;
    float a1 = 1, a2 = 0, a3 = 0, k = 1.414f;
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, b1 = 0, b2 = 0;

    void set(float cutoff, float q, float sampleRate) {
        float limit = sampleRate * 0.45f;
        if (cutoff > limit) cutoff = limit;
        if (cutoff < 10.0f) cutoff = 10.0f;
        float g = std::tan(kPi * cutoff / sampleRate);
        k = 1.0f / (q > 0.05f ? q : 0.05f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
        m11 = 2.0f * a1 - 1.0f;
        m12 = -2.0f * a2;
        m21 = 2.0f * a2;
        m22 = 1.0f - 2.0f * a3;
        b1 = 2.0f * a2;
        b2 = 2.0f * a3;
    }
    void copyCoefficients(const Svf& o) {
        float keep1 = ic1, keep2 = ic2;
        *this = o;
        ic1 = keep1;
        ic2 = keep2;
    }

    // Filters a run in place. Over a run the coefficients are fixed, so the filter is one linear
    // system and can be taken four samples at a time: the state jumps straight from n to n + 4
    // through M^4 (one multiply and two adds of carried chain per four samples), and each output
    // is the state at the start of its group seen through c*M^j plus the impulse response over
    // the group's earlier inputs. Apart from that short chain every loop below is independent
    // from group to group, so the compiler vectorises them. Only the rounding differs from
    // stepping sample by sample.
    template <FilterType T>
    void run(float* buf, int n) {
        // Output y = c1*ic1 + c2*ic2 + d*v0 for the chosen response.
        float c1, c2, d;
        if constexpr (T == FilterType::LowPass) c1 = a2, c2 = 1.0f - a3, d = a3;
        else if constexpr (T == FilterType::BandPass) c1 = a1, c2 = -a2, d = a2;
        else c1 = -k * a1 - a2, c2 = k * a2 - (1.0f - a3), d = 1.0f - k * a2 - a3;
        // Output rows c*M^j and the impulse response h (h0 = d, h[j] = c*M^(j-1)*b).
        const float p10 = c1, p20 = c2;
        const float p11 = p10 * m11 + p20 * m21, p21 = p10 * m12 + p20 * m22;
        const float p12 = p11 * m11 + p21 * m21, p22 = p11 * m12 + p21 * m22;
        const float p13 = p12 * m11 + p22 * m21, p23 = p12 * m12 + p22 * m22;
        const float h0 = d, h1 = p10 * b1 + p20 * b2, h2 = p11 * b1 + p21 * b2, h3 = p12 * b1 + p22 * b2;
        // Input i of a group reaches the state at the next group through M^(3-i)*b.
        const float g13 = b1, g23 = b2;
        const float g12 = m11 * g13 + m12 * g23, g22 = m21 * g13 + m22 * g23;
        const float g11 = m11 * g12 + m12 * g22, g21 = m21 * g12 + m22 * g22;
        const float g10 = m11 * g11 + m12 * g21, g20 = m21 * g11 + m22 * g21;
        const float s11 = m11 * m11 + m12 * m21, s12 = m11 * m12 + m12 * m22;
        const float s21 = m21 * m11 + m22 * m21, s22 = m21 * m12 + m22 * m22;
        const float q11 = s11 * s11 + s12 * s21, q12 = s11 * s12 + s12 * s22;
        const float q21 = s21 * s11 + s22 * s21, q22 = s21 * s12 + s22 * s22;

        constexpr int kGroups = 16;  // groups of four per pass, so the scratch stays on the stack
        float in1[kGroups], in2[kGroups], st1[kGroups], st2[kGroups];
        float s1 = ic1, s2 = ic2;
        int i = 0;
        while (n - i >= 4) {
            const int groups = (n - i) / 4 < kGroups ? (n - i) / 4 : kGroups;
            float* __restrict v = buf + i;
            for (int g = 0; g < groups; ++g) {
                const float v0 = v[4 * g], v1 = v[4 * g + 1], v2 = v[4 * g + 2], v3 = v[4 * g + 3];
                in1[g] = (g10 * v0 + g11 * v1) + (g12 * v2 + g13 * v3);
                in2[g] = (g20 * v0 + g21 * v1) + (g22 * v2 + g23 * v3);
            }
            for (int g = 0; g < groups; ++g) {  // the only carried chain
                st1[g] = s1;
                st2[g] = s2;
                const float n1 = q11 * s1 + (q12 * s2 + in1[g]), n2 = q22 * s2 + (q21 * s1 + in2[g]);
                s1 = n1;
                s2 = n2;
            }
            for (int g = 0; g < groups; ++g) {
                const float v0 = v[4 * g], v1 = v[4 * g + 1], v2 = v[4 * g + 2], v3 = v[4 * g + 3];
                const float a = st1[g], b = st2[g];
                v[4 * g] = (p10 * a + p20 * b) + h0 * v0;
                v[4 * g + 1] = (p11 * a + p21 * b) + (h1 * v0 + h0 * v1);
                v[4 * g + 2] = (p12 * a + p22 * b) + ((h2 * v0 + h1 * v1) + h0 * v2);
                v[4 * g + 3] = (p13 * a + p23 * b) + ((h3 * v0 + h2 * v1) + (h1 * v2 + h0 * v3));
            }
            i += 4 * groups;
        }
        ic1 = s1;
        ic2 = s2;
        for (; i < n; ++i) buf[i] = step<T>(buf[i]);
    }

    template <FilterType T>
    float step(float v0) {
        // Band (v1) and low (v2) outputs from the old state; they are off the carried chain.
        float v1 = a1 * ic1 - a2 * ic2 + a2 * v0;
        float v2 = a2 * ic1 + (1.0f - a3) * ic2 + a3 * v0;
        float n1 = m11 * ic1 + (m12 * ic2 + b1 * v0);
        float n2 = m22 * ic2 + (m21 * ic1 + b2 * v0);
        ic1 = n1;
        ic2 = n2;
        if constexpr (T == FilterType::LowPass) return v2;
        else if constexpr (T == FilterType::HighPass) return v0 - k * v1 - v2;
        else if constexpr (T == FilterType::BandPass) return v1;
        else return v0;
    }
    float process(float v0, FilterType type) {
        switch (type) {
            case FilterType::LowPass: return step<FilterType::LowPass>(v0);
            case FilterType::HighPass: return step<FilterType::HighPass>(v0);
            case FilterType::BandPass: return step<FilterType::BandPass>(v0);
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
