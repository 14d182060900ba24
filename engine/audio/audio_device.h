#pragma once
// Output devices: where the mixer's sound goes.
//  - SdlAudioDevice: the sound card, pulled by SDL's audio thread.
//  - NullAudioDevice: nothing to hear; the game clock advances it so sounds still end on time,
//    and nothing is mixed (see Mixer::advance).
//  - CaptureDevice: the game clock advances it; keeps the sound in memory and/or writes a WAV.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/wav_writer.h"

namespace engine {

class Mixer;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    virtual const char* kind() const = 0;
    // True when the game clock drives this device through advance() (it has no clock of its own).
    virtual bool drivenByGameClock() const = 0;
    // Renders `seconds` of sound on the calling (game) thread. Fractions of a frame carry over.
    virtual void advance(double seconds) { (void)seconds; }
};

class ClockedAudioDevice : public AudioDevice {
public:
    explicit ClockedAudioDevice(Mixer& mixer);
    bool drivenByGameClock() const override { return true; }
    void advance(double seconds) override;
    // Renders exactly `frames` frames.
    void renderFrames(long long frames);

protected:
    virtual void consume(const float* interleaved, int frames) = 0;
    // False for a device whose sound nobody hears: its frames only move the voices on.
    virtual bool heard() const { return true; }

private:
    Mixer& m_mixer;
    double m_pendingFrames = 0;
    std::vector<float> m_block;
};

class NullAudioDevice final : public ClockedAudioDevice {
public:
    using ClockedAudioDevice::ClockedAudioDevice;
    const char* kind() const override { return "null"; }

protected:
    void consume(const float*, int) override {}
    bool heard() const override { return false; }
};

class CaptureDevice final : public ClockedAudioDevice {
public:
    // keepInMemory: samples() holds everything rendered (tests). wavFile: streamed to that file.
    CaptureDevice(Mixer& mixer, bool keepInMemory, const std::filesystem::path& wavFile = {});
    ~CaptureDevice() override;
    const char* kind() const override { return "capture"; }

    const std::vector<float>& samples() const { return m_samples; }
    void clear() { m_samples.clear(); }
    // How opening, or once finished writing, the WAV file went (a success without one).
    const Status& status() const { return m_status; }
    // Closes the WAV file. Fails the first time only, so whoever finishes first reports the
    // failure and a later finish (on destruction) does not repeat it.
    Status finish();

protected:
    void consume(const float* interleaved, int frames) override;

private:
    bool m_keep;
    std::vector<float> m_samples;
    WavWriter m_wav;
    Status m_status;
    bool m_finished = false;
};

// SDL's audio subsystem, kept up by a failed open until this goes: quitting it waits for SDL's
// device watcher thread to wake (up to a tenth of a second), which the start must not.
class SdlAudioHold {
public:
    SdlAudioHold() = default;
    ~SdlAudioHold();
    SdlAudioHold(const SdlAudioHold&) = delete;
    SdlAudioHold& operator=(const SdlAudioHold&) = delete;
    void hold() { m_held = true; }

private:
    bool m_held = false;
};

class SdlAudioDevice final : public AudioDevice {
public:
    // Opens the default output at the mixer's rate, float stereo, by the driver SDL picks (once:
    // no driver is tried again), or SDL's reason; on failure SDL's audio is quit at once, or
    // when `keepUp` goes if one is given.
    static Result<std::unique_ptr<SdlAudioDevice>> open(Mixer& mixer, SdlAudioHold* keepUp = nullptr);
    ~SdlAudioDevice() override;
    const char* kind() const override { return "sdl"; }
    bool drivenByGameClock() const override { return false; }

private:
    SdlAudioDevice(Mixer& mixer, unsigned deviceId) : m_mixer(mixer), m_device(deviceId) {}
    static void callback(void* user, unsigned char* stream, int bytes);
    Mixer& m_mixer;
    unsigned m_device;
};

}  // namespace engine
