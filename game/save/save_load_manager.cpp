#include "game/save/save_load_manager.h"

#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "engine/content/component_registry.h"
#include "engine/core/async_file_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/core/serializable_object.h"
#include "game/save/plant_manager.h"
#include "game/save/save_writer.h"
#include "game/save/saved_data.h"
#include "game/save/triggers_manager.h"

using namespace engine;

namespace {

// The record in the JSON copy, or why there is none.
Result<SerializedGame> readJsonCopy(const std::filesystem::path& dir) {
    FileRead text = readFileChecked(dir / kJsonCopyFileName, kMaxSaveFileBytes);
    if (!text)
        return Error{text.failure == ReadFailure::Missing ? std::string(kJsonCopyFileName) + " does not exist"
                                                          : text.error};
    try {
        return fromJson(*text.bytes);
    } catch (const std::exception& e) {
        return Error{std::string(kJsonCopyFileName) + ": " + e.what()};
    }
}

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

SaveLoadManager::SaveLoadManager() = default;
SaveLoadManager::~SaveLoadManager() = default;

std::filesystem::path SaveLoadManager::dataDir() const { return runtime().dataDirectory(); }

SaveWriter& SaveLoadManager::writer() {
    if (!m_writer) m_writer = std::make_unique<SaveWriter>(runtime().fileWriter());
    return *m_writer;
}

void SaveLoadManager::flushSaves() { writer().flush(); }

std::optional<SerializedGame> SaveLoadManager::storedRecord(const char* purpose, bool* fromCopy) {
    const std::filesystem::path dir = dataDir();
    SaveReadResult stored = writer().readSave(dir);
    if (stored.ok()) return std::move(stored.game);
    if (stored.missing) return std::nullopt;
    // Set aside, never overwritten: whatever the file still holds can be looked at later.
    std::error_code ec;
    std::filesystem::rename(dir / kSaveFileName, dir / kDamagedSaveFileName, ec);
    std::string line = std::string(purpose) + ": " + stored.error + "; ";
    line +=
        ec ? "it could not be set aside (" + ec.message() + ")" : std::string("set aside as ") + kDamagedSaveFileName;
    Result<SerializedGame> copy = readJsonCopy(dir);
    if (copy) {
        if (fromCopy) *fromCopy = true;
        log::error(line + "; continuing from the copy in " + kJsonCopyFileName + " (progress " +
                   std::to_string(copy->progress) + ")");
        return std::move(*copy);
    }
    log::error(line + "; no usable copy either (" + copy.error() + "): starting from nothing");
    return std::nullopt;
}

SerializedGame SaveLoadManager::getCurrentSave() {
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
    const SerializedGame current = getCurrentSave();
    if (record.progress < current.progress) {
        log::error("this should not happen as progress would not decrease");
        return;
    }
    // Failures are logged by the file writer as one line naming the file; the old files stay.
    writer().queueSaveFiles(dataDir(), std::move(record), [](const Status& saved) {
        if (saved) log::info("Game Saved");
    });
}

void SaveLoadManager::LoadGame() {
    const std::filesystem::path dir = dataDir();
    if (dir.empty() || !saved_data::hasSavedData(runtime())) {
        log::info("No game saved!");
        return;
    }
    bool fromCopy = false;
    std::optional<SerializedGame> record = storedRecord("loading the game", &fromCopy);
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
    if (fromCopy) writer().queueSaveFiles(dir, *record);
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
    if (in.keyDown(Key::S)) saveGame();
    if (in.keyDown(Key::L)) LoadGame();
}

void SaveLoadManager::onAppPause(bool /*paused*/) {
    if (!isGameStarted) return;
    saveGame();
    log::info("saved on the pause step");
}

void SaveLoadManager::onAppQuit() {
    if (!isGameStarted) return;
    saveGame();
    log::info("saved on the quit step");
}
