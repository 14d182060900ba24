#include "engine/audio/sound_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/audio/audio_project.h"
#include "engine/audio/dsp.h"
#include "engine/audio/music_score.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/zeroed_buffer.h"

namespace engine {
namespace {

constexpr int kChunk = 32;  // samples between updates of pitch, cutoff and modulation
constexpr int kMaxUnison = 8;

float modPoint(const float ends[2], float t, bool exponential) {
    if (ends[0] == ends[1]) return ends[0];
    if (!exponential) return ends[0] + (ends[1] - ends[0]) * t;
    return ends[0] * std::pow(ends[1] / ends[0], t);
}

struct ModResult {
    float gain = 1, cutoff = 1, pitch = 1;
};

ModResult evalMods(const std::vector<ParamMod>& mods, const float* params) {
    ModResult r;
    for (const ParamMod& m : mods) {
        float t = (params[m.param] - m.from) / (m.to - m.from);
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        r.gain *= modPoint(m.gain, t, false);
        r.cutoff *= modPoint(m.cutoff, t, true);
        r.pitch *= modPoint(m.pitch, t, true);
    }
    return r;
}

// One playing tone: unison oscillators, envelope, stereo filter, glides and LFOs.
class ToneVoice {
public:
    void start(const ToneRecipe& r, float freq, float gateSeconds, float velocity, float sampleRate, uint32_t seed) {
        m_recipe = &r;
        m_sampleRate = sampleRate;
        m_noise.state = seed | 1u;
        m_velocity = velocity;
        m_baseFreq = freq;
        m_gateSeconds = gateSeconds;
        m_delay = static_cast<int64_t>(r.delay * sampleRate);
        m_repeatsLeft = r.repeat;
        m_repeatIndex = 0;
        m_active = true;
        m_released = false;
        m_lfoPhase = 0;
        m_tremPhase = 0;
        m_age = 0;
        int n = std::clamp(r.unison, 1, kMaxUnison);
        for (int i = 0; i < n; ++i) {
            float spread = n > 1 ? (static_cast<float>(i) / static_cast<float>(n - 1)) * 2.0f - 1.0f : 0.0f;
            m_detune[i] = dsp::semitonesToRatio(spread * r.detune * 0.5f / 100.0f);
            dsp::panGains(std::clamp(r.pan + spread * 0.7f, -1.0f, 1.0f), m_left[i], m_right[i]);
            float norm = 1.0f / std::sqrt(static_cast<float>(n));
            m_left[i] *= norm;
            m_right[i] *= norm;
            // Random start phases keep unison copies from summing into a click.
            m_osc[i].setPhase(n > 1 ? (m_noise.white() * 0.5f + 0.5f) : 0.0f);
            m_osc[i].modPhase = 0;
        }
        m_unison = n;
        m_triggered = false;
        pickKernels(r.wave, r.filter, n > 1);
        m_lastCutoff = -1;
        m_svfL = dsp::Svf{};
        m_svfR = dsp::Svf{};
    }

    bool active() const { return m_active; }
    bool released() const { return m_released; }
    uint64_t age() const { return m_age; }
    int layer = 0;

    void release() {
        m_released = true;
        m_repeatsLeft = 0;
        m_env.release();
        if (!m_triggered) m_active = false;
    }

    // Adds `frames` (<= kMaxBlockFrames) stereo frames. The block is built in three passes: the
    // oscillators run by chunks (pitch, gain and modulation change between chunks), the filter
    // runs over every stretch of constant coefficients at once, and the envelope and panning go
    // on last, so the per-chunk work stays small and the sample loops stay long.
    void render(float* out, int frames, float gainMul, float cutoffMul, float pitchMul) {
        const ToneRecipe& r = *m_recipe;
        Block blk;
        int i = 0;
        while (i < frames && m_active) {
            if (!m_triggered || (m_repeatsLeft > 0 && m_delay <= 0 && m_sinceTrigger >= m_interval)) {
                if (m_delay > 0) {
                    int skip = static_cast<int>(std::min<int64_t>(m_delay, frames - i));
                    m_delay -= skip;
                    i += skip;
                    continue;
                }
                trigger();
            }
            if (blk.from < 0) blk.from = blk.unfiltered = i;
            // Nothing moves within a held, unmodulated note: one chunk takes the rest of the block.
            int n = steady(r) ? frames - i : std::min(kChunk, frames - i);
            if (m_repeatsLeft > 0)
                n = static_cast<int>(std::min<int64_t>(n, std::max<int64_t>(1, m_interval - m_sinceTrigger)));
            if (m_hold > 0) n = static_cast<int>(std::min<int64_t>(n, m_hold));  // release on time
            renderChunk(blk, i, n, gainMul, cutoffMul, pitchMul, r);
            if (m_hold > 0) {
                m_hold -= n;
                if (m_hold == 0) m_env.release();
            }
            i += n;
            m_sinceTrigger += n;
            m_age += static_cast<uint64_t>(n);
            if (m_env.done() && m_repeatsLeft <= 0) m_active = false;
        }
        if (blk.from < 0) return;
        flushFilter(blk, i);
        m_mixKernel(*this, blk, out, blk.from, i);
    }

private:
    void trigger() {
        const ToneRecipe& r = *m_recipe;
        float ratio = dsp::semitonesToRatio(r.repeatPitch * static_cast<float>(m_repeatIndex));
        float f0 = m_baseFreq * ratio;
        m_freq.start(f0, r.freqEnd > 0 ? r.freqEnd * (m_baseFreq / r.freq) * ratio : f0, r.sweep, m_sampleRate);
        m_cutoff.start(r.cutoff, r.cutoffEnd > 0 ? r.cutoffEnd : r.cutoff, r.cutoffSweep, m_sampleRate);
        m_env.start(r.attack, r.decay, r.sustain, r.release, m_sampleRate);
        m_hold = static_cast<int64_t>(m_gateSeconds * m_sampleRate);
        m_interval = std::max<int64_t>(1, static_cast<int64_t>(r.interval * m_sampleRate));
        m_sinceTrigger = 0;
        --m_repeatsLeft;
        ++m_repeatIndex;
        m_triggered = true;
        if (m_released) m_env.release();
    }

