// The save files on disk, read and written synchronously.

#include "game/save/save_codec.h"

#include <system_error>

#include "engine/core/file_io.h"
#include "game/save/save_integrity.h"

namespace game {

// Failures come back as Error values: the file checks return them directly, and whatever the
// decoder throws is caught and given the path, so a caller has only the Result to look at.
engine::Result<SerializedGame> readSaveFile(const std::filesystem::path& path) {
    using engine::Error;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return Error{path.string() + " does not exist", Error::Kind::Missing};
    // Checking the size first gives a message with the real size. If the size cannot be had, the
    // check is skipped and the read below, under the same limit, decides.
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxSaveFileBytes)
        return Error{path.string() + " is " + std::to_string(size) + " bytes, too large for a save file"};
    engine::Result<std::string> bytes = engine::readFileChecked(path, kMaxSaveFileBytes);
    if (!bytes)
        return bytes.failure().kind == Error::Kind::NotRegular ? bytes.failure()
                                                               : Error{"cannot read " + path.string()};
    try {
        return decodeSaveGame(*bytes);
    } catch (const std::exception& e) {
        return Error{path.string() + ": " + e.what()};
    }
}

engine::Status writeSaveFile(const std::filesystem::path& path, const SerializedGame& game) {
    // Encoding finishes before the disk is touched, so a record that cannot be encoded leaves the
    // file at `path` as it was.
    std::string bytes;
    try {
        bytes = encodeSaveGame(game);
    } catch (const std::exception& e) {
        return engine::Error{"cannot save " + path.string() + ": " + e.what()};
    }
    return engine::writeFileAtomic(path, bytes);
}

engine::Status writeJsonCopy(const std::filesystem::path& path, const SerializedGame& game) {
    return engine::writeFileAtomic(path, toJson(game));
}

engine::Status writeSaveFiles(const std::filesystem::path& dir, const SerializedGame& game) {
    std::vector<SaveFileBytes> files;
    try {
        files = makeSaveFiles(dir, game);
    } catch (const std::exception& e) {
        return engine::Error{"cannot save " + (dir / kSaveFileName).string() + ": " + e.what()};
    }
    std::vector<engine::FileToWrite> group;
    // The group keeps the order of makeSaveFiles: integrity record, binary, JSON copy. The record
    // has to go first because it names both the new files and the intact old ones.
    for (const SaveFileBytes& f : files) group.push_back({f.path, f.bytes});
    return engine::writeFilesAtomic(group);
}

}  // namespace game
