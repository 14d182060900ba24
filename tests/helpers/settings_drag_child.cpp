// settings_drag_child DATA_DIR ASSET_ROOT: the music slider dragged for 600 frames as a player
// does, then the game goes on at 60 frames a second without touching a setting, and never quits
// by itself (the kill test kills it). It writes "r" to stdout as the drag ends, before the change
// has settled: nothing here flushes the settings, so what reaches the disk is the store's own doing.

#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/preferences.h"
#include "engine/core/runtime.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    engine::log::setEchoLevel(engine::LogLevel::Error);
    engine::RuntimeDef def;
    def.dataDirectory = argv[1];
    def.assetRoot = argv[2];
    def.fixedFrameTime = 1.0 / 60;
    engine::Runtime runtime(def);
    constexpr int kFrames = 600;
    for (int f = 1; f <= kFrames; ++f) {
        // Ends on 0.375, a value no earlier frame of the drag set.
        runtime.prefs().setFloat("bus:/Music", 0.375f * static_cast<float>(f) / kFrames);
        runtime.run(1);
    }
    if (::write(1, "r", 1) != 1) return 1;
    for (;;) {
        runtime.run(1);
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
}