    // One block's worth of samples on their way out: the oscillators' sum (`left`, and `right`
    // for unison copies, which are panned before the filter) and the envelope times gain.
    struct Block {
        float left[kMaxBlockFrames], right[kMaxBlockFrames];
        // Per chunk: where it starts, and its envelope (start level and step) times gain. The
        // chunks follow each other without gaps up to the last sample written.
        int chunkAt[kMaxBlockFrames];
        float chunkE0[kMaxBlockFrames], chunkDe[kMaxBlockFrames], chunkGain[kMaxBlockFrames];
        int chunks = 0;
        int from = -1;       // first sample written this block
        int unfiltered = 0;  // first sample the filter has not yet run over
    };

    bool steady(const ToneRecipe& r) const {
        return m_env.stage == dsp::Envelope::Stage::Sustain && r.vibratoDepth <= 0 && r.tremoloDepth <= 0 &&
               m_freq.ratio == 1.0f && (r.filter == dsp::FilterType::None || m_cutoff.ratio == 1.0f);
    }

    void flushFilter(Block& blk, int upTo) {
        if (upTo > blk.unfiltered) m_filterKernel(*this, blk, blk.unfiltered, upTo - blk.unfiltered);
        blk.unfiltered = upTo;
    }

    void renderChunk(Block& blk, int at, int n, float gainMul, float cutoffMul, float pitchMul, const ToneRecipe& r) {
        float sr = m_sampleRate;
        float freq = m_freq.advance(n) * pitchMul;
        if (r.vibratoDepth > 0) {
            float depth = r.vibratoDepth * dsp::sine01(m_lfoPhase);
            freq *= depth <= 2.0f && depth >= -2.0f ? dsp::smallSemitoneRatio(depth) : dsp::semitonesToRatio(depth);
            m_lfoPhase += r.vibratoRate * static_cast<float>(n) / sr;
            m_lfoPhase -= std::floor(m_lfoPhase);
        }
        float gain = r.gain * m_velocity * gainMul;
        if (r.tremoloDepth > 0) {
            gain *= 1.0f - r.tremoloDepth * (0.5f + 0.5f * dsp::sine01(m_tremPhase));
            m_tremPhase += r.tremoloRate * static_cast<float>(n) / sr;
            m_tremPhase -= std::floor(m_tremPhase);
        }
        if (r.filter != dsp::FilterType::None) {
            float c = m_cutoff.advance(n) * cutoffMul;
            if (c != m_lastCutoff) {
                // What came before was filtered with the old coefficients.
                flushFilter(blk, at);
                m_lastCutoff = c;
                m_svfL.set(c, r.q, sr);
                m_svfR.copyCoefficients(m_svfL);
            }
        }
        const float dt = std::min(freq / sr, 0.49f);
        const float e0 = m_env.level;
        const float fmIndex = r.fmIndex * (0.3f + 0.7f * e0);
        const float e1 = m_env.advance(n);
        const float de = (e1 - e0) / static_cast<float>(n);
        blk.chunkAt[blk.chunks] = at;
        blk.chunkE0[blk.chunks] = e0;
        blk.chunkDe[blk.chunks] = de;
        blk.chunkGain[blk.chunks] = gain;
        ++blk.chunks;
        m_oscKernel(*this, blk, at, n, dt, fmIndex);
    }

