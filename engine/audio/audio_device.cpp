#include "engine/audio/audio_device.h"

#include <algorithm>
#include <cmath>

#include <mutex>

#include <SDL.h>
#ifdef SEEDLING_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include "engine/audio/mixer.h"

namespace engine {
namespace {
#ifdef SEEDLING_HAVE_ALSA
// libasound prints every step of a failed open to stderr (eight lines on a machine without a
// sound card) before SDL reports the failure; SDL's error text, which we log once, says enough.
// SDL loads the same shared libasound, so the handler set here is the one it uses.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

void quietAudioBackends() {
#ifdef SEEDLING_HAVE_ALSA
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&quietAlsa); });
#endif
}
}  // namespace

ClockedAudioDevice::ClockedAudioDevice(Mixer& mixer) : m_mixer(mixer), m_block(2 * 1024) {}

void ClockedAudioDevice::advance(double seconds) {
    if (!(seconds > 0)) return;
    m_pendingFrames += seconds * m_mixer.sampleRate();
    auto frames = static_cast<long long>(std::floor(m_pendingFrames));
    m_pendingFrames -= static_cast<double>(frames);
    renderFrames(frames);
}

void ClockedAudioDevice::renderFrames(long long frames) {
    if (!heard()) {
        while (frames > 0) {
            const int n = static_cast<int>(std::min<long long>(frames, 1 << 20));
            m_mixer.advance(n);
            frames -= n;
        }
        return;
    }
    while (frames > 0) {
        int n = static_cast<int>(std::min<long long>(frames, 1024));
        m_mixer.render(m_block.data(), n);
        consume(m_block.data(), n);
        frames -= n;
    }
}

CaptureDevice::CaptureDevice(Mixer& mixer, bool keepInMemory, const std::filesystem::path& wavFile)
    : ClockedAudioDevice(mixer), m_keep(keepInMemory) {
    if (!wavFile.empty()) m_status = m_wav.open(wavFile, mixer.sampleRate());
}

CaptureDevice::~CaptureDevice() { (void)finish(); }

Status CaptureDevice::finish() {
    if (m_finished) return {};
    m_finished = true;
    if (m_wav.isOpen())
        if (Status closed = m_wav.close(); !closed) m_status = closed;
    return m_status;
}

void CaptureDevice::consume(const float* interleaved, int frames) {
    if (m_keep) m_samples.insert(m_samples.end(), interleaved, interleaved + 2 * frames);
    m_wav.write(interleaved, frames);
}

SdlAudioHold::~SdlAudioHold() {
    if (m_held) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Result<std::unique_ptr<SdlAudioDevice>> SdlAudioDevice::open(Mixer& mixer, SdlAudioHold* keepUp) {
    quietAudioBackends();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Error{SDL_GetError()};
    SDL_AudioSpec want{};
    want.freq = mixer.sampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // 512 frames (10.7 ms at 48 kHz): a jump or a button is heard with the frame that made it.
    // A device that wants another size keeps its own; the callback takes any.
    want.samples = 512;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) {
        Error error{SDL_GetError()};
        if (keepUp) keepUp->hold();
        else SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return error;
    }
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(mixer, id));
    SDL_PauseAudioDevice(id, 0);
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    SDL_CloseAudioDevice(m_device);  // waits for a running callback, so the mixer outlives it
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::callback(void* user, unsigned char* stream, int bytes) {
    auto* mixer = static_cast<Mixer*>(user);
    mixer->render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace engine
