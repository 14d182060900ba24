// The save files on disk, read and written synchronously.

#include "game/save/save_codec.h"

#include <system_error>

#include "engine/core/file_io.h"
#include "game/save/save_integrity.h"

namespace game {

SaveReadResult readSaveFile(const std::filesystem::path& path) {
    SaveReadResult r;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        r.missing = true;
        r.error = path.string() + " does not exist";
        return r;
    }
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxSaveFileBytes) {
        r.error = path.string() + " is " + std::to_string(size) + " bytes, too large for a save file";
        return r;
    }
    engine::FileRead bytes = engine::readFileChecked(path, kMaxSaveFileBytes);
    if (!bytes) {
        r.error = bytes.failure == engine::ReadFailure::NotRegular ? bytes.error : "cannot read " + path.string();
        return r;
    }
    try {
        r.game = decodeSaveGame(*bytes.bytes);
    } catch (const std::exception& e) {
        r.error = path.string() + ": " + e.what();
    }
    return r;
}

namespace {

// The file writer's error text (empty when it worked) as a status.
engine::Status written(std::string error) {
    if (error.empty()) return {};
    return engine::Error{std::move(error)};
}

}  // namespace

engine::Status writeSaveFile(const std::filesystem::path& path, const SerializedGame& game) {
    std::string bytes;
    try {
        bytes = encodeSaveGame(game);
    } catch (const std::exception& e) {
        return engine::Error{"cannot save " + path.string() + ": " + e.what()};
    }
    return written(engine::writeFileAtomic(path, bytes));
}

engine::Status writeJsonCopy(const std::filesystem::path& path, const SerializedGame& game) {
    return written(engine::writeFileAtomic(path, toJson(game)));
}

engine::Status writeSaveFiles(const std::filesystem::path& dir, const SerializedGame& game) {
    std::vector<SaveFileBytes> files;
    try {
        files = makeSaveFiles(dir, game);
    } catch (const std::exception& e) {
        return engine::Error{"cannot save " + (dir / kSaveFileName).string() + ": " + e.what()};
    }
    std::vector<engine::FileToWrite> group;
    for (const SaveFileBytes& f : files) group.push_back({f.path, f.bytes});
    return written(engine::writeFilesAtomic(group));
}

}  // namespace game