    using OscKernel = void (*)(ToneVoice&, Block&, int, int, float, float);
    using FilterKernel = void (*)(ToneVoice&, Block&, int, int);
    using MixKernel = void (*)(ToneVoice&, const Block&, float*, int, int);

    // The per-sample loops, specialised for each wave, filter and unison so they carry no
    // branches on them; a single copy is filtered once and panned, unison copies are filtered
    // per side.
    // Fills `buf` with `n` samples of one oscillator. For the plain waves the phase of every
    // sample is computed from the start of the run, so the loop has no carried state and the
    // compiler can vectorise it.
    template <dsp::Wave W>
    static void oscillate(dsp::Oscillator& osc, float* __restrict buf, int n, float dt, uint32_t inc, dsp::Noise& noise,
                          float fmRatio, float fmIndex) {
        const uint32_t start = osc.phase;
        constexpr float kScale = 1.0f / 4294967296.0f;
        // The phase is carried as a plain running sum: the compiler keeps four lanes of it in a
        // vector and steps them by four increments, where `start + inc * i` would cost a 32-bit
        // vector multiply per sample.
        uint32_t ph = start;
        if constexpr (W == dsp::Wave::Sine || W == dsp::Wave::Triangle) {
            for (int i = 0; i < n; ++i) {
                // As a signed value the phase is the cycle position in [-0.5, 0.5).
                float x = static_cast<float>(static_cast<int32_t>(ph)) * kScale;
                ph += inc;
                if constexpr (W == dsp::Wave::Sine) {
                    float y = 8.0f * x - 16.0f * x * std::fabs(x);
                    buf[i] = 0.225f * (y * std::fabs(y) - y) + y;
                } else {
                    buf[i] = 1.0f - 4.0f * std::fabs(x);
                }
            }
        } else if constexpr (W == dsp::Wave::Saw || W == dsp::Wave::Square) {
            // The naive wave first (a loop without branches), then the band-limiting correction on
            // the one sample each side of every jump: those are the only samples it touches.
            for (int i = 0; i < n; ++i) {
                // Saw: 2 * phase - 1 is the phase shifted by half a cycle, read as signed.
                if constexpr (W == dsp::Wave::Saw)
                    buf[i] = static_cast<float>(static_cast<int32_t>(ph + 0x80000000u)) * (2.0f * kScale);
                else buf[i] = static_cast<int32_t>(ph) >= 0 ? 1.0f : -1.0f;
                ph += inc;
            }
            // Saw: one jump down (by 2) at the wrap. Square: down at the half cycle, up at the wrap.
            if constexpr (W == dsp::Wave::Saw) {
                correctJumps(buf, n, start, inc, dt, -1.0f);
            } else {
                correctJumps(buf, n, start, inc, dt, 1.0f);
                correctJumps(buf, n, start + 0x80000000u, inc, dt, -1.0f);
            }
        } else if constexpr (W == dsp::Wave::Fm) {
            // Oscillator::step's operations in two passes, so the same samples: the modulator's
            // phase is a serial sum and goes first (into buf), then the carrier in a loop that
            // vectorises. A one-sample step of the modulator's phase is written as a compare, not
            // a float-int-float round trip, where it is known to wrap at most once.
            const float dm = dt * fmRatio;
            float m = osc.modPhase;
            if (dm >= 0.0f && dm < 1.0f && m >= 0.0f && m < 1.0f) {
                for (int i = 0; i < n; ++i) {
                    buf[i] = m;
                    m += dm;
                    m -= m >= 1.0f ? 1.0f : 0.0f;
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    buf[i] = m;
                    m += dm;
                    m -= static_cast<float>(static_cast<int>(m));
                }
            }
            osc.modPhase = m;
            for (int i = 0; i < n; ++i) {
                float q = static_cast<float>(ph) * kScale + dsp::sine01(buf[i]) * fmIndex;
                ph += inc;
                // floor(q) exactly (|q| is a few cycles at most), without a library call.
                float t = static_cast<float>(static_cast<int32_t>(q));
                t -= t > q ? 1.0f : 0.0f;
                buf[i] = dsp::sine01(q - t);
            }
        } else {
            for (int i = 0; i < n; ++i) buf[i] = osc.template step<W>(dt, inc, noise, fmRatio, fmIndex);
            return;
        }
        osc.phase = start + inc * static_cast<uint32_t>(n);
    }

