#pragma once
// The audio runtime's face for the rest of the game: banks, events, instances and buses.
//
// AudioSystem is a system of the runtime, made from an AudioSystemDef
// (runtime.addSystem<AudioSystem>(runtime, def)) or on first use with the defaults for the run
// (runtime.systemOrAdd<AudioSystem>()). It renders with the frame: devices driven by the game
// clock advance by each frame's unscaled time, so music plays on through a pause.
//
// Everything here is for the game thread. Sound is mixed on the output device's thread (or, for
// the null and capture devices, inside update() as the game clock advances); the two sides share
// only atomics and lock-free queues (see mixer.h).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_project.h"
#include "engine/audio/guid.h"
#include "engine/audio/mixer.h"
#include "engine/audio/voice.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace engine {

class AudioDevice;
class CaptureDevice;
class SdlAudioHold;
struct AudioCore;

enum class AudioResult { Ok, NotFound, BankNotLoaded, InvalidHandle, InvalidParameter, QueueFull };
const char* toString(AudioResult result);

// How a scene names an event: by GUID (what the editor stores) or, failing that, by path.
struct EventReference {
    Guid guid;
    std::string path;

    // "{guid}" or "event:/..."; anything else gives an empty reference.
    static EventReference parse(std::string_view text);
    bool isNull() const { return guid.isNull() && path.empty(); }
    std::string toString() const { return guid.isNull() ? path : guid.toString(); }
};

// Handle of one event instance. Copies refer to the same instance; an empty handle (default, or
// from a failed create) accepts every call and does nothing, answering InvalidHandle.
class EventInstance {
public:
    EventInstance() = default;
    bool isValid() const { return m_state != nullptr; }

    // Plays it; while it is already playing nothing changes.
    AudioResult start();
    // AllowFadeOut fades over the event's fade-out time and lets notes ring; Immediate ends it
    // within a couple of milliseconds.
    AudioResult stop(StopMode mode);
    PlaybackState playbackState() const;

    AudioResult setVolume(float volume);
    float volume() const;
    // Moves the parameter towards `value` (clamped to its range) at its seek speed, or at once.
    AudioResult setParameter(std::string_view name, float value, bool ignoreSeekSpeed = false);
    // The value last set (the target, not where the seek has got to); nullopt for unknown names.
    std::optional<float> parameter(std::string_view name) const;
    AudioResult setPosition(Vec3 position);

    const EventDescription* description() const { return m_event.get(); }

private:
    friend class AudioSystem;
    std::shared_ptr<const EventDescription> m_event;
    std::shared_ptr<InstanceState> m_state;
    std::shared_ptr<PlayControl> m_play;
    std::weak_ptr<AudioCore> m_core;
};

// Handle of a mixer bus; an invalid one comes from looking up a path that no loaded bank has.
class Bus {
public:
    Bus() = default;
    bool isValid() const { return m_index >= 0 && !m_core.expired(); }
    const std::string& path() const { return m_path; }
    AudioResult setVolume(float volume);
    float volume() const;  // 0 for an invalid bus
    BusMeterReading meter() const;

private:
    friend class AudioSystem;
    std::string m_path;
    int m_index = -1;
    std::weak_ptr<AudioCore> m_core;
};

// Where sounds are heard from: the middle of the view and half its size, in metres. A spatial
// sound inside the view plays at full level, panned by where it is across it (about +-0.7 at
// its edges); beyond the view it fades, and two view widths away it is silent.
struct Listener {
    Vec3 position;
    Vec2 halfSize{10.0f, 5.6f};
};

// What a listener makes of a sound at one place: its pan (-1 left .. 1 right) and its level.
struct Placement {
    float pan = 0;
    float gain = 1;
};
Placement placeSound(const Listener& listener, Vec3 position);

enum class AudioOutput {
    Device,   // the sound card; falls back to Null (with one log line) when there is none
    Null,     // silent, advanced by the game clock
    Capture,  // advanced by the game clock, kept in memory and/or written to a WAV file
};

