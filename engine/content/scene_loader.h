#pragma once
// Scene and prefab files (JSON) -> scene objects.
//
// A scene file: { "objects": [ <object>, ... ] }; a prefab file: { "object": <object> }.
// An object: { "name", "active", "layer", "persistent", "position": [x,y(,z)],
//   "rotation": degrees, "scale": [x,y(,z)], "components": [ { "type": "Name",
//   "enabled": bool, <field>: value, ... } ], "children": [ <object>, ... ],
//   "prefab": "UI/PopupDialog" } - an object with "prefab" is an instance of that prefab,
// its own name, active flag, layer and transform replacing the prefab root's.
//
// Every error names the file, the object path and the key or field: a value of the wrong
// kind, out of its range or not finite, a wrong name and an unknown key are all faults.
// Strict loading stops at the first error and builds nothing; lenient loading skips what is
// wrong (the field keeps its initial value) and builds the rest.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/runtime.h"

namespace engine {

class Runtime;
class SceneObject;
class ComponentRegistry;

enum class LoadMode { Strict, Lenient };

class Resources;

// Prefab files parsed ahead (off the game thread, while another scene plays), so a scene
// that instantiates dozens of prefabs does not read and parse them in the frame it loads.
// A parse is handed out only while the file's size and time still match the ones it was
// parsed from; otherwise the load reads the file itself. Safe to share between threads.
class PrefabFiles {
public:
    // The parse of `file` if it still stands for the file on disk, else null.
    std::shared_ptr<const nlohmann::json> find(const std::filesystem::path& file) const;
    // Reads and parses `file` unless it is held already; a file that fails is not held.
    // Returns the parse made by this call (null if it was held, failed or was called off).
    std::shared_ptr<const nlohmann::json> read(const std::filesystem::path& file,
                                               const std::atomic<bool>* stop = nullptr);
    // Reads every prefab `tree` names (a scene or prefab file), the ones they name in turn too;
    // once `stop` is set it stops at the next file, or inside the one it is parsing.
    void readNamedIn(const nlohmann::json& tree, const Resources& resources, const std::atomic<bool>* stop = nullptr);

private:
    struct Entry;
    void readNamedIn(const nlohmann::json& tree, const Resources& resources, const std::atomic<bool>* stop,
                     std::map<std::string, bool, std::less<>>& named, int depth);
    mutable std::mutex m_mutex;
    std::map<std::filesystem::path, std::shared_ptr<const Entry>> m_files;
};

// What a load built and every fault it met. A report rather than a Result (engine/core/result.h):
// a lenient load goes on past its faults and builds the rest, so a failed load may still hand
// back roots, and the faults are many. `ok` is false once there is one; a load that stops at
// a fault (any fault of a strict load, a few of any load) hands back no roots.
struct LoadResult {
    bool ok = true;
    std::vector<std::string> errors;  // "file: /Object/Path: what"
    std::vector<SceneObject*> roots;  // what was built (valid until the frame ends)
};

class SceneLoader {
public:
    // `prefabs`, if given, supplies prefab files parsed ahead; it must outlive the loader.
    SceneLoader(Runtime& runtime, const ComponentRegistry& registry, LoadMode mode = LoadMode::Strict,
                const PrefabFiles* prefabs = nullptr);

    // Builds every object of a scene file as roots of the current scene.
    LoadResult loadSceneFile(const std::filesystem::path& file);
    LoadResult loadSceneJson(const nlohmann::json& scene, const std::string& fileLabel);
    // Instantiates a prefab (a resource path such as "UI/PopupDialog") under `parent`.
    LoadResult instantiatePrefab(const std::string& resourcePath, SceneObject* parent = nullptr);

private:
    struct Context;
    SceneObject* buildObject(const nlohmann::json& j, SceneObject* parent, Context& ctx, const std::string& parentPath,
                             int prefabDepth);
    SceneObject* buildPrefabInstance(const nlohmann::json& j, SceneObject* parent, Context& ctx,
                                     const std::string& parentPath, const std::string& path, int prefabDepth);
    void applyObjectKeys(const nlohmann::json& j, SceneObject& obj, Context& ctx, const std::string& path);
    bool applyComponents(const nlohmann::json& list, SceneObject& obj, Context& ctx, const std::string& path);
    LoadResult finish(Context& ctx, std::vector<SceneObject*> roots);
    template <class F>
    LoadResult guardedBuild(Context& ctx, F&& body);

    Runtime& m_runtime;
    const ComponentRegistry& m_registry;
    LoadMode m_mode;
    const PrefabFiles* m_prefabFiles;
};

// Prefab instances made while the game runs (a popup from "UI/PopupDialog"), with the
// registry and mode the scenes load with. Added by installSceneBuilder; reach it as
// runtime.system<PrefabFactory>().
class PrefabFactory final : public RuntimeSystem {
public:
    PrefabFactory(Runtime& runtime, const ComponentRegistry& registry, LoadMode mode,
                  std::shared_ptr<const PrefabFiles> prefabs = nullptr)
        : m_runtime(runtime), m_registry(registry), m_mode(mode), m_prefabs(std::move(prefabs)) {}
    LoadResult instantiate(const std::string& resourcePath, SceneObject* parent = nullptr) {
        return SceneLoader(m_runtime, m_registry, m_mode, m_prefabs.get()).instantiatePrefab(resourcePath, parent);
    }

private:
    Runtime& m_runtime;
    const ComponentRegistry& m_registry;
    LoadMode m_mode;
    std::shared_ptr<const PrefabFiles> m_prefabs;
};

// Installs the scene builder that Runtime::loadScene uses, and the PrefabFactory. `registry`
// must outlive the runtime. Once the first scene is built and its first frame done (half a
// second after each later switch), the build list's other scene files (and the prefabs they
// name) are read and parsed ahead, on low-priority threads, so that a scene switch only builds;
// a file changed since (by its size or time) is read again when it is loaded. A scene's parse
// is let go once the scene is built, freed a few frames later, and the memory it held handed
// back. The runtime's end calls off what is not parsed yet rather than wait for it.
void installSceneBuilder(Runtime& runtime, const ComponentRegistry& registry, LoadMode mode = LoadMode::Strict);

}  // namespace engine
