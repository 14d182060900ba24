#include <string_view>

#include "engine/audio/audio_runtime.h"
#include "game/app/launcher.h"

int main(int argc, char** argv) {
    // ---- audio: --audio-out FILE sends the run's whole mix to a WAV file (engine/audio) ----
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--audio-out") engine::setAudioLaunchOutput(argv[i + 1]);
    // ---- end audio ----
    return game::runSeedling(argc, argv);
}