    // Adds the polyBLEP residual around every wrap of a phase that starts at `start`: `sign` +1
    // for a jump up, -1 for a jump down (of height 2).
    static void correctJumps(float* buf, int n, uint32_t start, uint32_t inc, float dt, float sign) {
        if (inc == 0) return;
        constexpr float kScale = 1.0f / 4294967296.0f;
        const float invDt = 1.0f / dt;
        // A wrap between the previous run's last sample and this one's first.
        if (start < inc && n > 0) {
            float t = static_cast<float>(start) * kScale;
            if (t < dt) {
                float a = t * invDt;
                buf[0] += sign * (2.0f * a - a * a - 1.0f);
            }
        }
        // First sample index at or after the next wrap.
        uint64_t first = ((1ull << 32) - start + inc - 1) / inc;
        for (uint64_t k = first; k <= static_cast<uint64_t>(n);) {
            if (k >= 1) {  // the sample just before the jump
                float t = static_cast<float>(start + inc * static_cast<uint32_t>(k - 1)) * kScale;
                if (t > 1.0f - dt) {
                    float b = (t - 1.0f) * invDt;
                    buf[k - 1] += sign * (b * b + 2.0f * b + 1.0f);
                }
            }
            if (k < static_cast<uint64_t>(n)) {  // and just after it
                float t = static_cast<float>(start + inc * static_cast<uint32_t>(k)) * kScale;
                if (t < dt) {
                    float a = t * invDt;
                    buf[k] += sign * (2.0f * a - a * a - 1.0f);
                }
            }
            uint32_t ph = start + inc * static_cast<uint32_t>(k);
            k += ((1ull << 32) - ph + inc - 1) / inc;
        }
    }

    template <dsp::Wave W, bool Unison>
    static void oscKernel(ToneVoice& v, Block& blk, int at, int n, float dt, float fmIndex) {
        const ToneRecipe& r = *v.m_recipe;
        if constexpr (!Unison) {
            oscillate<W>(v.m_osc[0], blk.left + at, n, dt, dsp::Oscillator::increment(dt), v.m_noise, r.fmRatio,
                         fmIndex);
        } else {
            float* __restrict left = blk.left + at;
            float* __restrict right = blk.right + at;
            float tmp[kMaxBlockFrames];
            for (int u = 0; u < v.m_unison; ++u) {
                float udt = std::min(dt * v.m_detune[u], 0.49f);
                oscillate<W>(v.m_osc[u], tmp, n, udt, dsp::Oscillator::increment(udt), v.m_noise, r.fmRatio, fmIndex);
                const float gl = v.m_left[u], gr = v.m_right[u];
                if (u == 0) {
                    for (int i = 0; i < n; ++i) {
                        left[i] = tmp[i] * gl;
                        right[i] = tmp[i] * gr;
                    }
                } else {
                    for (int i = 0; i < n; ++i) {
                        left[i] += tmp[i] * gl;
                        right[i] += tmp[i] * gr;
                    }
                }
            }
        }
    }

    template <dsp::FilterType F, bool Unison>
    static void filterKernel(ToneVoice& v, Block& blk, int at, int n) {
        if constexpr (F != dsp::FilterType::None) {
            v.m_svfL.template run<F>(blk.left + at, n);
            if constexpr (Unison) v.m_svfR.template run<F>(blk.right + at, n);
        }
    }

    // The envelope (interpolated across each chunk), gain and panning, into `out`.
    template <bool Unison>
    static void mixKernel(ToneVoice& v, const Block& blk, float* __restrict out, int, int to) {
        for (int c = 0; c < blk.chunks; ++c) {
            const int at = blk.chunkAt[c], end = c + 1 < blk.chunks ? blk.chunkAt[c + 1] : to;
            const float e0 = blk.chunkE0[c], de = blk.chunkDe[c], gain = blk.chunkGain[c];
            const float* __restrict left = blk.left + at;
            float* __restrict o = out + 2 * at;
            const int n = end - at;
            if constexpr (!Unison) {
                const float pl = v.m_left[0], pr = v.m_right[0];
                for (int i = 0; i < n; ++i) {
                    float x = left[i] * ((e0 + de * static_cast<float>(i + 1)) * gain);
                    o[2 * i] += x * pl;
                    o[2 * i + 1] += x * pr;
                }
            } else {
                const float* __restrict right = blk.right + at;
                for (int i = 0; i < n; ++i) {
                    const float a = (e0 + de * static_cast<float>(i + 1)) * gain;
                    o[2 * i] += left[i] * a;
                    o[2 * i + 1] += right[i] * a;
                }
            }
        }
    }

