#pragma once
// The integrity record "gamesave.integrity" kept beside the save and its JSON copy: the length
// and SHA-256 of each file as it was written, so that a file that still decodes but is not what
// the game wrote (a flipped bit, a truncation that happens to parse) is known to be damaged.
// The two save files keep their formats; this file is new beside them.
//
// Text, one line each:
//     seedling save integrity 1
//     gamesave.save GENERATION LENGTH SHA256
//     saveload.json GENERATION LENGTH SHA256
//     ... (the previous generation of each file, while it may still be on disk)
//     end SHA256-of-the-lines-above
// A save is written as one group (writeFilesAtomic): the three files flushed, then renamed in
// this order, this record (naming the new generation and the files still on disk) on disk before
// the others, then "gamesave.save", then "saveload.json". A crash or a full disk at any point
// leaves every file matching one of the generations named, and the newest intact file is the
// one to load.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "game/save/serialized_game.h"

namespace game {

inline constexpr const char* kIntegrityFileName = "gamesave.integrity";

struct IntegrityEntry {
    std::string file;  // kSaveFileName or kJsonCopyFileName
    uint64_t generation = 0;
    uint64_t length = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
    bool operator==(const IntegrityEntry&) const = default;
};

struct IntegrityRecord {
    std::vector<IntegrityEntry> entries;  // at most two per file
    // The entry that `bytes` as file `name` matches (length, then digest), or null; its generation.
    const IntegrityEntry* match(std::string_view name, std::string_view bytes) const;
    std::optional<uint64_t> generationOf(std::string_view name, std::string_view bytes) const;
    uint64_t newestGeneration() const;
};

std::string formatIntegrity(const IntegrityRecord& record);
// The record, or why `text` is not a whole, unaltered integrity record.
engine::Result<IntegrityRecord> parseIntegrity(std::string_view text);

// Which file a stored game came from.
enum class SaveSource { None, Binary, Copy };

// What the running game knows that a file cannot vouch for itself: the triggers its world has,
// the plants they grow and the version it writes. Each unset: not judged.
struct SaveWorld {
    std::optional<std::set<std::string>> triggers;
    std::optional<std::set<std::string>> plants;
    std::optional<int32_t> version;
};

// What the data directory holds, read whole and checked: the record to believe (the intact and
// newest of the two files), the files found damaged (to be set aside, never written over
// silently), and one line saying which was loaded and why.
//
// Without an integrity record (a save of an older build) two files that decode, are in range
// and differ are held against each other and against `world`: a file whose differing values
// this game could not have written (a name its world does not have in place of one it has, a
// plant marked false, a version or an always-zero field it does not write) is the damaged one.
// Where both could be right, the one with more progress (progress never goes down), else the
// binary, is loaded, the other is named damaged, and `uncertain` says that the game loaded may
// not be the one played: the player must be told.
struct StoredSave {
    std::optional<SerializedGame> game;
    SaveSource source = SaveSource::None;
    bool binaryMissing = false;  // "gamesave.save" does not exist (a link counts as existing)
    bool uncertain = false;
    struct Damage {
        std::string file;
        std::string why;
    };
    std::vector<Damage> damaged;
    std::string summary;
};

// Reads "gamesave.save", "saveload.json" and the integrity record in `dir`. Never throws; sets
// nothing aside (the caller does, for the files in `damaged`).
StoredSave readStoredSave(const std::filesystem::path& dir, const SaveWorld& world = {});

// Whether `dir` holds a game to continue: "gamesave.save" (a link too: loading sets it aside and
// falls back on the copy), or a copy that an integrity record vouches for.
bool hasStoredSave(const std::filesystem::path& dir);
// Clears the stored game: removes "gamesave.save" and the integrity record, so the copy that
// stays ("saveload.json" is never removed) cannot stand in for it. A failure names each file
// that stayed.
engine::Status clearStoredSave(const std::filesystem::path& dir);

// The files of a save of `game` into `dir`, in the order to write them: the integrity record
// (the new generation, and the files now on disk that are intact), the binary save, the copy.
// Reads what is on disk; run it on the writer's thread. Throws SaveFormatError when `game`
// cannot be saved.
struct SaveFileBytes {
    std::filesystem::path path;
    std::string bytes;
};
std::vector<SaveFileBytes> makeSaveFiles(const std::filesystem::path& dir, const SerializedGame& game);

}  // namespace game
