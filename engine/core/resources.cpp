/*
 * Picks the asset root and maps resource names to files under its resources folder, so callers can
 * leave out common extensions.
 */
#include "engine/core/resources.h"

#include <cstdlib>
#include <system_error>

#include <unistd.h>

#include "engine/core/file_io.h"

namespace engine {

std::filesystem::path findAssetRoot() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* env = std::getenv("SEEDLING_ASSETS"); env && *env) return env;
    char exe[4096];
    // readlink() adds no terminator; the byte held back leaves room for the one written at exe[n].
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n > 0) {
        exe[n] = '\0';
        fs::path dir = fs::path(exe).parent_path();
        // For /opt/game/bin/app this tries /opt/game/bin/assets, /opt/game/assets and
        // /opt/game/share/seedling/assets, in that order.
        for (auto candidate :
             {dir / "assets", dir.parent_path() / "assets", dir.parent_path() / "share/seedling/assets"})
            if (fs::exists(candidate / "project.json", ec)) return candidate;
    }
    return SEEDLING_ASSET_DIR;
}

Resources::Resources(std::filesystem::path assetRoot) : m_root(std::move(assetRoot)) {}

Result<std::filesystem::path> Resources::locate(std::string_view path) const {
    namespace fs = std::filesystem;
    // Resource paths are relative and stay inside the resource folder, links on the way included.
    std::error_code ec;
    // The exact name goes first, then each extension in turn: "items" finds items.json before
    // items.csv. A directory of that name is passed over.
    for (const char* ext : {"", ".json", ".csv", ".txt"}) {
        Result<fs::path> p = pathInside(m_root / "resources", std::string(path) + ext);
        if (!p) return p.failure();
        if (fs::is_regular_file(*p, ec)) return std::move(*p);
    }
    return Error{std::string(path) + ": no such resource", Error::Kind::Missing};
}

std::optional<std::string> Resources::loadText(std::string_view path) const {
    auto p = locate(path);
    // A refused path and a missing file look the same here; locate() gives the reason.
    if (!p) return std::nullopt;
    return readFile(*p);
}

}  // namespace engine