    template <bool Unison>
    static FilterKernel pickFilter(dsp::FilterType f) {
        switch (f) {
            case dsp::FilterType::LowPass: return &filterKernel<dsp::FilterType::LowPass, Unison>;
            case dsp::FilterType::HighPass: return &filterKernel<dsp::FilterType::HighPass, Unison>;
            case dsp::FilterType::BandPass: return &filterKernel<dsp::FilterType::BandPass, Unison>;
            case dsp::FilterType::None: break;
        }
        return &filterKernel<dsp::FilterType::None, Unison>;
    }
    template <bool Unison>
    static OscKernel pickOsc(dsp::Wave w) {
        switch (w) {
            case dsp::Wave::Sine: return &oscKernel<dsp::Wave::Sine, Unison>;
            case dsp::Wave::Triangle: return &oscKernel<dsp::Wave::Triangle, Unison>;
            case dsp::Wave::Saw: return &oscKernel<dsp::Wave::Saw, Unison>;
            case dsp::Wave::Square: return &oscKernel<dsp::Wave::Square, Unison>;
            case dsp::Wave::Noise: return &oscKernel<dsp::Wave::Noise, Unison>;
            case dsp::Wave::Pink: return &oscKernel<dsp::Wave::Pink, Unison>;
            case dsp::Wave::Fm: break;
        }
        return &oscKernel<dsp::Wave::Fm, Unison>;
    }
    void pickKernels(dsp::Wave w, dsp::FilterType f, bool unison) {
        m_oscKernel = unison ? pickOsc<true>(w) : pickOsc<false>(w);
        m_filterKernel = unison ? pickFilter<true>(f) : pickFilter<false>(f);
        m_mixKernel = unison ? &mixKernel<true> : &mixKernel<false>;
    }

    const ToneRecipe* m_recipe = nullptr;
    float m_sampleRate = 48000;
    dsp::Noise m_noise;
    std::array<dsp::Oscillator, kMaxUnison> m_osc{};
    std::array<float, kMaxUnison> m_detune{}, m_left{}, m_right{};
    int m_unison = 1;
    dsp::Envelope m_env;
    dsp::Svf m_svfL, m_svfR;
    dsp::Glide m_freq, m_cutoff;
    OscKernel m_oscKernel = nullptr;
    FilterKernel m_filterKernel = nullptr;
    MixKernel m_mixKernel = nullptr;
    float m_lastCutoff = -1;
    float m_velocity = 1, m_baseFreq = 440, m_gateSeconds = 0;
    float m_lfoPhase = 0, m_tremPhase = 0;
    int64_t m_delay = 0, m_hold = 0, m_interval = 1, m_sinceTrigger = 0;
    int m_repeatsLeft = 0, m_repeatIndex = 0;
    bool m_active = false, m_released = false, m_triggered = false;
    uint64_t m_age = 0;
};

class EffectGenerator final : public SoundGenerator {
public:
    EffectGenerator(const EffectRecipe& recipe, float sampleRate, uint32_t seed) : m_recipe(recipe) {
        dsp::Noise rng;
        rng.state = seed * 2654435761u + 1u;
        float pitch = dsp::semitonesToRatio(recipe.pitchVariation * rng.white());
        float gain = 1.0f + recipe.gainVariation * rng.white();
        m_voices.resize(recipe.layers.size());
        for (size_t i = 0; i < recipe.layers.size(); ++i) {
            const ToneRecipe& t = recipe.layers[i];
            m_voices[i].start(t, t.freq * pitch, t.hold, gain, sampleRate, seed + 7919u * static_cast<uint32_t>(i + 1));
        }
    }
    void render(float* out, int frames, const float* params) override {
        for (size_t i = 0; i < m_voices.size(); ++i) {
            if (!m_voices[i].active()) continue;
            ModResult m = evalMods(m_recipe.layers[i].mods, params);
            m_voices[i].render(out, frames, m.gain, m.cutoff, m.pitch);
        }
    }
    void release() override {
        for (ToneVoice& v : m_voices) v.release();
    }
    bool finished() const override {
        return std::none_of(m_voices.begin(), m_voices.end(), [](const ToneVoice& v) { return v.active(); });
    }

private:
    const EffectRecipe& m_recipe;
    std::vector<ToneVoice> m_voices;
};

// Plays rendered samples at a rate (the per-play pitch variation) with linear interpolation.
class SamplePlayer final : public SoundGenerator {
public:
    SamplePlayer(std::shared_ptr<const std::vector<float>> samples, double rate, float gain)
        : m_samples(std::move(samples)), m_frames(m_samples->size() / 2), m_rate(rate), m_gain(gain) {}

