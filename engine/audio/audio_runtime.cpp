/*
 * Gives each Runtime at most one audio system, created on first request and updated once per
 * lateFrame. audioOf chooses the output: a WAV capture if a launch file is set, otherwise no sound
 * when headless, else the sound card. The launch choice is process-wide and guarded by a mutex.
 */
#include "engine/audio/audio_runtime.h"

#include <mutex>

namespace engine {
namespace {

std::mutex g_launchMutex;
std::filesystem::path g_launchWav;
bool g_launchClaimed = false;

}  // namespace

AudioRuntimeSystem::AudioRuntimeSystem(Runtime& runtime, const AudioSystemDef& def)
    : m_runtime(runtime), m_audio([&] {
          AudioSystemDef d = def;
          d.project = runtime.def().assetRoot / "audio" / "project.json";
          // A project equal to the AudioSystemDef default counts as not given, so the path under
          // the asset root stands even if a caller passes that default explicitly.
          if (!def.project.empty() && def.project != AudioSystemDef{}.project) d.project = def.project;
          return d;
      }()) {}

void AudioRuntimeSystem::lateFrame() { m_audio.update(m_runtime.clock().unscaledDeltaTime()); }

AudioSystem* existingAudio(Runtime& runtime) {
    auto* existing = runtime.system<AudioRuntimeSystem>();
    return existing ? &existing->audio() : nullptr;
}

// If a system already exists, def is ignored.
AudioSystem& installAudio(Runtime& runtime, const AudioSystemDef& def) {
    if (auto* existing = runtime.system<AudioRuntimeSystem>()) return existing->audio();
    return runtime.addSystem<AudioRuntimeSystem>(runtime, def)->audio();
}

AudioSystem& audioOf(Runtime& runtime) {
    if (auto* existing = runtime.system<AudioRuntimeSystem>()) return existing->audio();
    AudioSystemDef def;
    {
        // The lock covers only the launch globals and is released before the system is built.
        std::lock_guard lock(g_launchMutex);
        if (!g_launchWav.empty()) {
            def.output = AudioOutput::Capture;
            def.wavFile = g_launchWav;
            g_launchClaimed = true;
        } else {
            def.output = runtime.def().headless ? AudioOutput::Null : AudioOutput::Device;
        }
    }
    return installAudio(runtime, def);
}

void setAudioLaunchOutput(const std::filesystem::path& wavFile) {
    std::lock_guard lock(g_launchMutex);
    g_launchWav = wavFile;
    // A new file starts unclaimed. It must be set before a runtime's first audioOf call, as an
    // existing system is returned without looking at it.
    g_launchClaimed = false;
}

bool audioLaunchOutputClaimed() {
    std::lock_guard lock(g_launchMutex);
    return g_launchClaimed;
}

}  // namespace engine
