// save_kill_child DATA_DIR ASSET_ROOT: the game's save path and its settings store in a loop, as
// fast as they go, until the kill test kills it. It starts as the game does (a runtime on
// DATA_DIR), continues from the save it finds, and writes "r" to stdout once its first save is
// on disk. It never stops by itself.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/async_file_writer.h"
#include "engine/core/log.h"
#include "engine/core/preferences.h"
#include "engine/core/runtime.h"
#include "game/save/save_writer.h"

using namespace game;

namespace {

// Large enough that a write takes a while, so that kills land inside writes.
SerializedGame record(int progress) {
    SerializedGame g;
    g.progress = progress;
    g.playerPosition = {static_cast<float>(progress), 2.0f, 0.0f};
    SerializedDictionary<std::string, bool>* maps[] = {&g.plantUnlocked, &g.plantHinted, &g.isTriggered};
    for (auto* m : maps) {
        engine::OrderedMap<std::string, bool> map;
        for (int i = 0; i < 400; ++i) map.set("entry_" + std::to_string(i), (i + progress) % 3 == 0);
        *m = map;
    }
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_kill_child DATA_DIR ASSET_ROOT\n");
        return 2;
    }
    engine::log::setEchoLevel(engine::LogLevel::Error);
    engine::RuntimeDef def;
    def.dataDirectory = argv[1];
    def.assetRoot = argv[2];
    engine::Runtime runtime(def);
    SaveWriter saves(runtime.fileWriter());
    engine::Result<SerializedGame> last = saves.readSave(def.dataDirectory);
    int progress = last.ok() ? last->progress : 0;
    for (uint64_t i = 0;; ++i) {
        ++progress;
        saves.queueSaveFiles(def.dataDirectory, record(progress));
        runtime.prefs().setInt("progress", progress);
        std::string text = std::to_string(progress);
        text.resize(3000, 'x');
        runtime.prefs().setString("text", text);
        runtime.run(1);
        // Settings changing every frame never settle: write them as the quit does, through the
        // background writer, so that kills land inside those writes too.
        runtime.prefs().flush();
        if (i == 0) {
            saves.flush();
            if (::write(1, "r", 1) != 1) return 1;
        }
    }
}
