// mechanics_save_child DATA_DIR ASSET_ROOT: the game's save manager saving in a tight loop until
// the mechanics' kill test kills it. It starts as the game scene does (the start step loads the
// save it finds), then every frame the seed moves 1 cm to the right and the progress rises by one
// up to 100, and every other frame the S key goes down, as a replay feeds it. It writes "r" to stdout once its first
// save is on disk and never stops by itself.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/save/plant_manager.h"
#include "game/save/save_load_manager.h"
#include "game/save/triggers_manager.h"
#include "game/world/player_movement.h"

using namespace game;

namespace {

// S down on even frames and up on odd ones, from `from` on.
engine::InputScript pressS(uint64_t from, uint64_t frames) {
    using engine::InputEvent;
    engine::InputScript script;
    for (uint64_t f = 0; f < frames; ++f)
        script.add(from + f,
                   InputEvent::ofKey(f % 2 ? InputEvent::Type::KeyUp : InputEvent::Type::KeyDown, engine::Key::S));
    return script;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mechanics_save_child DATA_DIR ASSET_ROOT\n");
        return 2;
    }
    engine::log::setEchoLevel(engine::LogLevel::Error);
    engine::RuntimeDef def;
    def.dataDirectory = argv[1];
    def.assetRoot = argv[2];
    engine::Runtime runtime(def);
    // Silent and without banks: the loaded save sets the music's "Underground" through a music
    // manager made on the way, which starts the music; loading the sound bank for it (reading it,
    // rendering its effects) was most of each start (49 ms -> 27 ms), and nothing here listens.
    engine::AudioSystemDef silent;
    silent.banks.clear();
    runtime.addSystem<engine::AudioSystem>(runtime, silent);
    PlayerMovement* seed = runtime.createObject("Seed")->addComponent<PlayerMovement>();
    PlantManager* plants = runtime.createObject("Plants")->addComponent<PlantManager>();
    runtime.createObject("Triggers")->addComponent<TriggersManager>();
    SaveLoadManager* saves = runtime.createObject("SaveLoad")->addComponent<SaveLoadManager>();
    runtime.run(1);  // the start step loads the stored game
    // Large enough that a write takes a while, so that kills land inside writes.
    for (int i = 0; i < 400; ++i) plants->unlockPlant("plant_" + std::to_string(i));
    // The presses are scripted a thousand frames at a time: a child is killed within a few hundred
    // frames, and a longer script was most of a sanitized child's start.
    constexpr uint64_t kChunk = 1000;
    for (uint64_t i = 0;; ++i) {
        if (i % kChunk == 0) runtime.input().setScript(pressS(runtime.clock().frameCount(), kChunk));
        if (plants->currentProgress() < 100) plants->addProgress(1);
        engine::Vec3 at = seed->object().position();
        seed->object().setPosition({at.x + 0.01f, at.y, at.z});
        runtime.run(1);
        if (i == 1) {
            saves->flushSaves();
            if (::write(1, "r", 1) != 1) return 1;
        }
    }
}
