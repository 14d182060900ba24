#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "engine/audio/audio_project.h"
#include "engine/audio/dsp.h"
#include "engine/core/math.h"

namespace engine {
namespace {

constexpr float kImmediateStopSeconds = 0.002f;  // "at once", but without a click
constexpr float kStealSeconds = 0.005f;

// Transparent below 0.8, then bends smoothly towards 1 so an unlucky pile-up never hard-clips.
// A NaN that got this far becomes silence rather than whatever the sound card makes of it.
inline float softClip(float x) {
    float a = std::fabs(x);
    if (a <= 0.8f) return x;
    if (a != a) return 0.0f;
    float bent = 0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f);
    return x < 0 ? -bent : bent;
}

// True when no sample is NaN or infinite (exponent bits all set). Integer work only, so the
// loop vectorises; it runs once per voice and block.
inline bool allFinite(const float* x, int n) {
    uint32_t bad = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        bad |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
    }
    return bad == 0;
}

// Denormals (the tails of filters, echoes and releases decaying towards zero) cost a hundred
// times a normal operation on most CPUs and would make the audio thread miss its deadline:
// flush them to zero while mixing, and leave the caller's floating-point mode as it was.
class FlushDenormals {
public:
#if defined(__SSE__) || defined(__x86_64__)
    FlushDenormals() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved | 0x8040u); }  // FTZ | DAZ
    ~FlushDenormals() { _mm_setcsr(m_saved); }

private:
    unsigned m_saved;
#elif defined(__aarch64__)
    FlushDenormals() {
        asm volatile("mrs %0, fpcr" : "=r"(m_saved));
        asm volatile("msr fpcr, %0" : : "r"(m_saved | (1ull << 24)));  // FZ
    }
    ~FlushDenormals() { asm volatile("msr fpcr, %0" : : "r"(m_saved)); }

private:
    unsigned long long m_saved;
#else
    FlushDenormals() {}
#endif
};

}  // namespace

Mixer::Mixer(const MixerConfig& config)
    : m_config(config),
      m_incoming(static_cast<size_t>(std::max(1, config.queueCapacity))),
      m_finished(static_cast<size_t>(std::max(1, config.queueCapacity) + 2 * std::max(1, config.maxVoices))),
      m_slots(static_cast<size_t>(2 * std::max(1, config.maxVoices)), nullptr) {
    m_config.maxVoices = std::max(1, config.maxVoices);
}

Mixer::~Mixer() {
    Voice* v = nullptr;
    while (m_incoming.pop(v)) delete v;
    while (m_finished.pop(v)) delete v;
    for (Voice* s : m_slots) delete s;
}

int Mixer::addBus(int parent) {
    int n = m_busCount.load(std::memory_order_relaxed);
    if (n >= kMaxBuses || parent < 0 || parent >= n) return -1;
    m_buses[static_cast<size_t>(n)].parent = parent;
    m_buses[static_cast<size_t>(n)].volume.store(1.0f, std::memory_order_relaxed);
    m_busCount.store(n + 1, std::memory_order_release);
    return n;
}

void Mixer::setBusVolume(int bus, float volume) {
    if (bus < 0 || bus >= busCount()) return;
    if (!std::isfinite(volume)) volume = 0;
    m_buses[static_cast<size_t>(bus)].volume.store(volume, std::memory_order_relaxed);
}

void Mixer::setBusLimit(int bus, float ceiling) {
    if (bus < 0 || bus >= busCount()) return;
    if (!std::isfinite(ceiling)) ceiling = 0;
    m_buses[static_cast<size_t>(bus)].limit.store(ceiling, std::memory_order_relaxed);
}