    void render(float* out, int frames, const float*) override {
        play(frames, [out](int i, float l, float r) {
            out[2 * i] += l;
            out[2 * i + 1] += r;
        });
    }
    bool addScaled(float* out, int frames, const float*, const GainRamp& g) override {
        // The samples were checked when they were rendered, so nothing here can go bad.
        play(frames, [out, g](int i, float l, float r) {
            const float at = static_cast<float>(i);
            out[2 * i] += l * (g.left + g.leftStep * at);
            out[2 * i + 1] += r * (g.right + g.rightStep * at);
        });
        return true;
    }
    void release() override {}  // the voice's fade-out does the stopping
    bool finished() const override { return m_position + 1 >= static_cast<double>(m_frames); }

private:
    // Hands frame i's left and right to `put`, for every frame up to the end of the samples.
    template <class Put>
    void play(int frames, Put put) {
        const float* __restrict s = m_samples->data();
        const float gain = m_gain;
        const double rate = m_rate;
        // How many of the frames certainly stay inside the samples (one short of the last, which
        // is only ever interpolated towards): those run without the end check.
        const double room = (static_cast<double>(m_frames) - 2.0 - m_position) / rate;
        int safe = room < 0 ? 0 : static_cast<int>(std::min(room, static_cast<double>(frames)));
        if (rate == 1.0 && m_position == std::floor(m_position)) {
            // No pitch variation: every read falls on a sample, so this is a plain scaled copy.
            const float* __restrict src = s + 2 * static_cast<size_t>(m_position);
            for (int i = 0; i < safe; ++i) put(i, src[2 * i] * gain, src[2 * i + 1] * gain);
            m_position += static_cast<double>(safe);
        } else {
            // Positions stay far below 2^53, so a signed conversion reads the same frame.
            double pos = m_position;
            for (int i = 0; i < safe; ++i) {
                const int64_t at = static_cast<int64_t>(pos);
                const float t = static_cast<float>(pos - static_cast<double>(at));
                const float* f = s + 2 * at;
                put(i, (f[0] + (f[2] - f[0]) * t) * gain, (f[1] + (f[3] - f[1]) * t) * gain);
                pos += rate;
            }
            m_position = pos;
        }
        for (int i = safe; i < frames; ++i) {
            size_t at = static_cast<size_t>(m_position);
            if (at + 1 >= m_frames) {
                m_position = static_cast<double>(m_frames);
                return;
            }
            float t = static_cast<float>(m_position - static_cast<double>(at));
            put(i, (s[2 * at] + (s[2 * at + 2] - s[2 * at]) * t) * gain,
                (s[2 * at + 1] + (s[2 * at + 3] - s[2 * at + 1]) * t) * gain);
            m_position += rate;
        }
    }

    std::shared_ptr<const std::vector<float>> m_samples;
    size_t m_frames;
    double m_position = 0;
    double m_rate;
    float m_gain;
};

// The looping piece: chords, patterns and layers that follow parameters, a warm echo and a
// low-pass over everything (the "muffled underground" sound comes from its cutoff).
class MusicGenerator final : public SoundGenerator {
public:
    static constexpr int kPool = 48;

    MusicGenerator(const MusicRecipe& recipe, float sampleRate, uint32_t seed)
        : m_recipe(recipe), m_sampleRate(sampleRate) {
        m_rng.state = seed | 1u;
        m_samplesPerStep = sampleRate * 60.0 / (recipe.tempo * recipe.stepsPerBeat);
        m_layerBuffers.assign(recipe.layers.size(), std::vector<float>(2 * kMaxBlockFrames));
        m_layerGain.assign(recipe.layers.size(), -1.0f);
        m_layerMods.resize(recipe.layers.size());
        int echoLen = static_cast<int>(recipe.echoBeats * 60.0f / recipe.tempo * sampleRate);
        // Untouched until the piece is first heard: beds far from the listener are not rendered.
        m_echoL = ZeroedBuffer<float>(static_cast<size_t>(std::max(1, echoLen)));
        m_echoR = ZeroedBuffer<float>(m_echoL.size());
        m_dampCoef = 1.0f - std::exp(-dsp::kTwoPi * recipe.echoDamp / sampleRate);
    }

    void render(float* out, int frames, const float* params) override {
        // Parameter-driven gains and colours, once per block; gains ramp across it.
        for (size_t l = 0; l < m_recipe.layers.size(); ++l) m_layerMods[l] = evalMods(m_recipe.layers[l].mods, params);
        ModResult master = evalMods(m_recipe.mods, params);
        m_params = params;

        int done = 0;
        while (done < frames) {
            if (!m_released && m_position >= m_nextStepAt) {
                chooseSection();
                triggerStep();
                ++m_step;
                ++m_at;
                m_nextStepAt = static_cast<double>(m_step) * m_samplesPerStep;
            }
            int n = frames - done;
            if (!m_released) {
                double untilStep = std::ceil(m_nextStepAt - m_position);
                if (untilStep >= 1 && untilStep < n) n = static_cast<int>(untilStep);
            }
            renderVoices(done, n);
            m_position += n;
            done += n;
        }
        mixLayers(out, frames, master);
    }

