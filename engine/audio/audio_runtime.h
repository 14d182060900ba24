#pragma once
// The audio system as a module of the runtime: it renders with the frame (devices driven by
// the game clock advance by each frame's unscaled time, so music plays on through a pause)
// and is made on first use with the output that suits the run.

#include <filesystem>

#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"

namespace engine {

class AudioRuntimeSystem final : public RuntimeSystem {
public:
    AudioRuntimeSystem(Runtime& runtime, const AudioSystemDef& def);
    AudioSystem& audio() { return m_audio; }
    void lateFrame() override;

private:
    Runtime& m_runtime;
    AudioSystem m_audio;
};

// The runtime's audio system, made on first use: a capture to the launch WAV file when one was
// set, else the null device in a headless run and the sound card in a window.
AudioSystem& audioOf(Runtime& runtime);
// The runtime's audio system if it has one already (never makes one).
AudioSystem* existingAudio(Runtime& runtime);
// Gives the runtime an audio system made from `def` (tests, tools); the existing one if any.
AudioSystem& installAudio(Runtime& runtime, const AudioSystemDef& def);

// Set by the program before the runtime starts: write the whole mix of the run to this WAV
// file (the run is then silent and its sound follows the game clock).
void setAudioLaunchOutput(const std::filesystem::path& wavFile);
// True once an audio system has taken the launch WAV file (something in the run used sound).
bool audioLaunchOutputClaimed();

}  // namespace engine
