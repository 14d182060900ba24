#include <string_view>

#include "engine/audio/audio_runtime.h"
#include "engine/core/log.h"
#include "game/app/launcher.h"

int main(int argc, char** argv) {
    // ---- audio: --audio-out FILE sends the run's whole mix to a WAV file (engine/audio) ----
    bool audioOut = false;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--audio-out") {
            engine::setAudioLaunchOutput(argv[i + 1]);
            audioOut = true;
        }
    int code = game::runSeedling(argc, argv);
    if (audioOut && !engine::audioLaunchOutputClaimed())
        engine::log::warning("audio: nothing in this run made sound; no WAV file was written");
    return code;
    // ---- end audio ----
}
