#pragma once
// assets/project.json: the build list of scenes, the named physics layers and whatever
// other modules keep there (the collision matrix, the design resolution...).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

struct ProjectSettings {
    std::vector<std::string> scenes;  // build index -> path relative to the asset root
    std::vector<std::string> layers;  // layer index -> name (at most 32)
    nlohmann::json raw = nlohmann::json::object();

    // Reads the file; on error returns nullopt and sets `error`.
    static std::optional<ProjectSettings> load(const std::filesystem::path& file, std::string* error);
    // Layer index by name, or -1.
    int layerIndex(std::string_view name) const;
};

}  // namespace engine
