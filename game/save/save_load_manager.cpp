#include "game/save/save_load_manager.h"

#include <exception>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "engine/content/component_registry.h"
#include "engine/core/async_file_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/core/controls.h"
#include "game/core/save_status.h"
#include "game/core/serializable_object.h"
#include "game/save/plant_manager.h"
#include "game/save/save_check.h"
#include "game/save/save_integrity.h"
#include "game/save/save_writer.h"
#include "game/save/saved_data.h"
#include "game/save/triggers_manager.h"

namespace game {

using namespace engine;

namespace {

// Everything a component's Load converts, converted once up front: a record that fails here
// reaches no component.
void checkConvertible(const SerializedGame& record) {
    (void)record.plantUnlocked.getDictionary();
    (void)record.plantHinted.getDictionary();
    (void)record.isTriggered.getDictionary();
}

}  // namespace

void SaveLoadManager::fields(Fields<SaveLoadManager>& f) {
    f.field("currentVersion", &SaveLoadManager::currentVersion, Range{0, 1e6});
}

// Both are defined here rather than in the header because destroying the unique_ptr needs the
// complete SaveWriter type, which the header only forward-declares.
SaveLoadManager::SaveLoadManager() = default;
SaveLoadManager::~SaveLoadManager() = default;

std::filesystem::path SaveLoadManager::dataDir() const { return runtime().dataDirectory(); }

SaveWriter& SaveLoadManager::writer() {
    // Created on first use and then kept. The table of queued records belongs to one SaveWriter,
    // so a second instance would not see a save queued through the first.
    if (!m_writer) m_writer = std::make_unique<SaveWriter>(runtime().fileWriter());
    return *m_writer;
}

void SaveLoadManager::flushSaves() { writer().flush(); }

std::optional<SerializedGame> SaveLoadManager::storedRecord(const char* purpose, bool* fromCopy) {
    const std::filesystem::path dir = dataDir();
    // What only the running game knows, for two files that differ with no integrity record.
    SaveWorld world;
    world.version = currentVersion;
    if (TriggersManager* triggers = TriggersManager::CachedInstance()) {
        if (std::set<std::string> names = triggers->triggerNames(); !names.empty()) world.triggers = std::move(names);
        if (std::set<std::string> plants = triggers->grownPlants(); !plants.empty()) world.plants = std::move(plants);
    }
    StoredSave stored = writer().readStored(dir, world);
    // Set aside, never overwritten: whatever a damaged file still holds can be looked at later.
    std::string line = std::string(purpose) + ": " + stored.summary;
    m_blocked.clear();
    for (const StoredSave::Damage& d : stored.damaged) {
        const Result<std::filesystem::path> aside = setAsideDamaged(dir / d.file);
        if (!aside) {
            line += "; " + d.file + " could not be set aside (" + aside.error() + ") and is left as it is";
            m_blocked = d.file + " is damaged and could not be set aside (" + aside.error() + ")";
        } else {
            line += "; " + d.file + " is kept as " + aside->filename().string();
        }
    }
    if (!stored.damaged.empty()) {
        log::error(stored.game ? line : line + ": starting from nothing");
    } else if (m_reportLoad && !stored.summary.empty()) {
        log::info(line);
    }
    // A load that is not exactly the game played is said on screen as well as in the log.
    if (m_reportLoad && (stored.uncertain || (!stored.game && !stored.damaged.empty())))
        runtime().systemOrAdd<SaveStatus>().tell(stored.uncertain ? kUncertainLoadNotice : kDamagedLoadNotice);
    if (fromCopy) *fromCopy = stored.source == SaveSource::Copy;
    return std::move(stored.game);
}

SerializedGame SaveLoadManager::getCurrentSave() {
    // A default record has progress 0, so a first save with progress 0 or more passes the
    // comparison in saveGame().
    std::optional<SerializedGame> stored = storedRecord("reading the stored game");
    return stored ? std::move(*stored) : SerializedGame{};
}

void SaveLoadManager::saveGame() {
    if (dataDir().empty()) {
        log::warning("no data directory: the game is not saved");
        return;
    }
    SerializedGame record;
    record.version = currentVersion;
    if (!player) player = runtime().findFirst<SaveablePlayer>();
    try {
        if (SaveablePlayer* p = player.get()) p->Save(record);
        PlantManager::Instance()->Save(record);
        TriggersManager::Instance()->Save(record);
    } catch (const std::exception& e) {
        log::error(std::string("the game could not be saved, nothing was written: ") + e.what());
        return;
    } catch (...) {
        log::error("the game could not be saved, nothing was written: an exception of unknown type");
        return;
    }
    if (Status checked = checkSavedGame(record); !checked) {
        // It would be refused as damaged when read back: keep the save that is there.
        log::error("the game could not be saved, nothing was written: " + checked.error());
        runtime().systemOrAdd<SaveStatus>().report(Error{"the game's record is out of range: " + checked.error()});
        return;
    }
    const SerializedGame current = getCurrentSave();
    if (!m_blocked.empty()) {
        log::error("the game is not saved: " + m_blocked);
        runtime().systemOrAdd<SaveStatus>().report(Error{m_blocked});
        return;
    }
    if (record.progress < current.progress) {
        log::error("this should not happen as progress would not decrease");
        return;
    }
    // Failures are logged by the file writer as one line naming the file; the old files stay,
    // and the status tells the player and the program.
    writer().queueSaveFiles(dataDir(), std::move(record),
                            [report = runtime().systemOrAdd<SaveStatus>().reporter()](const Status& saved) {
                                if (saved) log::info("Game Saved");
                                report(saved);
                            });
}

void SaveLoadManager::LoadGame() {
    const std::filesystem::path dir = dataDir();
    if (dir.empty() || !saved_data::hasSavedData(runtime())) {
        log::info("No game saved!");
        return;
    }
    bool fromCopy = false;
    m_reportLoad = true;
    std::optional<SerializedGame> record = storedRecord("loading the game", &fromCopy);
    m_reportLoad = false;
    if (!record) return;
    try {
        checkConvertible(*record);
    } catch (const std::exception& e) {
        log::error(std::string("the saved game cannot be loaded, nothing was changed: ") + e.what());
        return;
    }
    if (!player) player = runtime().findFirst<SaveablePlayer>();
    try {
        if (SaveablePlayer* p = player.get()) p->Load(*record);
        PlantManager::Instance()->Load(*record);
        TriggersManager::Instance()->Load(*record);
    } catch (const std::exception& e) {
        log::error(std::string("loading the game failed: ") + e.what());
        return;
    }
    // The copy becomes the save file again, so the next start finds it.
    if (fromCopy) writer().queueSaveFiles(dir, *record, runtime().systemOrAdd<SaveStatus>().reporter());
    log::info("Game Loaded");
}

// The saver installed by the start step is what tells a started game.
void SaveLoadManager::exitApp() { saved_data::exitApp(runtime()); }

void SaveLoadManager::onStart() {
    player = runtime().findFirst<SaveablePlayer>();
    LoadGame();
    isGameStarted = true;
    // The menus save through this from now on (never before the game was read).
    runtime().systemOrAdd<saved_data::GameSaver>().set(*this, [this] { saveGame(); });
}

void SaveLoadManager::onFrame() {
    Input& in = runtime().input();
    if (controls::down(in, "save")) saveGame();
    if (controls::down(in, "load")) LoadGame();
}

// The argument is ignored, so pausing and resuming both save.
void SaveLoadManager::onAppPause(bool /*paused*/) {
    if (!isGameStarted) return;
    saveGame();
    log::info("saved on the pause step");
}

void SaveLoadManager::onAppQuit() {
    if (!isGameStarted) return;
    // This only queues the files; the runtime drains the file writer on its quit path, which is
    // what gets them to disk.
    saveGame();
    log::info("saved on the quit step");
}

}  // namespace game