    void release() override {
        m_released = true;
        for (ToneVoice& v : m_pool) v.release();
    }
    // Over once the notes have rung out and so has the echo: ending with the last note would cut
    // the echo off mid-tail (and skip the fade-out that a stop allows).
    bool finished() const override {
        return m_released && m_tailPeak < 1e-5f &&
               std::none_of(m_pool.begin(), m_pool.end(), [](const ToneVoice& v) { return v.active(); });
    }

private:
    // At the first step of a section: a section whose condition the game's state does not
    // meet gives way to the next one that it does (the form's clock alone does not decide).
    void chooseSection() {
        const MusicScore& score = m_recipe.score;
        if (score.steps.empty() || m_recipe.sections.empty() || !m_params) return;
        const size_t size = score.steps.size();
        const size_t count = score.sectionStart.size();
        size_t at = static_cast<size_t>(m_at % static_cast<int64_t>(size));
        if (score.steps[at].inSection != 0) return;
        size_t index = score.steps[at].section;
        for (size_t tries = 0; tries < count; ++tries) {
            const MusicSection& section = m_recipe.sections[score.sectionOf[index]];
            if (section.whenParam < 0) break;
            const float v = m_params[section.whenParam];
            if (v >= section.whenMin && v <= section.whenMax) break;
            index = (index + 1) % count;
        }
        const auto start = static_cast<size_t>(score.sectionStart[index]);
        if (start != at) m_at += static_cast<int64_t>(start > at ? start - at : size - at + start);
    }

    void triggerStep() {
        const float stepSeconds = static_cast<float>(m_samplesPerStep / m_sampleRate);
        uint32_t silent = 0;  // silent layers skip their notes
        for (size_t l = 0; l < m_recipe.layers.size(); ++l)
            if (m_layerMods[l].gain <= 0.0f && m_layerGain[l] <= 0.0f) silent |= 1u << l;
        forEachNoteAt(m_recipe, m_at, silent, [&](size_t l, float hz) {
            const MusicLayer& layer = m_recipe.layers[l];
            play(l, hz, layer.gate * stepSeconds, 1.0f + layer.velocityVariation * m_rng.white());
        });
    }

    void play(size_t layer, float freq, float gate, float velocity) {
        // A free voice, else the oldest released one, else the oldest of all.
        ToneVoice* pick = nullptr;
        for (ToneVoice& v : m_pool) {
            if (!v.active()) {
                pick = &v;
                break;
            }
        }
        if (!pick) {
            for (ToneVoice& v : m_pool)
                if (v.released() && (!pick || v.age() > pick->age())) pick = &v;
        }
        if (!pick) {
            for (ToneVoice& v : m_pool)
                if (!pick || v.age() > pick->age()) pick = &v;
        }
        pick->layer = static_cast<int>(layer);
        pick->start(m_recipe.layers[layer].instrument, freq, gate, velocity, m_sampleRate, m_rng.state += 0x6D2B79F5u);
    }

    void renderVoices(int offset, int n) {
        if (offset == 0)
            for (std::vector<float>& b : m_layerBuffers) std::fill(b.begin(), b.end(), 0.0f);
        for (ToneVoice& v : m_pool) {
            if (!v.active()) continue;
            const ModResult& m = m_layerMods[static_cast<size_t>(v.layer)];
            v.render(m_layerBuffers[static_cast<size_t>(v.layer)].data() + 2 * offset, n, 1.0f, m.cutoff, m.pitch);
        }
    }

