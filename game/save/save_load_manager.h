#pragma once
// The game scene's keeper of progress between runs. It builds the saved record from the seed,
// the plant registry and the trigger registry, refuses a record whose progress is below the
// stored one, and hands the rest to the background save writer ("gamesave.save", then its JSON
// copy "saveload.json", each written to a temporary file and renamed, so a crash or a full disk
// leaves the old file or the new one). The start step loads the game; pause, resume, quit and
// the exit button save once it has; S saves and L loads.
//
// What a damaged save costs: both files are read, decoded, range-checked (save_check.h) and
// matched against the integrity record beside them (save_integrity.h); the intact and newest
// one is loaded and one line says which. An older save's two files that differ are held against
// the world's triggers and plants and the version written here; a load that may still not be the
// game played, or that finds nothing intact, is also told on screen (SaveStatus::tell). A
// damaged file (or a link in a save's place) is set
// aside as "NAME.damaged", ".damaged.1", ... (never silently replaced); one that cannot be set
// aside blocks saving rather than be written over. A record is decoded and checked whole
// before any component receives it, so a bad record changes nothing. A component whose Save
// throws, or whose record is out of range, is logged and nothing is written.
//
// Game thread only. The writer's worker does the encoding and the file work.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/content/fields_fwd.h"
#include "engine/core/ref.h"
#include "game/core/singleton.h"
#include "game/save/save_codec.h"

namespace game {

class SaveablePlayer;
class SaveWriter;

// The name the first damaged save is kept under (then ".damaged.1", ...).
inline constexpr const char* kDamagedSaveFileName = "gamesave.save.damaged";

class SaveLoadManager : public Singleton<SaveLoadManager> {
public:
    static void fields(engine::Fields<SaveLoadManager>& f);
    SaveLoadManager();
    ~SaveLoadManager() override;

    // Saves unless the stored progress is higher. Never throws.
    void saveGame();
    // Loads the stored record into the seed, the plant registry and the trigger registry.
    void LoadGame();
    // Whether a saved game exists, and deleting it, need no manager: saved_data::hasSavedData
    // and saved_data::clearSavedData (game/save/saved_data.h).
    // The exit button in the scene: saved_data::exitApp (saves once the game has started, then
    // asks the runtime to quit).
    void exitApp();

    bool gameStarted() const { return isGameStarted; }
    // Waits until every save handed to the writer is on disk (or failed).
    void flushSaves();

protected:
    void onStart() override;
    void onFrame() override;
    void onAppPause(bool paused) override;
    void onAppQuit() override;

private:
    // The stored record: the newest one saved, or the file's; a damaged file is set aside and
    // its JSON copy used. A new record when there is none.
    SerializedGame getCurrentSave();
    // The same, nullopt when there is none; `fromCopy` tells that the JSON copy stood in.
    std::optional<SerializedGame> storedRecord(const char* purpose, bool* fromCopy = nullptr);
    std::filesystem::path dataDir() const;
    SaveWriter& writer();

    int32_t currentVersion = 1;
    engine::Ref<SaveablePlayer> player;  // the seed (PlayerMovement)
    bool isGameStarted = false;
    std::unique_ptr<SaveWriter> m_writer;
    std::string m_blocked;      // why saving would write over a file that must stay, when it would
    bool m_reportLoad = false;  // the read is the load's: say which file was loaded
};

}  // namespace game
