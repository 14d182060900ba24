#include "game/save/save_writer.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/core/async_file_writer.h"

struct SaveWriter::Shared {
    struct Pending {
        std::shared_ptr<const SerializedGame> record;
        uint64_t seq = 0;
    };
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
        m_shared->pending[dir] = {shared, seq};
    }
    std::filesystem::path save = dir / kSaveFileName, json = dir / kJsonCopyFileName;
    auto make = [shared, save, json] {
        // Throws SaveFormatError for a record that cannot be saved: nothing is written.
        std::vector<engine::AsyncFileWriter::File> files;
        files.push_back({save, encodeSaveGame(*shared)});
        files.push_back({json, toJson(*shared)});
        return files;
    };
    // Once written (or failed), the files are what a read must see; a newer save keeps its entry.
    auto done = [state = m_shared, dir, seq, written = std::move(written)](const std::string& error) {
        {
            std::lock_guard lock(state->mutex);
            auto it = state->pending.find(dir);
            if (it != state->pending.end() && it->second.seq == seq) state->pending.erase(it);
        }
        if (!written) return;
        if (error.empty()) written(engine::Status{});
        else written(engine::Error{error});
    };
    m_writer.write({save, json}, std::move(make), std::move(done));
}

SaveReadResult SaveWriter::readSave(const std::filesystem::path& dir) const {
    {
        std::lock_guard lock(m_shared->mutex);
        auto it = m_shared->pending.find(dir);
        if (it != m_shared->pending.end()) {
            SaveReadResult r;
            r.game = *it->second.record;
            return r;
        }
    }
    return readSaveFile(dir / kSaveFileName);
}

void SaveWriter::flush() { m_writer.flush(); }