    void mixLayers(float* out, int frames, const ModResult& master) {
        // Left and right apart from here on, so every loop below runs over plain arrays.
        float mixL[kMaxBlockFrames], mixR[kMaxBlockFrames], sendL[kMaxBlockFrames], sendR[kMaxBlockFrames];
        std::fill(mixL, mixL + frames, 0.0f);
        std::fill(mixR, mixR + frames, 0.0f);
        std::fill(sendL, sendL + frames, 0.0f);
        std::fill(sendR, sendR + frames, 0.0f);
        for (size_t l = 0; l < m_recipe.layers.size(); ++l) {
            const MusicLayer& layer = m_recipe.layers[l];
            float target = layer.gain * m_layerMods[l].gain;
            float g0 = m_layerGain[l] < 0 ? target : m_layerGain[l];
            m_layerGain[l] = target;
            if (g0 <= 0 && target <= 0) continue;
            const float* __restrict b = m_layerBuffers[l].data();
            const float step = (target - g0) / static_cast<float>(frames), send = layer.echoSend;
            for (int s = 0; s < frames; ++s) {
                float g = g0 + step * static_cast<float>(s);
                float l0 = b[2 * s] * g, r0 = b[2 * s + 1] * g;
                mixL[s] += l0;
                mixR[s] += r0;
                sendL[s] += l0 * send;
                sendR[s] += r0 * send;
            }
        }
        // Ping-pong echo with a darkening feedback path: space without a reverb's cost.
        const float fb = m_recipe.echoFeedback, wet = m_recipe.echoMix;
        const size_t len = m_echoL.size();
        for (int s = 0; s < frames;) {
            // Up to the end of the block or the wrap of the delay line, whichever comes first.
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(frames - s), len - m_echoPos));
            float* __restrict el = m_echoL.data() + m_echoPos;
            float* __restrict er = m_echoR.data() + m_echoPos;
            float dampL = m_dampL, dampR = m_dampR;
            const float damp = m_dampCoef;
            for (int k = 0; k < n; ++k) {
                float dl = el[k], dr = er[k];
                dampL += (dr - dampL) * damp;
                dampR += (dl - dampR) * damp;
                el[k] = sendL[s + k] + dampL * fb;
                er[k] = sendR[s + k] + dampR * fb;
                mixL[s + k] += dl * wet;
                mixR[s + k] += dr * wet;
            }
            m_dampL = dampL;
            m_dampR = dampR;
            m_echoPos += static_cast<size_t>(n);
            if (m_echoPos == len) m_echoPos = 0;
            s += n;
        }
        // Cutoff ramps in chunks so a parameter seek does not zip; the filter runs over each
        // stretch of equal coefficients at once (all of the block once the ramp has settled).
        const float cutoff = m_recipe.cutoff * master.cutoff;
        int from = 0;
        for (int c = 0; c < frames; c += kChunk) {
            float cc = m_cutoffNow < 0 ? cutoff : m_cutoffNow + (cutoff - m_cutoffNow) * 0.25f;
            if (cc != m_cutoffSet) {
                m_lpL.run<dsp::FilterType::LowPass>(mixL + from, c - from);
                m_lpR.run<dsp::FilterType::LowPass>(mixR + from, c - from);
                from = c;
                m_cutoffSet = cc;
                m_lpL.set(cc, m_recipe.q, m_sampleRate);
                m_lpR.copyCoefficients(m_lpL);
            }
            m_cutoffNow = cc;
        }
        m_lpL.run<dsp::FilterType::LowPass>(mixL + from, frames - from);
        m_lpR.run<dsp::FilterType::LowPass>(mixR + from, frames - from);
        float fade = 1.0f;
        if (m_recipe.fadeIn > 0) {
            // Squared, so the first seconds come up gently rather than in a straight ramp.
            const float t = std::min(1.0f, static_cast<float>(m_position / (m_recipe.fadeIn * m_sampleRate)));
            fade = t * t;
        }
        const float gainTarget = m_recipe.gain * master.gain * fade;
        const float g0 = m_masterGain < 0 ? gainTarget : m_masterGain;
        m_masterGain = gainTarget;
        const float step = (gainTarget - g0) / static_cast<float>(frames);
        for (int s = 0; s < frames; ++s) {
            float g = g0 + step * static_cast<float>(s);
            out[2 * s] += mixL[s] * g;
            out[2 * s + 1] += mixR[s] * g;
        }
        if (m_released) {
            float peak = 0;
            for (int s = 0; s < frames; ++s) peak = std::max(peak, std::max(std::fabs(mixL[s]), std::fabs(mixR[s])));
            m_tailPeak = peak * std::max(g0, gainTarget);
        }
    }

    const MusicRecipe& m_recipe;
    float m_sampleRate;
    dsp::Noise m_rng;
    double m_samplesPerStep = 1;
    std::array<ToneVoice, kPool> m_pool{};
    std::vector<std::vector<float>> m_layerBuffers;
    std::vector<float> m_layerGain;
    std::vector<ModResult> m_layerMods;
    ZeroedBuffer<float> m_echoL, m_echoR;
    size_t m_echoPos = 0;
    float m_dampL = 0, m_dampR = 0, m_dampCoef = 0.3f;
    dsp::Svf m_lpL, m_lpR;
    float m_masterGain = -1, m_cutoffNow = -1, m_cutoffSet = -1;
    float m_tailPeak = 0;  // loudest sample of the last block, kept once released
    int64_t m_step = 0;    // steps played: the clock
    int64_t m_at = 0;      // where in the score: moves on with the clock, and past a skipped section
    const float* m_params = nullptr;
    double m_position = 0, m_nextStepAt = 0;
    bool m_released = false;
};

}  // namespace

std::unique_ptr<SoundGenerator> makeGenerator(const EventDescription& event, float sampleRate, uint32_t seed) {
    if (auto samples = event.renderedSamples(); samples && samples->size() >= 4) {
        // The same draw the live generator makes, so a rendered effect varies just as much.
        dsp::Noise rng;
        rng.state = seed * 2654435761u + 1u;
        float pitch = dsp::semitonesToRatio(event.sound.effect.pitchVariation * rng.white());
        float gain = 1.0f + event.sound.effect.gainVariation * rng.white();
        return std::make_unique<SamplePlayer>(std::move(samples), pitch, gain);
    }
    return makeGenerator(event.sound, sampleRate, seed);
}

std::unique_ptr<SoundGenerator> makeGenerator(const SoundRecipe& recipe, float sampleRate, uint32_t seed) {
    if (recipe.kind == RecipeKind::Music) return std::make_unique<MusicGenerator>(recipe.music, sampleRate, seed);
    return std::make_unique<EffectGenerator>(recipe.effect, sampleRate, seed);
}

}  // namespace engine
