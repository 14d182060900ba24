#pragma once
// Resources by path below assets/resources ("translation", "UI/PopupDialog"); the extension
// may be left out. The asset root is $SEEDLING_ASSETS, else assets/ beside the program or the
// source tree the program was built from.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace engine {

std::filesystem::path findAssetRoot();

class Resources {
public:
    explicit Resources(std::filesystem::path assetRoot = findAssetRoot());
    const std::filesystem::path& assetRoot() const { return m_root; }
    // The file a resource path names, trying "", ".json", ".csv", ".txt"; a failure of kind
    // Missing if none is there. A path that leads out of the resource folder is refused (kind
    // Failed, saying why).
    Result<std::filesystem::path> locate(std::string_view path) const;
    // A text resource's contents, or nullopt (a missing resource is not an error here).
    std::optional<std::string> loadText(std::string_view path) const;

private:
    std::filesystem::path m_root;
};

}  // namespace engine
