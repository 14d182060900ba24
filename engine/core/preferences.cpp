/*
 * Loads a JSON object of settings into two maps, one for ints, floats and strings and one holding
 * other values as JSON text, and merges both again when writing. Setters and deletions only change
 * the maps and raise m_dirty; flush() or flushChanges() later builds the text with contents() and
 * writes it, directly or through the background writer. A background failure comes back through a
 * shared atomic flag, which the next flush or frame step turns into m_dirty and m_writeFailed.
 */
#include "engine/core/preferences.h"

#include <climits>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/async_file_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/json_io.h"
#include "engine/core/log.h"

namespace engine {

Preferences::Preferences(std::filesystem::path file) : m_file(std::move(file)) { load(); }

// Leaves m_dirty false on each path, so a run that changes no setting writes nothing, even after a
// damaged file was set aside.
void Preferences::load() {
    Result<std::string> text = readFileChecked(m_file, kMaxFileBytes);
    if (!text) {
        if (text.failure().kind == Error::Kind::Missing) return;  // first run
        if (text.failure().kind == Error::Kind::NotRegular) {
            // Not ours to move (it may be a device); flush() will not write over it either.
            log::error("preferences: cannot read " + text.error() +
                       "; starting with defaults, and settings are not saved");
            return;
        }
        setAside(text.error());
        return;
    }
    Result<nlohmann::json> j = parseJson(*text, "");
    if (!j || !j->is_object()) {
        setAside(j ? "not a JSON object" : j.error());
        return;
    }
    for (auto& [k, v] : j->items()) {
        if (v.is_number_integer()) {
            // Wrapping 4294967297 into 1 would invent a setting; such a key is left alone.
            if (v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(INT_MAX)
                                       : std::in_range<int>(v.get<int64_t>())) {
                // The check above covers both signs: 2147483647 is kept as an int, while
                // 2147483648 falls through to m_foreign.
                m_values[k] = static_cast<int>(v.get<int64_t>());
                continue;
            }
            log::warning("preferences: " + k + " = " + jsonExcerpt(v) + " is out of range for a whole number; ignored");
        } else if (v.is_number_float()) {
            double d = v.get<double>();
            // Tested after narrowing: 1e39 is finite as a double but infinite as a float, so it is
            // refused, while 1e-50 becomes 0 and is accepted.
            if (std::isfinite(static_cast<float>(d))) {
                m_values[k] = static_cast<float>(d);
                continue;
            }
            log::warning("preferences: " + k + " = " + jsonExcerpt(v) + " is out of range for a number; ignored");
        } else if (v.is_string()) {
            m_values[k] = v.get<std::string>();
            continue;
        }
        // Reached by booleans, null, lists and objects, and by the numbers refused above; accepted
        // values have already continued the loop.
        m_foreign[k] = v.dump();
    }
}

void Preferences::setAside(const std::string& why) {
    // Set aside rather than overwritten by the next change, so a player or support can still
    // recover what it held; an earlier damaged copy stays too.
    const Result<std::filesystem::path> aside = setAsideDamaged(m_file);
    log::error("preferences: cannot read " + m_file.string() + ": " + why + "; starting with defaults" +
               (aside ? ", the damaged file is kept as " + aside->filename().string()
                      : ", and it could not be set aside (" + aside.error() + ")"));
    m_values.clear();
    m_foreign.clear();
}

Preferences::~Preferences() {
    if (m_dirty) flush();
}

int Preferences::getInt(std::string_view key, int fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}

float Preferences::getFloat(std::string_view key, float fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    // Above 16777216 a float cannot hold every whole number: 16777217 reads as 16777216.
    if (auto* v = std::get_if<int>(&it->second)) return static_cast<float>(*v);
    return fallback;
}

std::string Preferences::getString(std::string_view key, std::string_view fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::string(fallback);
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(fallback);
}

bool Preferences::hasKey(std::string_view key) const {
    return m_values.find(key) != m_values.end() || m_foreign.find(key) != m_foreign.end();
}

void Preferences::set(std::string_view key, Value v) {
    auto it = m_values.find(key);
    // The variant compares type before value, so storing int 1 over float 1.0 is a change, while
    // setting the same value again causes no write.
    if (it != m_values.end() && it->second == v) return;
    // A key must live in one map only: contents() writes m_foreign last, so a leftover entry would
    // overwrite the new value.
    if (auto f = m_foreign.find(key); f != m_foreign.end()) m_foreign.erase(f);
    m_values.insert_or_assign(std::string(key), std::move(v));
    m_dirty = true;
    m_writeFailed = false;
    m_changedThisFrame = true;
}

void Preferences::setInt(std::string_view key, int value) { set(key, value); }
void Preferences::setFloat(std::string_view key, float value) { set(key, value); }
void Preferences::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

void Preferences::deleteKey(std::string_view key) {
    auto it = m_values.find(key);
    auto f = m_foreign.find(key);
    if (it == m_values.end() && f == m_foreign.end()) return;
    if (it != m_values.end()) m_values.erase(it);
    if (f != m_foreign.end()) m_foreign.erase(f);
    m_dirty = true;
    m_writeFailed = false;
    m_changedThisFrame = true;
}

void Preferences::deleteAll() {
    if (m_values.empty() && m_foreign.empty()) return;
    m_values.clear();
    m_foreign.clear();
    m_dirty = true;
    m_writeFailed = false;
    m_changedThisFrame = true;
}

std::optional<std::string> Preferences::contents() {
    if (Status target = checkOutputTarget(m_file); !target) {
        log::error("preferences: " + target.error());
        return std::nullopt;
    }
    // Starts as an object because a default JSON value is null: an emptied store must write {},
    // which load() accepts.
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : m_values) {
        if (auto* i = std::get_if<int>(&v)) j[k] = *i;
        else if (auto* f = std::get_if<float>(&v))
            j[k] = *f;  // written with a decimal point ("1.0"), so it reads back as a float
        else j[k] = std::get<std::string>(v);
    }
    for (auto& [k, text] : m_foreign) j[k] = nlohmann::json::parse(text);  // our own dump: valid and shallow
    return j.dump(2) + "\n";
}

