/*
 * Keeps each queued save readable from memory until the file writer has finished with it. Queuing
 * stores the record in a map by directory and hands the writer two callbacks, one that encodes the
 * files and one that drops the map entry. Both read functions look in that map first and go to
 * disk only when the directory has no entry.
 */
#include "game/save/save_writer.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/core/async_file_writer.h"
#include "game/save/save_integrity.h"

namespace game {

struct SaveWriter::Shared {
    struct Pending {
        std::shared_ptr<const SerializedGame> record;
        uint64_t seq = 0;
    };
    // Guards `pending` and `nextSeq`, which the calling thread and the writer's worker both reach.
    std::mutex mutex;
    std::map<std::filesystem::path, Pending> pending;  // by directory: the newest queued save
    uint64_t nextSeq = 1;
};

SaveWriter::SaveWriter(engine::AsyncFileWriter& writer) : m_writer(writer), m_shared(std::make_shared<Shared>()) {}

SaveWriter::~SaveWriter() = default;

void SaveWriter::queueSaveFiles(const std::filesystem::path& dir, SerializedGame record,
                                std::function<void(const engine::Status&)> written) {
    auto shared = std::make_shared<const SerializedGame>(std::move(record));
    uint64_t seq;
    {
        std::lock_guard lock(m_shared->mutex);
        seq = m_shared->nextSeq++;
        // Entered before the write is queued: a job finishing first would find nothing to erase,
        // and the entry would then hide the files for good.
        m_shared->pending[dir] = {shared, seq};
    }
    auto make = [shared, dir] {
        // Throws SaveFormatError for a record that cannot be saved: nothing is written.
        std::vector<engine::AsyncFileWriter::File> files;
        for (SaveFileBytes& f : makeSaveFiles(dir, *shared)) files.push_back({std::move(f.path), std::move(f.bytes)});
        return files;
    };
    // Once written (or failed), the files are what a read must see; a newer save keeps its entry.
    auto done = [state = m_shared, dir, seq, written = std::move(written)](const engine::Status& saved) {
        {
            std::lock_guard lock(state->mutex);
            auto it = state->pending.find(dir);
            // With saves 1 and 2 queued for one directory, the end of 1 finds seq 2 and leaves it;
            // the end of 2 erases it.
            if (it != state->pending.end() && it->second.seq == seq) state->pending.erase(it);
        }
        // Called after the lock is released, so the callback may itself read or queue a save
        // without deadlock.
        if (written) written(saved);
    };
    m_writer.write({dir / kIntegrityFileName, dir / kSaveFileName, dir / kJsonCopyFileName}, std::move(make),
                   std::move(done));
}

engine::Result<SerializedGame> SaveWriter::readSave(const std::filesystem::path& dir) const {
    {
        std::lock_guard lock(m_shared->mutex);
        auto it = m_shared->pending.find(dir);
        if (it != m_shared->pending.end()) return *it->second.record;
    }
    return readSaveFile(dir / kSaveFileName);
}

StoredSave SaveWriter::readStored(const std::filesystem::path& dir, const SaveWorld& world) const {
    {
        std::lock_guard lock(m_shared->mutex);
        auto it = m_shared->pending.find(dir);
        if (it != m_shared->pending.end()) {
            StoredSave r;
            r.game = *it->second.record;
            // Not Copy, so LoadGame does not queue the record again as a restored save.
            r.source = SaveSource::Binary;
            return r;
        }
    }
    return readStoredSave(dir, world);
}

void SaveWriter::flush() { m_writer.flush(); }

}  // namespace game
