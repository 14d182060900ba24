#pragma once
// The preference store: typed key-value pairs (int, float, string) kept in one JSON file in
// the persistent data directory. Changes are written atomically at the end of the frame in
// which they happen (and on flush or destruction); a damaged file is logged and ignored.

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

    // A key stored with another type reads as the default.
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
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

private:
    using Value = std::variant<int, float, std::string>;
    void set(std::string_view key, Value v);
    std::filesystem::path m_file;
    std::map<std::string, Value, std::less<>> m_values;
    bool m_dirty = false;
    bool m_writeFailed = false;  // the last write failed and nothing changed since
};

}  // namespace engine
