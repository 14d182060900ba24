#include "engine/core/preferences.h"

#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/core/log.h"

namespace engine {

Preferences::Preferences(std::filesystem::path file) : m_file(std::move(file)) {
    auto text = readFile(m_file, 16u << 20);
    if (!text) return;  // first run
    try {
        auto j = nlohmann::json::parse(*text);
        if (!j.is_object()) throw std::runtime_error("not an object");
        for (auto& [k, v] : j.items()) {
            if (v.is_number_integer())
                m_values[k] = v.get<int>();
            else if (v.is_number_float())
                m_values[k] = v.get<float>();
            else if (v.is_string())
                m_values[k] = v.get<std::string>();
        }
    } catch (const std::exception& e) {
        // Set aside rather than overwritten by the next change, so a player or support can
        // still recover what it held.
        std::filesystem::path aside = m_file;
        aside += ".damaged";
        std::error_code ec;
        std::filesystem::rename(m_file, aside, ec);
        log::error("preferences: cannot read " + m_file.string() + ": " + e.what() + "; starting with defaults" +
                   (ec ? std::string() : ", the damaged file is kept as " + aside.filename().string()));
        m_values.clear();
    }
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
    return fallback;
}

std::string Preferences::getString(std::string_view key, std::string_view fallback) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::string(fallback);
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(fallback);
}

bool Preferences::hasKey(std::string_view key) const { return m_values.find(key) != m_values.end(); }

void Preferences::set(std::string_view key, Value v) {
    auto it = m_values.find(key);
    if (it != m_values.end() && it->second == v) return;
    m_values.insert_or_assign(std::string(key), std::move(v));
    m_dirty = true;
    m_writeFailed = false;
}

void Preferences::setInt(std::string_view key, int value) { set(key, value); }
void Preferences::setFloat(std::string_view key, float value) { set(key, value); }
void Preferences::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

void Preferences::deleteKey(std::string_view key) {
    auto it = m_values.find(key);
    if (it == m_values.end()) return;
    m_values.erase(it);
    m_dirty = true;
    m_writeFailed = false;
}

void Preferences::deleteAll() {
    if (m_values.empty()) return;
    m_values.clear();
    m_dirty = true;
    m_writeFailed = false;
}

bool Preferences::flush() {
    if (!m_dirty) return true;
    if (m_file.empty()) {
        m_dirty = false;
        return true;
    }
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : m_values) {
        if (auto* i = std::get_if<int>(&v))
            j[k] = *i;
        else if (auto* f = std::get_if<float>(&v))
            j[k] = *f;  // written with a decimal point ("1.0"), so it reads back as a float
        else
            j[k] = std::get<std::string>(v);
    }
    std::string err = writeFileAtomic(m_file, j.dump(2) + "\n");
    if (!err.empty()) {
        log::error("preferences: " + err);
        m_writeFailed = true;
        return false;
    }
    m_dirty = false;
    m_writeFailed = false;
    return true;
}

void Preferences::flushChanges() {
    if (m_dirty && !m_writeFailed) flush();
}

}  // namespace engine