void Mixer::limitBus(Bus& bus, int frames, float ceiling) {
    // Every frame that leaves in this block or in any later one before the next call is in the
    // look-ahead line or in this block's input: a gain that holds those under the ceiling at
    // both ends of the block's ramp holds every frame between them too.
    constexpr int kLine = 2 * kMaxBlockFrames;  // samples in the line
    const int n = 2 * frames;
    float* __restrict line = bus.ahead.data();
    float* __restrict linePeak = bus.aheadPeak.data();
    float* __restrict in = bus.buffer.data();
    std::copy_n(in, n, line + kLine);
    // The true peak of each sample coming in: itself and the midpoint before it, as a cubic
    // through the four samples of its channel around that midpoint reconstructs it (the largest
    // overshoot between two samples sits near the middle). The line holds the samples before.
    for (int i = kLine; i < kLine + n; ++i) {
        const float mid = (9.0f * (line[i - 4] + line[i - 2]) - line[i - 6] - line[i]) * (1.0f / 16.0f);
        linePeak[i] = std::max(std::fabs(line[i]), std::fabs(mid));
    }
    // The largest over the line and the block, in lanes so that the loop vectorises.
    constexpr int kLanes = 8;
    float lanes[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= kLine + n; i += kLanes)
        for (int k = 0; k < kLanes; ++k) lanes[k] = std::max(lanes[k], linePeak[i + k]);
    float peak = 0;
    for (; i < kLine + n; ++i) peak = std::max(peak, linePeak[i]);
    for (float l : lanes) peak = std::max(peak, l);
    const float needed = peak > ceiling ? ceiling / peak : 1.0f;
    // Down at once (within the block), back up over about a quarter of a second.
    const float g0 = bus.limitGain;
    const float g1 =
        std::min(needed, g0 + static_cast<float>(frames) / (0.25f * static_cast<float>(m_config.sampleRate)));
    const float step = (g1 - g0) / static_cast<float>(frames);
    // Out go the oldest frames of the line; the rest move up behind the block's.
    for (int s = 0; s < frames; ++s) {
        const float g = g0 + step * static_cast<float>(s + 1);
        in[2 * s] = line[2 * s] * g;
        in[2 * s + 1] = line[2 * s + 1] * g;
    }
    std::memmove(line, line + n, kLine * sizeof(float));
    std::memmove(linePeak, linePeak + n, kLine * sizeof(float));
    bus.limitGain = g1;
}

float Mixer::busVolume(int bus) const {
    if (bus < 0 || bus >= busCount()) return 0;
    return m_buses[static_cast<size_t>(bus)].volume.load(std::memory_order_relaxed);
}

BusMeterReading Mixer::meter(int bus) const {
    BusMeterReading r;
    if (bus < 0 || bus >= busCount()) return r;
    const Bus& b = m_buses[static_cast<size_t>(bus)];
    r.frames = b.frames.load(std::memory_order_acquire);
    r.energy = b.energy.load(std::memory_order_relaxed);
    r.peak = b.peak.load(std::memory_order_relaxed);
    return r;
}

bool Mixer::startVoice(std::unique_ptr<Voice> voice) {
    Voice* raw = voice.get();
    if (!m_incoming.push(raw)) {
        raw->control->state.store(PlaybackState::Stopped);
        return false;
    }
    voice.release();
    return true;
}

void Mixer::collect() {
    Voice* v = nullptr;
    while (m_finished.pop(v)) delete v;
}

void Mixer::render(float* out, int frames) {
    FlushDenormals flush;
    while (frames > 0) {
        int n = std::min(frames, kMaxBlockFrames);
        renderBlock(out, n);
        out += 2 * n;
        frames -= n;
    }
}

void Mixer::beginStop(Voice& v, float seconds) {
    // Even an event without a fade-out time ends over a few milliseconds: a cut would click.
    seconds = std::max(seconds, kImmediateStopSeconds);
    float step = 1.0f / (seconds * static_cast<float>(m_config.sampleRate));
    if (!v.stopping || step > v.fadeStep) v.fadeStep = step;
    if (!v.stopping) {
        v.stopping = true;
        v.generator->release();
        v.control->state.store(PlaybackState::Stopping, std::memory_order_relaxed);
    }
}

void Mixer::admit(Voice* voice) {
    // Voice limits: per event first, then overall; the oldest audible voice gives way.
    auto stealOldest = [&](auto&& matches) {
        Voice* oldest = nullptr;
        int count = 0;
        for (Voice* s : m_slots) {
            if (!s || s->stopping || s->done || !matches(*s)) continue;
            ++count;
            if (!oldest || s->order < oldest->order) oldest = s;
        }
        return std::pair{count, oldest};
    };
    const EventDescription* ev = voice->event.get();
    auto [sameCount, sameOldest] = stealOldest([&](const Voice& s) { return s.event.get() == ev; });
    if (sameOldest && sameCount >= ev->maxVoices) beginStop(*sameOldest, kStealSeconds);
    auto [allCount, allOldest] = stealOldest([](const Voice&) { return true; });
    if (allOldest && allCount >= m_config.maxVoices) beginStop(*allOldest, kStealSeconds);

    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i]) continue;
        voice->order = ++m_order;
        for (size_t p = 0; p < ev->parameters.size(); ++p) {
            voice->params[p] = voice->instance->targets[p].load(std::memory_order_relaxed);
            voice->seenSnaps[p] = voice->instance->snaps[p].load(std::memory_order_relaxed);
        }
        m_slots[i] = voice;
        m_playing.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Every slot holds a voice that is still fading: this start is dropped.
    voice->control->state.store(PlaybackState::Stopped, std::memory_order_release);
    if (!m_finished.push(voice)) delete voice;  // only when the game thread has long stopped collecting
}

