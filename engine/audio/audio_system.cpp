/*
 * Turns event names into voices on the mixer, and keeps the banks, buses and listener those voices
 * depend on. A worker thread reads a bank and renders its sounds, while the game thread polls for
 * the result and installs it into the lookup tables of a shared core. Instances and buses reach
 * that core through weak pointers, and an instance shares volume, pan and parameter targets with
 * its voice through atomics. Each frame, finished banks are installed first, then the listener and
 * spatial sounds are updated, and only then does a clock-driven device render.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/audio/audio_device.h"
#include "engine/core/game_clock.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"

namespace engine {

// What handles need to reach after creation; handles hold it weakly, so a handle that outlives
// the system answers InvalidHandle instead of touching freed memory.
struct AudioCore {
    explicit AudioCore(const MixerConfig& config) : mixer(config) {}
    Mixer mixer;
    // Maps a bus path to its mixer index. The master "bus:/" is index 0, and so is a bus the mixer
    // had no room for.
    std::unordered_map<std::string, int> buses;
    std::unordered_map<std::string, std::shared_ptr<const EventDescription>> byPath;
    std::unordered_map<Guid, std::shared_ptr<const EventDescription>> byGuid;
    std::optional<Listener> listener;
    std::function<std::optional<Listener>()> listenerSource;
    // Spatial instances placed so far; they are placed again as the listener moves.
    std::vector<std::weak_ptr<InstanceState>> spatial;
    // Goes up by one with each start, so repeated plays of one event get different seeds, while a
    // run that makes the same starts in the same order gets the same ones.
    uint32_t seed = 1;

    // Turns the stored position into the pan and distance gain the voice reads. With no listener
    // the default placement applies, centred at full level. An event that is not panned loses the
    // pan but keeps the distance fade.
    void place(InstanceState& state) const {
        Placement p = listener ? placeSound(*listener, state.position) : Placement{};
        if (!state.panned) p.pan = 0;
        state.pan.store(p.pan, std::memory_order_relaxed);
        state.distanceGain.store(p.gain, std::memory_order_relaxed);
    }
};

// A bank on its worker: read first (then its events can be found and played, live), then
// its effects rendered one by one.
struct AudioSystem::PendingBank {
    std::string name;
    std::thread worker;
    std::mutex lock;
    // Signalled once readDone is set, for a poll that chose to wait for the reading.
    std::condition_variable read;
    bool readDone = false;              // under lock: data and error are written
    std::atomic<bool> rendered{false};  // every effect's samples are ready (or it stopped)
    std::atomic<bool> stop{false};      // the system goes: no more rendering
    bool installed = false;             // game thread only
    // Written by the worker before readDone is set. After that both threads read it without the
    // lock, so nothing may change it from then on.
    BankData data;
    // Empty means the read succeeded. Both the worker and pollBanks decide by that.
    std::string error;
};

// Scales the distance from the listener by half the view, so the result depends on the view's size
// and not on metres alone. With a half-width of 10, a sound 20 to the right has across = 2: the
// pan 1.4 is clamped to 0.9, and with t = 1/3 the gain is about 0.44. At 40 to the right t reaches
// 1 and the gain is 0.
Placement placeSound(const Listener& listener, Vec3 position) {
    // The floor keeps a view of zero size from dividing by zero below.
    const float hw = std::max(listener.halfSize.x, 1e-3f), hh = std::max(listener.halfSize.y, 1e-3f);
    const float across = (position.x - listener.position.x) / hw;  // -1 and 1 at the view's edges
    const float up = (position.y - listener.position.y) / hh;
    Placement p;
    // 0.7 at the edge leaves the far channel about 6 dB down: placed, not torn off one side.
    p.pan = std::clamp(0.7f * across, -0.9f, 0.9f);
    // Full inside the view; beyond its edge it fades on a squared curve to silence two view
    // widths (four half-widths) from the middle.
    const float out = std::max(std::fabs(across), std::fabs(up));
    // Inside the view the gain keeps its default of 1. The larger of the two axes decides, so a
    // sound far above fades just like one far to the side.
    if (out > 1.0f) {
        const float t = std::min((out - 1.0f) / 3.0f, 1.0f);
        p.gain = (1.0f - t) * (1.0f - t);
    }
    return p;
}

const char* toString(AudioResult result) {
    switch (result) {
        case AudioResult::Ok: return "ok";
        case AudioResult::NotFound: return "not found";
        case AudioResult::BankNotLoaded: return "bank not loaded";
        case AudioResult::InvalidHandle: return "invalid handle";
        case AudioResult::InvalidParameter: return "invalid parameter";
        case AudioResult::QueueFull: return "queue full";
    }
    return "?";
}

// A GUID is tried first, so at most one of the two fields is filled. A path is checked only for
// its prefix; whether the event exists shows at lookup.
EventReference EventReference::parse(std::string_view text) {
    EventReference ref;
    if (auto g = Guid::parse(text)) ref.guid = *g;
    else if (text.rfind("event:/", 0) == 0) ref.path = std::string(text);
    return ref;
}

// ---- EventInstance ----

AudioResult EventInstance::start() {
    // Holding the core for the whole call keeps the mixer alive until the voice is handed over.
    auto core = m_core.lock();
    if (!m_state || !core) return AudioResult::InvalidHandle;
    // Only a play in the Playing state blocks a new one. After any other state a new voice and a
    // new control are made, and this handle then follows and stops the new play, no longer the old
    // one.
    if (m_play) {
        PlaybackState s = m_play->state.load(std::memory_order_acquire);
        if (s == PlaybackState::Playing) return AudioResult::Ok;
    }
    core->mixer.collect();
    auto voice = std::make_unique<Voice>();
    voice->generator = makeGenerator(*m_event, static_cast<float>(core->mixer.sampleRate()), core->seed++);
    // The voice shares ownership of the state and the event, so it can play on after the last
    // handle is gone.
    voice->instance = m_state;
    voice->control = std::make_shared<PlayControl>();
    voice->event = m_event;
    auto bus = core->buses.find(m_event->bus);
    // An event whose bus was never registered goes to the master bus, index 0.
    voice->bus = bus != core->buses.end() ? bus->second : 0;
    // The control has to be taken before the next line moves the voice away.
    m_play = voice->control;
    return core->mixer.startVoice(std::move(voice)) ? AudioResult::Ok : AudioResult::QueueFull;
}

AudioResult EventInstance::stop(StopMode mode) {
    if (!m_state || m_core.expired()) return AudioResult::InvalidHandle;
    // The request is 2 for an immediate end and 1 for a fade. An instance that was never started
    // has nothing to stop and still answers Ok.
    if (m_play) m_play->stopRequest.store(mode == StopMode::Immediate ? 2 : 1, std::memory_order_release);
    return AudioResult::Ok;
}

PlaybackState EventInstance::playbackState() const {
    // Once the system is gone so is every voice, whatever the last word from the mixer was.
    if (!m_state || m_core.expired()) return PlaybackState::Stopped;
    // Idle means no start has been made through this handle yet.
    if (!m_play) return PlaybackState::Idle;
    return m_play->state.load(std::memory_order_acquire);
}

AudioResult EventInstance::setVolume(float volume) {
    if (!m_state || m_core.expired()) return AudioResult::InvalidHandle;
    // Refused values leave the old volume in place.
    if (!std::isfinite(volume) || volume < 0) return AudioResult::InvalidParameter;
    m_state->volume.store(volume, std::memory_order_relaxed);
    return AudioResult::Ok;
}

float EventInstance::volume() const { return m_state ? m_state->volume.load(std::memory_order_relaxed) : 0.0f; }

// Stores only a target; the voice moves towards it. In a range of 0 to 1 a value of 3 is stored as
// 1 and still answers Ok, while an unknown name or a value that is not finite is refused.
AudioResult EventInstance::setParameter(std::string_view name, float value, bool ignoreSeekSpeed) {
    if (!m_state || m_core.expired()) return AudioResult::InvalidHandle;
    int index = m_event->parameterIndex(name);
    if (index < 0 || !std::isfinite(value)) return AudioResult::InvalidParameter;
    const ParameterDef& def = m_event->parameters[static_cast<size_t>(index)];
    m_state->targets[static_cast<size_t>(index)].store(std::clamp(value, def.min, def.max), std::memory_order_relaxed);
    // A count that goes up, not a flag, so this side never has to reset it after a jump.
    if (ignoreSeekSpeed) m_state->snaps[static_cast<size_t>(index)].fetch_add(1, std::memory_order_relaxed);
    return AudioResult::Ok;
}

// Needs only the state and the event, which the handle owns, so it still answers after the system
// is gone. Before any setParameter it gives the initial value written by createInstance.
std::optional<float> EventInstance::parameter(std::string_view name) const {
    if (!m_state) return std::nullopt;
    int index = m_event->parameterIndex(name);
    if (index < 0) return std::nullopt;
    return m_state->targets[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

AudioResult EventInstance::setPosition(Vec3 position) {
    auto core = m_core.lock();
    if (!m_state || !core) return AudioResult::InvalidHandle;
    // An event that is not spatial accepts the call but keeps no position.
    if (!m_event->spatial) return AudioResult::Ok;
    m_state->position = position;
    m_state->panned = m_event->panned;
    // Registers the state once, however often the position changes, so a listener move does not
    // place the same instance twice.
    if (!m_state->placed) {
        m_state->placed = true;
        core->spatial.push_back(m_state);
    }
    // Placed at once and not at the next update, so a start right after this call begins with the
    // right pan and level.
    core->place(*m_state);
    return AudioResult::Ok;
}

// ---- Bus ----

AudioResult Bus::setVolume(float volume) {
    auto core = m_core.lock();
    if (m_index < 0 || !core) return AudioResult::InvalidHandle;
    if (!std::isfinite(volume)) return AudioResult::InvalidParameter;
    core->mixer.setBusVolume(m_index, volume);
    return AudioResult::Ok;
}

float Bus::volume() const {
    auto core = m_core.lock();
    return m_index >= 0 && core ? core->mixer.busVolume(m_index) : 0.0f;
}

BusMeterReading Bus::meter() const {
    auto core = m_core.lock();
    return m_index >= 0 && core ? core->mixer.meter(m_index) : BusMeterReading{};
}

// ---- AudioSystem ----

namespace {
// Works on a copy and fills only what was left unset. Afterwards project and output both hold a
// value, which lets loadBank dereference the project without a check.
AudioSystemDef filledIn(const Runtime& runtime, AudioSystemDef def) {
    if (!def.project) def.project = audioProjectFile(runtime.def().assetRoot);
    if (!def.output) def.output = runtime.def().headless ? AudioOutput::Null : AudioOutput::Device;
    return def;
}
}  // namespace

// The device is made before the banks are requested, and each failure to open one ends in a usable
// device, so m_device is never null while the system lives.
AudioSystem::AudioSystem(Runtime& runtime, const AudioSystemDef& def)
    : m_runtime(runtime), m_def(filledIn(runtime, def)), m_core(std::make_shared<AudioCore>(def.mixer)) {
    Mixer& mixer = m_core->mixer;
    if (m_def.output == AudioOutput::Device) {
        m_sdlAudio = std::make_unique<SdlAudioHold>();
        auto device = SdlAudioDevice::open(mixer, m_sdlAudio.get());
        if (device) m_device = std::move(*device);
        else log::warning("audio: no output device (" + device.error() + "); the game plays on silent");
    } else if (m_def.output == AudioOutput::Capture) {
        // A capture whose file cannot be written stays the device all the same: the run still
        // follows the game clock, and only the file is missing.
        auto capture = std::make_unique<CaptureDevice>(mixer, def.keepCapture, def.wavFile);
        if (!capture->status()) log::warning("audio: " + capture->status().error() + "; the sound is not written");
        m_device = std::move(capture);
    }
    if (!m_device) m_device = std::make_unique<NullAudioDevice>(mixer);
    for (const std::string& bank : m_def.banks) loadBank(bank);
}

// All workers are told to stop before the first is joined, so they wind down together. The joins
// must come before m_pending is destroyed, because each worker holds a raw pointer into it and
// destroying a joinable thread ends the program.
AudioSystem::~AudioSystem() {
    for (auto& p : m_pending) p->stop.store(true, std::memory_order_relaxed);
    for (auto& p : m_pending)
        if (p->worker.joinable()) p->worker.join();
    if (auto* cap = capture()) {
        if (Status finished = cap->finish(); !finished) log::warning("audio: " + finished.error());
    }
    m_device.reset();  // the device thread stops before the mixer goes
}

Mixer& AudioSystem::mixer() { return m_core->mixer; }

CaptureDevice* AudioSystem::capture() { return dynamic_cast<CaptureDevice*>(m_device.get()); }

// A name that is loaded or pending is ignored. A bank that failed ends up in neither list once it
// has been polled away, so asking for it again makes a new attempt.
void AudioSystem::loadBank(std::string_view name) {
    std::string n(name);
    if (std::find(m_loaded.begin(), m_loaded.end(), n) != m_loaded.end()) return;
    for (auto& p : m_pending)
        if (p->name == n) return;
    auto pending = std::make_unique<PendingBank>();
    pending->name = n;
    // The worker keeps this raw pointer. It stays good when m_pending grows, since only the
    // unique_ptr moves, and pollBanks joins the worker before erasing the entry.
    PendingBank* raw = pending.get();
    // Path and sample rate are copied here, so the worker never reads the system's own members.
    std::filesystem::path project = *m_def.project;
    int rate = m_core->mixer.sampleRate();
    auto load = [raw, project, rate] {
        // Rendering is left out of this step so that the events can be installed as soon as the
        // file is read.
        Result<BankData> bank = loadBankFromProject(project, raw->name, rate, false);
        {
            std::lock_guard hold(raw->lock);
            if (bank) raw->data = std::move(*bank);
            else raw->error = bank.error();
            raw->readDone = true;
        }
        raw->read.notify_all();
        if (raw->error.empty()) {
            // Behind the game for the processor: on one core the rendering would otherwise
            // take the first frames' time; a sound asked for meanwhile plays live.
            lowerThreadPriority();
            renderBankSounds(raw->data, rate, &raw->stop);
        }
        // Set after a failed read too; otherwise a poll that does not wait would never drop the
        // entry.
        raw->rendered.store(true, std::memory_order_release);
    };
    // Without threads (a web page) the bank is made here; it is installed at the next poll all the same.
    if constexpr (kThreadsAvailable) pending->worker = std::thread(load);
    else load();
    m_pending.push_back(std::move(pending));
}

// Each entry goes through two steps, installed once read and dropped once rendered, and one poll
// may do both. With None it takes only what is ready, Read waits for the file data, and Rendered
// also waits for the worker to end.
void AudioSystem::pollBanks(BankWait wait) {
    for (size_t i = 0; i < m_pending.size();) {
        PendingBank& p = *m_pending[i];
        if (!p.installed) {
            std::unique_lock hold(p.lock);
            if (wait != BankWait::None) p.read.wait(hold, [&] { return p.readDone; });
            if (p.readDone) {
                // The worker writes data and error no more after readDone, so the lock is not
                // needed while installing.
                hold.unlock();
                // Set for a failed bank as well, so its error is logged once and lookups stop
                // waiting for it.
                p.installed = true;
                if (!p.error.empty()) log::error("audio: bank \"" + p.name + "\" failed to load: " + p.error);
                else installBank(p.data);
            }
        }
        if (p.installed && (wait == BankWait::Rendered || p.rendered.load(std::memory_order_acquire))) {
            // With Rendered this join does the waiting; otherwise the worker is already at its
            // end.
            if (p.worker.joinable()) p.worker.join();
            m_pending.erase(m_pending.begin() + static_cast<long>(i));
            // The next entry has moved into slot i, so the index must not advance, and p no longer
            // refers to anything.
            continue;
        }
        ++i;
    }
}

bool AudioSystem::banksReading() const {
    for (const auto& p : m_pending)
        if (!p->installed) return true;
    return false;
}

// The worker may be rendering from this same bank at this moment, so it is only read here; the bus
// paths are sorted in a copy.
void AudioSystem::installBank(BankData& bank) {
    // Parents before children: a bus's parent is the longest registered path prefix.
    std::vector<std::string> paths = bank.buses;
    // A parent's path is always shorter than its child's, so sorting by length registers
    // "bus:/SFX" before "bus:/SFX/UI". Equal lengths go by name, which keeps the order of the
    // mixer indices fixed.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string& path : paths) {
        // A bus that an earlier bank registered keeps its index, so banks can share buses.
        if (m_core->buses.count(path)) continue;
        if (path == "bus:/") {
            m_core->buses[path] = 0;
            continue;
        }
        int parent = 0;
        size_t best = 0;
        for (const auto& [other, index] : m_core->buses) {
            // The added slash keeps "bus:/SFX2" from becoming a child of "bus:/SFX". For
            // "bus:/SFX/UI" both "bus:/" (5 characters) and "bus:/SFX" (8) match, and the longer
            // one becomes the parent.
            bool prefix = other == "bus:/" || (path.rfind(other + "/", 0) == 0);
            if (prefix && other.size() > best) {
                best = other.size();
                parent = index;
            }
        }
        int index = m_core->mixer.addBus(parent);
        if (index < 0) {
            log::error("audio: too many buses; \"" + path + "\" goes to the master bus");
            index = 0;
        }
        m_core->buses[path] = index;
    }
    // Comes after the buses are registered, because the ceiling needs the mixer index. A limit for
    // an unknown path is skipped.
    for (const auto& [path, ceiling] : bank.limits)
        if (auto it = m_core->buses.find(path); it != m_core->buses.end())
            m_core->mixer.setBusLimit(it->second, ceiling);
    for (auto& ev : bank.events) {
        // If two banks hold the same path, the one installed last wins. Instances already made
        // keep the description they have.
        m_core->byPath[ev->path] = ev;
        m_core->byGuid[ev->guid] = ev;
    }
    m_loaded.push_back(bank.name);
    log::info("audio: bank \"" + bank.name + "\" loaded (" + std::to_string(bank.events.size()) + " events)");
}

// Polls first, so a bank can turn up as loaded between two updates. A bank that failed stays
// false.
bool AudioSystem::isBankLoaded(std::string_view name) {
    pollBanks(BankWait::None);
    return std::find(m_loaded.begin(), m_loaded.end(), name) != m_loaded.end();
}

void AudioSystem::waitForBanks() { pollBanks(BankWait::Rendered); }

std::shared_ptr<const EventDescription> AudioSystem::findEvent(std::string_view path) {
    pollBanks(BankWait::None);
    auto it = m_core->byPath.find(std::string(path));
    // Blocks only when the event is missing and some bank is still being read. It then waits for
    // all of those, since any of them might hold the event.
    if (it == m_core->byPath.end() && banksReading()) {
        pollBanks(BankWait::Read);
        it = m_core->byPath.find(std::string(path));
    }
    return it != m_core->byPath.end() ? it->second : nullptr;
}

std::shared_ptr<const EventDescription> AudioSystem::findEvent(const Guid& guid) {
    pollBanks(BankWait::None);
    auto it = m_core->byGuid.find(guid);
    if (it == m_core->byGuid.end() && banksReading()) {
        pollBanks(BankWait::Read);
        it = m_core->byGuid.find(guid);
    }
    return it != m_core->byGuid.end() ? it->second : nullptr;
}

std::shared_ptr<const EventDescription> AudioSystem::findEvent(const EventReference& ref) {
    // A GUID decides alone: when it is unknown, the path is not tried.
    if (!ref.guid.isNull()) return findEvent(ref.guid);
    if (!ref.path.empty()) return findEvent(std::string_view(ref.path));
    return nullptr;
}

AudioResult AudioSystem::playOneShot(std::string_view path, Vec3 position) {
    return playOneShot(EventReference{Guid{}, std::string(path)}, position);
}

AudioResult AudioSystem::playOneShot(const EventReference& ref, Vec3 position) {
    if (ref.isNull()) {
        log::warning("audio: one-shot of an empty event reference; nothing plays");
        return AudioResult::NotFound;
    }
    auto ev = findEvent(ref);
    if (!ev) {
        log::warning("audio: no event " + ref.toString() + " in the loaded banks; nothing plays");
        return AudioResult::NotFound;
    }
    EventInstance instance = createInstance(std::move(ev));
    // Must come before the start, so that the voice begins with its pan and level already set.
    instance.setPosition(position);
    return instance.start();  // the voice keeps what it needs; the handle may go
}

EventInstance AudioSystem::createInstance(std::string_view path) {
    return createInstance(EventReference{Guid{}, std::string(path)});
}

EventInstance AudioSystem::createInstance(const EventReference& ref) {
    auto ev = findEvent(ref);
    if (!ev) {
        log::warning("audio: cannot create an instance of " +
                     (ref.isNull() ? std::string("an empty event reference") : ref.toString()) +
                     ": no such event in the loaded banks");
        return {};
    }
    return createInstance(std::move(ev));
}

EventInstance AudioSystem::createInstance(std::shared_ptr<const EventDescription> event) {
    EventInstance instance;
    if (!event) return instance;
    instance.m_state = std::make_shared<InstanceState>();
    // Gives the targets their authored start values. The event is moved into the handle only after
    // this loop has read it.
    for (size_t i = 0; i < event->parameters.size(); ++i)
        instance.m_state->targets[i].store(event->parameters[i].initial, std::memory_order_relaxed);
    instance.m_event = std::move(event);
    instance.m_core = m_core;
    return instance;
}

Bus AudioSystem::getBus(std::string_view path) {
    pollBanks(BankWait::None);
    auto it = m_core->buses.find(std::string(path));
    if (it == m_core->buses.end() && banksReading()) {
        pollBanks(BankWait::Read);
        it = m_core->buses.find(std::string(path));
    }
    Bus bus;
    // The path is kept even when the lookup fails, so an invalid handle can still tell what was
    // asked for.
    bus.m_path = std::string(path);
    if (it == m_core->buses.end()) return bus;
    bus.m_index = it->second;
    bus.m_core = m_core;
    return bus;
}

void AudioSystem::setListener(const Listener& listener) {
    m_core->listener = listener;
    placeSpatialSounds();
}

void AudioSystem::setListenerPosition(Vec3 position) {
    // With no listener yet, the default view size is used.
    Listener l = m_core->listener.value_or(Listener{});
    l.position = position;
    setListener(l);
}

std::optional<Listener> AudioSystem::listener() const { return m_core->listener; }

void AudioSystem::setListenerSource(std::function<std::optional<Listener>()> source) {
    m_core->listenerSource = std::move(source);
}

// Places the living instances and closes the gaps left by dead ones in the same pass. With the
// middle one of three gone, the third moves to slot 1 and the list shrinks to 2. The write
// position never passes the read position, so no entry is lost.
void AudioSystem::placeSpatialSounds() {
    auto& list = m_core->spatial;
    size_t kept = 0;
    for (auto& weak : list) {
        auto state = weak.lock();
        if (!state) continue;
        m_core->place(*state);
        list[kept++] = weak;
    }
    list.resize(kept);
}

void AudioSystem::lateFrame() { update(m_runtime.clock().unscaledDeltaTime()); }

// The listener and the placements come before the device advances, so the sound of this frame is
// rendered with this frame's view. Collecting last also frees voices that ended during that
// advance.
void AudioSystem::update(double frameSeconds) {
    pollBanks(BankWait::None);
    // When the source gives nothing, the last known listener stays in force.
    if (m_core->listenerSource)
        if (auto l = m_core->listenerSource()) m_core->listener = *l;
    placeSpatialSounds();
    if (m_device->drivenByGameClock()) m_device->advance(frameSeconds);
    m_core->mixer.collect();
}

}  // namespace engine
