#pragma once
// The preference store: typed key-value pairs (int, float, string) kept in one JSON file in
// the persistent data directory, written atomically. With a background writer (the runtime's),
// changes are written off the game thread once they have settled: a slider dragged for 600
// frames writes once, kSettleFrames after it stopped, and flush() (at quit) writes what is left
// and waits for it. Without one, each flush writes in the caller's thread.
//
// A file that cannot be used (damaged, too large, unreadable) is logged and set aside as
// "NAME.damaged" (then ".damaged.1", ...: an earlier copy is never overwritten) before the
// store starts from defaults. Something that is not a regular file (a FIFO, a directory, a
// device) is logged and neither read, moved nor written over. Keys of kinds the store does not use
// (booleans, lists, objects, null, numbers out of range) are kept as they are and written
// back untouched, so a newer build's settings survive a run of an older one.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class AsyncFileWriter;

class Preferences {
public:
    Preferences() = default;  // in memory only
    explicit Preferences(std::filesystem::path file);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // A key stored with another type reads as the default; a whole number reads as a float too
    // (a hand-edited "1" for a volume).
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    // True for every key in the file, also of a kind the store does not read.
    bool hasKey(std::string_view key) const;

    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes go through `writer` from now on (it must outlive this store).
    void setWriter(AsyncFileWriter* writer) { m_writer = writer; }
    // Writes pending changes now and waits for them; false (and a logged error) when the write
    // failed.
    bool flush();
    // The runtime's end-of-frame step, `frame` its frame count: hands the file to the background
    // writer once no change came for kSettleFrames frames (at once without a writer). After a
    // failed write it waits for the next change rather than trying (and logging) every frame.
    void flushChanges(uint64_t frame = 0);
    // Frames without a change before a change is written: half a second at 60 frames a second.
    static constexpr uint64_t kSettleFrames = 30;
    bool dirty() const { return m_dirty; }
    const std::filesystem::path& file() const { return m_file; }

    // Settings files larger than this are set aside unread.
    static constexpr size_t kMaxFileBytes = 1u << 20;

private:
    using Value = std::variant<int, float, std::string>;
    void set(std::string_view key, Value v);
    void load();
    void setAside(const std::string& why);
    std::filesystem::path m_file;
    std::map<std::string, Value, std::less<>> m_values;
    // Keys of kinds the store does not read, kept as JSON text to write back unchanged.
    std::map<std::string, std::string, std::less<>> m_foreign;
    std::optional<std::string> contents();  // the file's text; nullopt (logged) when it must not be written
    bool m_dirty = false;
    bool m_writeFailed = false;  // the last write failed and nothing changed since
    AsyncFileWriter* m_writer = nullptr;
    uint64_t m_changedAt = 0;  // frame of the last change
    bool m_changedThisFrame = false;
    // Set by the writer's thread when a background write failed.
    std::shared_ptr<std::atomic<bool>> m_backgroundFailed = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace engine
