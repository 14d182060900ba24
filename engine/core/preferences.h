#pragma once
// The preference store: typed key-value pairs (int, float, string) kept in one JSON file in
// the persistent data directory. Changes are written atomically at the end of the frame in
// which they happen (and on flush or destruction).
//
// A file that cannot be used (damaged, too large, unreadable) is logged and set aside as
// "NAME.damaged" (then ".damaged.1", ...: an earlier copy is never overwritten) before the
// store starts from defaults. Something that is not a regular file (a FIFO, a directory, a
// device) is logged and neither read, moved nor written over. Keys of kinds the store does not use
// (booleans, lists, objects, null, numbers out of range) are kept as they are and written
// back untouched, so a newer build's settings survive a run of an older one.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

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

    // Writes pending changes now; false (and a logged error) when the write failed.
    bool flush();
    // The runtime's end-of-frame write: like flush, but after a failed write it waits for the
    // next change rather than trying (and logging) again every frame.
    void flushChanges();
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
    bool m_dirty = false;
    bool m_writeFailed = false;  // the last write failed and nothing changed since
};

}  // namespace engine