void Mixer::retire(size_t slot) {
    Voice* v = m_slots[slot];
    v->done = true;
    v->control->state.store(PlaybackState::Stopped, std::memory_order_release);
    if (m_finished.push(v)) {
        m_slots[slot] = nullptr;
        m_playing.fetch_sub(1, std::memory_order_relaxed);
    }
    // else: keep it parked (silent) and try again next block
}

float Mixer::steerVoice(Voice& v, int frames) {
    const EventDescription& ev = *v.event;
    const float sr = static_cast<float>(m_config.sampleRate);
    uint8_t request = v.control->stopRequest.load(std::memory_order_acquire);
    if (request == 2) beginStop(v, kImmediateStopSeconds);
    else if (request == 1) beginStop(v, ev.fadeOut);

    const float dt = static_cast<float>(frames) / sr;
    for (size_t p = 0; p < ev.parameters.size(); ++p) {
        float target = v.instance->targets[p].load(std::memory_order_relaxed);
        uint32_t snap = v.instance->snaps[p].load(std::memory_order_relaxed);
        float speed = ev.parameters[p].seekSpeed;
        if (speed <= 0 || snap != v.seenSnaps[p]) {
            v.params[p] = target;
            v.seenSnaps[p] = snap;
        } else {
            v.params[p] = moveTowards(v.params[p], target, speed * dt);
        }
    }

    return v.instance->volume.load(std::memory_order_relaxed) * ev.gain *
           v.instance->distanceGain.load(std::memory_order_relaxed);
}

bool Mixer::runGenerator(Voice& v, int frames) {
    std::fill(m_scratch.begin(), m_scratch.begin() + 2 * frames, 0.0f);
    v.generator->render(m_scratch.data(), frames, v.params.data());
    if (!allFinite(m_scratch.data(), 2 * frames)) {
        // A generator whose state has blown up (a recipe pushed beyond what its filters
        // survive) stays broken: end that voice before it poisons its bus.
        v.done = true;
        return false;
    }
    return true;
}

void Mixer::renderVoice(Voice& v, int frames) {
    const float target = steerVoice(v, frames);
    // A loop out of hearing (a bed of ambience far from the listener) is not rendered: it
    // waits where it is and goes on when it comes back. One-shots always play on, so they end.
    if (target == 0 && v.gain == 0 && !v.stopping && v.event->sound.kind == RecipeKind::Music) return;

    const float g0 = v.gain < 0 ? target : v.gain;
    float gl = 1, gr = 1;
    float pan = v.instance->pan.load(std::memory_order_relaxed);
    if (pan != 0) dsp::panGains(pan, gl, gr);
    const float step = (target - g0) / static_cast<float>(frames);
    float* bus = m_buses[static_cast<size_t>(v.bus)].buffer.data();
    const GainRamp ramp{g0 * gl, step * gl, g0 * gr, step * gr};
    // Played back samples go straight onto the bus; the rest through the scratch block.
    const bool added = !v.stopping && v.generator->addScaled(bus, frames, v.params.data(), ramp);
    if (!added && !runGenerator(v, frames)) return;
    v.gain = target;
    m_buses[static_cast<size_t>(v.bus)].carried = true;
    if (added) return;
    const float* src = m_scratch.data();
    if (!v.stopping) {
        const float l0 = ramp.left, r0 = ramp.right, ls = ramp.leftStep, rs = ramp.rightStep;
        for (int s = 0; s < frames; ++s) {
            bus[2 * s] += src[2 * s] * (l0 + ls * static_cast<float>(s));
            bus[2 * s + 1] += src[2 * s + 1] * (r0 + rs * static_cast<float>(s));
        }
        return;
    }
    float fade = v.fade;
    for (int s = 0; s < frames; ++s) {
        float g = (g0 + step * static_cast<float>(s)) * fade;
        fade = fade > v.fadeStep ? fade - v.fadeStep : 0.0f;
        bus[2 * s] += src[2 * s] * g * gl;
        bus[2 * s + 1] += src[2 * s + 1] * g * gr;
    }
    v.fade = fade;
}

bool Mixer::advanceVoice(Voice& v, int frames) {
    v.gain = steerVoice(v, frames);
    // A loop never ends by itself, so unheard it waits where it is; stopped, it ends with its
    // fade (its echo rings on longer than any fade of ours, so that is when it would end).
    const bool loop = v.event->sound.kind == RecipeKind::Music;
    if (!loop && !runGenerator(v, frames)) return true;
    if (v.stopping) {
        float fade = v.fade;
        for (int s = 0; s < frames; ++s) fade = fade > v.fadeStep ? fade - v.fadeStep : 0.0f;
        v.fade = fade;
        if (fade <= 0) return true;
    }
    return !loop && v.generator->finished();
}

