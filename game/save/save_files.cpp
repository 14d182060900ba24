// The save files on disk, read and written synchronously.

#include "game/save/save_codec.h"

#include <system_error>

#include "engine/core/file_io.h"
#include "game/save/save_integrity.h"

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

std::string writeSaveFile(const std::filesystem::path& path, const SerializedGame& game) {
    std::string bytes;
    try {
        bytes = encodeSaveGame(game);
    } catch (const std::exception& e) {
        return "cannot save " + path.string() + ": " + e.what();
    }
    return engine::writeFileAtomic(path, bytes);
}

std::string writeJsonCopy(const std::filesystem::path& path, const SerializedGame& game) {
    return engine::writeFileAtomic(path, toJson(game));
}

std::string writeSaveFiles(const std::filesystem::path& dir, const SerializedGame& game) {
    std::vector<SaveFileBytes> files;
    try {
        files = makeSaveFiles(dir, game);
    } catch (const std::exception& e) {
        return "cannot save " + (dir / kSaveFileName).string() + ": " + e.what();
    }
    for (const SaveFileBytes& f : files)
        if (std::string e = engine::writeFileAtomic(f.path, f.bytes); !e.empty()) return e;
    return {};
}