// The settings an audio system is made with. Can be re-used for any number of systems.
struct AudioSystemDef {
    // Unset: the runtime's own project (audioProjectFile of its asset root).
    std::optional<std::filesystem::path> project;
    // Unset: the null device in a headless run, the sound card in a window.
    std::optional<AudioOutput> output;
    std::filesystem::path wavFile;                // Capture: stream the whole mix to this WAV file when set
    bool keepCapture = false;                     // Capture: keep every sample in memory
    std::vector<std::string> banks = {"Master"};  // loaded at once, off the game thread
    MixerConfig mixer;
};

class AudioSystem final : public RuntimeSystem {
public:
    // The banks of def.banks start loading at once, off the game thread.
    explicit AudioSystem(Runtime& runtime, const AudioSystemDef& def = {});
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The settings it was made with, the unset ones filled in for its runtime.
    const AudioSystemDef& def() const { return m_def; }

    // Starts loading a bank on a worker thread; loading one already loaded or loading is fine.
    // The worker reads the bank, whose events can then be played, and then renders its
    // effects' samples at low priority; an effect played before its samples are ready is
    // synthesised live (the same sound, at a little more cost to the mixer).
    void loadBank(std::string_view name);
    // Read and installed (its effects may still be rendering).
    bool isBankLoaded(std::string_view name);
    // Blocks until every bank being loaded has finished (or failed), its rendering included:
    // a run of counted frames then sounds the same every time.
    void waitForBanks();

    // Event lookups. While a bank is still being read they wait for that (never for the
    // rendering), so a scene that asks for its music in its first frame still gets it.
    std::shared_ptr<const EventDescription> findEvent(std::string_view path);
    std::shared_ptr<const EventDescription> findEvent(const Guid& guid);
    std::shared_ptr<const EventDescription> findEvent(const EventReference& ref);

    // Fire-and-forget play. An empty or unknown event logs a warning and plays nothing.
    AudioResult playOneShot(std::string_view path, Vec3 position = {});
    AudioResult playOneShot(const EventReference& ref, Vec3 position = {});

    // An empty handle (and a warning) when the event is unknown.
    EventInstance createInstance(std::string_view path);
    EventInstance createInstance(const EventReference& ref);
    EventInstance createInstance(std::shared_ptr<const EventDescription> event);

    // An invalid handle (no log) when no loaded bank has that bus.
    Bus getBus(std::string_view path);

    // Until a listener is set there is nothing to place sounds against: spatial sounds play
    // centred and full.
    void setListener(const Listener& listener);
    void setListenerPosition(Vec3 position);  // keeps the listener's view size
    std::optional<Listener> listener() const;
    // Asked for the listener at every update, before any sound of that frame is rendered (the
    // game hands over its camera). Spatial sounds already playing follow the listener as it moves.
    void setListenerSource(std::function<std::optional<Listener>()> source);

    // Once per frame: installs finished banks, frees finished voices and, for devices driven by
    // the game clock, renders `frameSeconds` of sound. The runtime calls it after the late frame
    // steps with the frame's unscaled time; tests that step no frames call it themselves.
    void update(double frameSeconds);
    void lateFrame() override;

    Mixer& mixer();
    AudioDevice& device() { return *m_device; }
    // The capture device, or nullptr when the output is not a capture. Whether a WAV file is
    // being written: a capture with a wavFile and no error().
    CaptureDevice* capture();

private:
    struct PendingBank;
    enum class BankWait { None, Read, Rendered };
    // Installs the banks read so far, waiting as asked, and forgets those rendered.
    void pollBanks(BankWait wait);
    bool banksReading() const;
    void placeSpatialSounds();
    void installBank(BankData& bank);

    Runtime& m_runtime;
    AudioSystemDef m_def;
    std::shared_ptr<AudioCore> m_core;
    std::unique_ptr<SdlAudioHold> m_sdlAudio;  // SDL's audio after a failed open, until the system goes
    std::unique_ptr<AudioDevice> m_device;
    std::vector<std::unique_ptr<PendingBank>> m_pending;
    std::vector<std::string> m_loaded;
};

}  // namespace engine
