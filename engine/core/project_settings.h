#pragma once
// assets/project.json: the build list of scenes, the named physics layers and whatever
// other modules keep there (the collision matrix, the design resolution...).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/result.h"

namespace engine {

struct ProjectSettings {
    std::vector<std::string> scenes;  // build index -> path relative to the asset root
    std::vector<std::string> layers;  // layer index -> name (at most 32)

    // The file's object under `key` (e.g. "physics"), or nullptr when it has none.
    const nlohmann::json* section(std::string_view key) const;

    // Reads the file; a failure's message names it.
    static Result<ProjectSettings> load(const std::filesystem::path& file);
    // Layer index by name, or -1.
    int layerIndex(std::string_view name) const;

private:
    std::shared_ptr<const nlohmann::json> m_raw;  // the whole file, kept for the modules' sections
};

}  // namespace engine
