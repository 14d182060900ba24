#pragma once
// The game's saves, written without stalling a frame. queueSaveFiles() takes the record and
// returns at once; the file writer's worker then encodes it and writes the integrity record,
// "gamesave.save" and "saveload.json" as one atomic group (writeFilesAtomic: the record's
// rename on disk before the others, nothing renamed when a file cannot be written). Until then readSave() returns the
// queued record, so a load right after a save sees it. Queued saves into one directory are
// written in order, and a newer one may replace an older one not yet begun. A save that fails
// is logged by the file writer and leaves the previous files; readSave() then reads them again.
//
// Quitting must drain the file writer (the runtime does, in its quit path and when it goes).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "game/save/save_codec.h"
#include "game/save/save_integrity.h"

namespace engine {
class AsyncFileWriter;
}

namespace game {

class SaveWriter {
public:
    // `writer` must outlive the saves queued here (the runtime's fileWriter() does).
    explicit SaveWriter(engine::AsyncFileWriter& writer);
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Hands `record` over to be saved into `dir`. Move the record in: the game thread then pays
    // only for the hand-over; the encoding happens on the worker. `written`, when given, runs
    // on the worker once the save has been written or has failed (with the error); not for a
    // save dropped for a newer one.
    void queueSaveFiles(const std::filesystem::path& dir, SerializedGame record,
                        std::function<void(const engine::Status&)> written = {});
    // The newest record saved into `dir`: the queued one while it is not yet on disk, else
    // what "gamesave.save" holds. Never throws.
    engine::Result<SerializedGame> readSave(const std::filesystem::path& dir) const;
    // The same as a whole: the queued record, else the intact and newest of the two files
    // (save_integrity.h), told apart by `world` where no integrity record can. Never throws.
    StoredSave readStored(const std::filesystem::path& dir, const SaveWorld& world = {}) const;
    // Waits until every queued file, of these saves and any other, is written.
    void flush();

private:
    struct Shared;
    engine::AsyncFileWriter& m_writer;
    std::shared_ptr<Shared> m_shared;  // also held by the queued jobs, which may outlive this
};

}  // namespace game
