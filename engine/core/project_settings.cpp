/*
 * Reads the project file once, checks the scene and layer lists, and keeps the whole parsed tree
 * so section() can hand out other parts without reading again. load() returns either complete
 * settings or an error.
 */
#include "engine/core/project_settings.h"

#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/core/json_io.h"

namespace engine {

Result<ProjectSettings> ProjectSettings::load(const std::filesystem::path& file) {
    auto fail = [&](const std::string& what) { return Error{file.string() + ": " + what}; };
    Result<std::string> text = readFileChecked(file, 4u << 20);
    if (!text)
        return text.failure().kind == Error::Kind::Missing ? Error{file.string() + ": cannot read the file"}
                                                           : text.failure();
    ProjectSettings s;
    Result<nlohmann::json> parsed = parseJson(*text, "");
    if (!parsed) return fail(parsed.error());
    // Copies of the settings share this tree, and pointers from section() stay valid while one of
    // them holds it.
    auto raw = std::make_shared<nlohmann::json>(std::move(*parsed));
    if (!raw->is_object()) return fail("expected an object");
    // A missing key is fine and leaves the list empty; one item that is not a string fails the
    // whole load.
    auto stringList = [&](const char* key, std::vector<std::string>& out) -> bool {
        if (!raw->contains(key)) return true;
        const auto& a = (*raw)[key];
        if (!a.is_array()) return false;
        for (auto& v : a) {
            if (!v.is_string()) return false;
            out.push_back(v.get<std::string>());
        }
        return true;
    };
    if (!stringList("scenes", s.scenes)) return fail("\"scenes\" must be a list of paths");
    if (!stringList("layers", s.layers)) return fail("\"layers\" must be a list of names");
    if (s.layers.size() > 32) return fail("at most 32 layers");
    // Ensures index 0 has a name, whether the list was missing or empty.
    if (s.layers.empty()) s.layers.push_back("Default");
    s.m_raw = std::move(raw);
    return s;
}

const nlohmann::json* ProjectSettings::section(std::string_view key) const {
    if (!m_raw) return nullptr;
    auto it = m_raw->find(key);
    return it == m_raw->end() ? nullptr : &*it;
}

int ProjectSettings::layerIndex(std::string_view name) const {
    // The first match wins, so a repeated name gives its lowest index.
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == name) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