void Mixer::advance(int frames) {
    FlushDenormals flush;
    while (frames > 0) {
        const int n = std::min(frames, kMaxBlockFrames);
        Voice* incoming = nullptr;
        while (m_incoming.pop(incoming)) admit(incoming);
        for (size_t i = 0; i < m_slots.size(); ++i) {
            Voice* v = m_slots[i];
            if (!v) continue;
            if (!v->done && advanceVoice(*v, n)) v->done = true;
            if (v->done) retire(i);
        }
        frames -= n;
    }
}

void Mixer::renderBlock(float* out, int frames) {
    Voice* incoming = nullptr;
    while (m_incoming.pop(incoming)) admit(incoming);

    const int buses = busCount();
    for (int b = 0; b < buses; ++b) std::fill_n(m_buses[static_cast<size_t>(b)].buffer.begin(), 2 * frames, 0.0f);

    for (size_t i = 0; i < m_slots.size(); ++i) {
        Voice* v = m_slots[i];
        if (!v) continue;
        if (!v->done) {
            if (v->bus >= buses) v->bus = 0;
            renderVoice(*v, frames);
            if (v->generator->finished() || (v->stopping && v->fade <= 0)) v->done = true;
        }
        if (v->done) retire(i);
    }

    // Children have higher indices than their parents, so one backward pass sums the tree.
    for (int b = buses - 1; b >= 0; --b) {
        Bus& bus = m_buses[static_cast<size_t>(b)];
        float target = bus.volume.load(std::memory_order_relaxed);
        // A limited bus runs its limiter every block: its line still holds sound after its
        // voices have gone quiet.
        if (float ceiling = bus.limit.load(std::memory_order_relaxed); ceiling > 0) {
            limitBus(bus, frames, ceiling);
            bus.carried = true;
        }
        // The ramp keeps a volume change from clicking. A bus that carried nothing in the
        // last block has nothing to click: the sound arriving on it starts at the bus's
        // volume, as a new voice starts at its own (a bus set to 0 before its music starts
        // lets none of it through, rather than ramping down from full over the first block).
        const bool carried = bus.carried;
        if (carried && b > 0) m_buses[static_cast<size_t>(bus.parent)].carried = true;
        float g0 = bus.carriedBefore ? bus.appliedVolume : target;
        bus.carriedBefore = carried;
        bus.carried = false;
        bus.appliedVolume = target;
        const float step = (target - g0) / static_cast<float>(frames);
        const int n = 2 * frames;
        float* __restrict buf = bus.buffer.data();
        float* __restrict dst = b > 0 ? m_buses[static_cast<size_t>(bus.parent)].buffer.data() : out;
        double energy = 0;
        float peak = 0;
        if (!carried) {
            // Silence: nothing to add to the parent, nothing to meter.
            if (b == 0) std::fill_n(out, n, 0.0f);
        } else {
            for (int s = 0; s < frames; ++s) {
                const float g = g0 + step * static_cast<float>(s);
                buf[2 * s] *= g;
                buf[2 * s + 1] *= g;
            }
            // Metering in lanes, so that the loops vectorise.
            constexpr int kLanes = 8;
            float peaks[kLanes] = {};
            for (int i = 0; i + kLanes <= n; i += kLanes)
                for (int k = 0; k < kLanes; ++k) peaks[k] = std::max(peaks[k], std::fabs(buf[i + k]));
            for (int i = n - n % kLanes; i < n; ++i) peak = std::max(peak, std::fabs(buf[i]));
            for (float p : peaks) peak = std::max(peak, p);
            if (b == 0 && (!(peak <= 0.8f) || !allFinite(buf, n))) {
                for (int i = 0; i < n; ++i) buf[i] = softClip(buf[i]);
                peak = 0;
                for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(buf[i]));
            }
            double squares[kLanes] = {};
            for (int i = 0; i + kLanes <= n; i += kLanes)
                for (int k = 0; k < kLanes; ++k) squares[k] += static_cast<double>(buf[i + k]) * buf[i + k];
            for (int i = n - n % kLanes; i < n; ++i) energy += static_cast<double>(buf[i]) * buf[i];
            for (double q : squares) energy += q;
            energy *= 0.5;  // the mean of the two channels
            if (b == 0) std::copy_n(buf, n, out);
            else
                for (int i = 0; i < n; ++i) dst[i] += buf[i];
        }
        bus.energy.store(bus.energy.load(std::memory_order_relaxed) + energy, std::memory_order_relaxed);
        bus.peak.store(peak, std::memory_order_relaxed);
        bus.frames.store(bus.frames.load(std::memory_order_relaxed) + static_cast<uint64_t>(frames),
                         std::memory_order_release);
    }
}

}  // namespace engine
