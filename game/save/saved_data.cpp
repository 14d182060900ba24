#include "game/save/saved_data.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/core/async_file_writer.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/runtime.h"
#include "game/save/save_integrity.h"

namespace game {

namespace saved_data {

bool hasSavedData(engine::Runtime& runtime) {
    if (runtime.dataDirectory().empty()) return false;
    runtime.fileWriter().flush();  // a save still on its way counts
    return hasStoredSave(runtime.dataDirectory());
}

void clearSavedData(engine::Runtime& runtime) {
    if (runtime.dataDirectory().empty()) return;
    runtime.fileWriter().flush();  // a save still on its way would bring the file back
    if (engine::Status cleared = clearStoredSave(runtime.dataDirectory()); !cleared)
        engine::log::error("could not remove the saved game: " + cleared.error());
    engine::persistentFilesChanged();
}

void saveGame(engine::Runtime& runtime) {
    if (GameSaver* s = runtime.system<GameSaver>(); s && s->installed()) {
        s->save();
        return;
    }
    engine::log::warning("no save manager installed: the game was not saved");
}

void exitApp(engine::Runtime& runtime) {
    // No saver means no game has started here (the title): there is nothing to keep.
    if (GameSaver* s = runtime.system<GameSaver>(); s && s->installed()) {
        s->save();
        engine::log::info("exit button");
    }
    runtime.quit();
}

}  // namespace saved_data

}  // namespace game