bool Preferences::flush() {
    if (m_writer) {
        // A write still on its way must land first; then this one, waited for.
        if (m_dirty && !m_file.empty()) {
            std::optional<std::string> text = contents();
            if (!text) {
                m_writeFailed = true;
                return false;
            }
            m_backgroundFailed->store(false);
            // The callback holds its own share of the flag, so it can still set it after this
            // store is gone.
            auto failed = m_backgroundFailed;
            m_writer->write({{m_file, std::move(*text)}}, [failed](const Status& written) {
                if (!written) failed->store(true);
            });
        }
        // Cleared for an in-memory store too, which has nothing to write; a failure found after
        // the wait sets it again.
        m_dirty = false;
        m_writer->flush();
        // Also catches a write that flushChanges() handed over earlier, even when nothing was
        // pending now. The exchange clears the flag, so the same failure is not reported again on
        // the next frame.
        if (m_backgroundFailed->exchange(false)) {
            m_dirty = true;
            m_writeFailed = true;
            return false;
        }
        return true;
    }
    if (!m_dirty) return true;
    if (m_file.empty()) {
        m_dirty = false;
        return true;
    }
    std::optional<std::string> text = contents();
    if (!text) {
        m_writeFailed = true;
        return false;
    }
    // On failure m_dirty stays true, so another flush() tries again, whereas flushChanges() waits
    // for the next change.
    if (Status written = writeFileAtomic(m_file, *text); !written) {
        log::error("preferences: " + written.error());
        m_writeFailed = true;
        return false;
    }
    m_dirty = false;
    m_writeFailed = false;
    return true;
}

void Preferences::flushChanges(uint64_t frame) {
    // Setters do not know the frame, so a change is stamped here; one on every frame keeps pushing
    // the write back.
    if (m_changedThisFrame) {
        m_changedAt = frame;
        m_changedThisFrame = false;
    }
    if (!m_writer) {
        if (m_dirty && !m_writeFailed) flush();
        return;
    }
    // The writer logged the failure; the settings stay pending until the next change. A plain
    // read first: a locked exchange every frame costs more than the rest of an idle frame's step.
    if (m_backgroundFailed->load(std::memory_order_relaxed) && m_backgroundFailed->exchange(false)) {
        m_dirty = true;
        m_writeFailed = true;
    }
    // With a change stamped at frame 100, frame 129 gives 29 and waits, and frame 130 gives 30 and
    // writes.
    if (!m_dirty || m_writeFailed || m_file.empty() || frame - m_changedAt < kSettleFrames) return;
    std::optional<std::string> text = contents();
    if (!text) {
        m_writeFailed = true;
        return;
    }
    auto failed = m_backgroundFailed;
    m_writer->write({{m_file, std::move(*text)}}, [failed](const Status& written) {
        if (!written) failed->store(true);
    });
    // Cleared on handing over, not on completion: a change made while the write runs raises it
    // again and gets its own write.
    m_dirty = false;
}

}  // namespace engine
