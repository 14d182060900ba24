#include "engine/content/scene_loader.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/content/component_registry.h"
#include "engine/content/field.h"
#include "engine/core/file_io.h"
#include "engine/core/json_io.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/project_settings.h"
#include "engine/core/resources.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {
constexpr int kMaxPrefabDepth = 8;
constexpr int kMaxObjectDepth = 64;
constexpr size_t kMaxObjectsPerLoad = 200000;
constexpr size_t kMaxSceneBytes = 64u << 20;
constexpr size_t kMaxPrefabBytes = 16u << 20;

// Thrown by Context::fail and ended in guardedBuild; buildPrefabInstance catches it on the way
// only to hand over its records.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>> fileStamp(const std::filesystem::path& f) {
    std::error_code e1, e2;
    auto size = std::filesystem::file_size(f, e1);
    auto time = std::filesystem::last_write_time(f, e2);
    if (e1 || e2) return std::nullopt;
    return std::make_pair(size, time);
}

// A scene or prefab file read and parsed; `stop`, if given, may call the parse off.
Result<nlohmann::json> readJsonFile(const std::filesystem::path& file, size_t maxBytes,
                                    const std::atomic<bool>* stop = nullptr) {
    Result<std::string> text = readFileChecked(file, maxBytes);
    if (!text)
        return Error{text.failure().kind == Error::Kind::Missing ? file.string() + ": cannot read the file"
                                                                 : text.error()};
    return stop ? parseJson(*text, file.string(), *stop) : parseJson(*text, file.string());
}

// For faults found before anything is built: it does not throw even in strict mode, as there is
// nothing to undo.
LoadResult failed(const std::string& line) {
    LoadResult r;
    r.ok = false;
    r.errors.push_back(line);
    log::error(line);
    return r;
}
}  // namespace

struct SceneLoader::Context {
    std::string file;
    std::vector<std::function<Status()>> deferred;
    std::vector<std::string> deferredWhere;
    LoadResult result;
    std::vector<Ref<SceneObject>> created;  // everything built, to undo a strict failure
    SceneObject* prefabRoot = nullptr;      // references in a prefab start from its root
    int depth = 0;
    size_t ownCount = 0;
    size_t* objectCount = &ownCount;  // shared with the contexts of the prefabs inside
    // Prefab files read in this load, by file: a prefab used a thousand times is parsed once.
    std::map<std::string, std::shared_ptr<const nlohmann::json>> ownPrefabs;
    std::map<std::string, std::shared_ptr<const nlohmann::json>>* prefabs = &ownPrefabs;
    // Where each prefab name led in this load: finding a file checks every link on its way (a
    // dozen system calls), and prefabs that multiply name the same few files 200,000 times.
    struct Located {
        std::optional<std::filesystem::path> file;
        std::string refused;
    };
    std::map<std::string, Located, std::less<>> ownLocated;
    std::map<std::string, Located, std::less<>>* located = &ownLocated;

    // Inside a prefab the first segment must be the root's own name: with a root "Book",
    // "Book/Page/Icon" looks up "Page/Icon" below it, "Book" is the root itself, and "Other/Page"
    // is not found.
    SceneObject* find(Runtime& rt, std::string_view p) const {
        if (!prefabRoot) return rt.findPath(p);
        size_t slash = p.find('/');
        if (p.substr(0, slash) != prefabRoot->name()) return nullptr;
        return slash == std::string_view::npos ? prefabRoot : prefabRoot->findChild(p.substr(slash + 1));
    }
    void undo(Runtime& rt) {
        for (auto& r : created)
            if (SceneObject* o = r.get()) rt.destroy(o);
    }

    // Returns in lenient mode, so the caller must then skip the bad part itself. `ok` turns false
    // in both modes: a lenient result can be not ok and still hold built roots.
    void fail(const std::string& where, const std::string& what, LoadMode mode) {
        std::string line = file + ": " + where + ": " + what;
        result.ok = false;
        result.errors.push_back(line);
        log::error(line);
        if (mode == LoadMode::Strict) throw LoadError(line);
    }
};

SceneLoader::SceneLoader(Runtime& runtime, const ComponentRegistry& registry, LoadMode mode, const PrefabFiles* prefabs)
    : m_runtime(runtime), m_registry(registry), m_mode(mode), m_prefabFiles(prefabs) {}

LoadResult SceneLoader::loadSceneFile(const std::filesystem::path& file) {
    Result<nlohmann::json> j = readJsonFile(file, kMaxSceneBytes);
    if (!j) return failed(j.error());
    return loadSceneJson(*j, file.string());
}

// Builds under the runtime's build bracket; a strict failure undoes everything built.
template <class F>
LoadResult SceneLoader::guardedBuild(Context& ctx, F&& body) {
    // endBuild must follow on success and on a strict failure alike, and the undo happens before
    // it. finish runs within the try because a reference that does not resolve can throw too.
    m_runtime.beginBuild();
    try {
        LoadResult r = finish(ctx, body());
        m_runtime.endBuild();
        return r;
    } catch (const LoadError&) {
        ctx.undo(m_runtime);
        m_runtime.endBuild();
        ctx.result.roots.clear();
        return ctx.result;
    }
}

LoadResult SceneLoader::loadSceneJson(const nlohmann::json& scene, const std::string& fileLabel) {
    Context ctx;
    ctx.file = fileLabel;
    return guardedBuild(ctx, [&] {
        // Strict in either mode: the throw keeps the loop below from indexing a missing "objects".
        if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array())
            ctx.fail("/", "expected { \"objects\": [...] }", LoadMode::Strict);
        std::vector<SceneObject*> roots;
        for (auto& o : scene["objects"])
            if (SceneObject* built = buildObject(o, nullptr, ctx, "", 0)) roots.push_back(built);
        return roots;
    });
}

LoadResult SceneLoader::instantiatePrefab(const std::string& resourcePath, SceneObject* parent) {
    Result<std::filesystem::path> located = m_runtime.resources().locate(resourcePath);
    if (!located)
        return failed(located.failure().kind == Error::Kind::Missing ? resourcePath + ": no such prefab"
                                                                     : "prefab refused: " + located.error());
    Context ctx;
    ctx.file = located->string();
    nlohmann::json prefab = nlohmann::json::object();
    prefab["prefab"] = resourcePath;
    return guardedBuild(ctx, [&] {
        std::string parentPath = parent ? std::string("/").append(parent->path()) : std::string();
        SceneObject* root = buildObject(prefab, parent, ctx, parentPath, 0);
        return root ? std::vector<SceneObject*>{root} : std::vector<SceneObject*>{};
    });
}

LoadResult SceneLoader::finish(Context& ctx, std::vector<SceneObject*> roots) {
    for (size_t i = 0; i < ctx.deferred.size(); ++i)
        if (Status s = ctx.deferred[i](); !s) ctx.fail(ctx.deferredWhere[i], s.error(), m_mode);
    ctx.result.roots = std::move(roots);
    return ctx.result;
}

namespace {
// The keys an object entry may have; anything else is a typo ("postion") and a fault.
constexpr std::string_view kObjectKeys[] = {"name",     "active", "layer",      "persistent", "position",
                                            "rotation", "scale",  "components", "children",   "prefab"};
}  // namespace

SceneObject* SceneLoader::buildObject(const nlohmann::json& j, SceneObject* parent, Context& ctx,
                                      const std::string& parentPath, int prefabDepth) {
    if (!j.is_object()) {
        ctx.fail(parentPath.empty() ? "/" : parentPath, "an object entry must be a JSON object", m_mode);
        return nullptr;
    }
    std::string name = "New Object";
    if (const auto* n = read::find(j, "name")) {
        if (Result<std::string> t = read::text(*n)) name = std::move(*t);
        else ctx.fail(parentPath + "/?.name", t.error(), m_mode);
    }
    // The path names the object in messages only: a huge name is cut there.
    const std::string path = parentPath + "/" + read::cut(name);
    if (++ctx.depth > kMaxObjectDepth) {
        --ctx.depth;
        ctx.fail(path, "objects nested too deeply", LoadMode::Strict);
        return nullptr;
    }
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{ctx.depth};

    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), it.key()) == std::end(kObjectKeys))
            ctx.fail(path, "unknown key '" + read::cut(it.key()) + "'", m_mode);

    SceneObject* obj = nullptr;
    if (j.contains("prefab")) {
        obj = buildPrefabInstance(j, parent, ctx, parentPath, path, prefabDepth);
        if (!obj) return nullptr;
        if (j.contains("name") && j["name"].is_string()) obj->setName(name);
    } else {
        // Prefabs that list each other many times multiply: refuse before memory runs out.
        if (++*ctx.objectCount > kMaxObjectsPerLoad) {
            ctx.fail(
                path,
                "more than " + std::to_string(kMaxObjectsPerLoad) + " objects in one load (prefabs that multiply?)",
                LoadMode::Strict);
            return nullptr;
        }
        obj = m_runtime.createObject(name, parent);
        ctx.created.emplace_back(obj);
    }
    applyObjectKeys(j, *obj, ctx, path);
    // A bad component list (lenient loading) still leaves the children and the active flag.
    if (const auto* c = read::find(j, "components")) applyComponents(*c, *obj, ctx, path);
    if (const auto* children = read::find(j, "children")) {
        Status listed = read::list(*children, SIZE_MAX, "a list of objects", [&](const nlohmann::json& c, size_t) {
            buildObject(c, obj, ctx, path, prefabDepth);
            return Status{};
        });
        if (!listed) ctx.fail(path + ".children", listed.error(), m_mode);
    }
    if (const auto* a = read::find(j, "active")) {
        if (Result<bool> active = read::boolean(*a)) obj->setActive(*active);
        else ctx.fail(path + ".active", active.error(), m_mode);
    }
    return obj;
}

// An instance of a prefab: the prefab's own file is built (its references resolved from its
// own root) under `parent`; the instance's keys are applied over it afterwards.
SceneObject* SceneLoader::buildPrefabInstance(const nlohmann::json& j, SceneObject* parent, Context& ctx,
                                              const std::string& parentPath, const std::string& path, int prefabDepth) {
    Result<std::string> named = read::text(j["prefab"]);
    if (!named) {
        ctx.fail(path + ".prefab", "a prefab is named by its resource path: " + named.error(), m_mode);
        return nullptr;
    }
    const std::string& res = *named;
    if (prefabDepth >= kMaxPrefabDepth) {
        ctx.fail(path, "prefabs nested too deeply (a prefab that contains itself?)", LoadMode::Strict);
        return nullptr;
    }
    auto [where, first] = ctx.located->try_emplace(res);
    if (first) {
        Result<std::filesystem::path> found = m_runtime.resources().locate(res);
        if (found) where->second.file = std::move(*found);
        else if (found.failure().kind != Error::Kind::Missing) where->second.refused = found.error();
    }
    const std::optional<std::filesystem::path>& located = where->second.file;
    if (!where->second.refused.empty()) {
        ctx.fail(path, "prefab refused: " + where->second.refused, m_mode);
        return nullptr;
    }
    std::shared_ptr<const nlohmann::json>& cached = (*ctx.prefabs)[located ? located->string() : std::string()];
    if (located && !cached && m_prefabFiles) cached = m_prefabFiles->find(*located);
    if (!located || !cached) {
        Result<std::string> text = located ? readFileChecked(*located, kMaxPrefabBytes) : Error{};
        if (!text) {
            ctx.fail(
                path,
                "no such prefab '" + read::cut(res) + "'" + (text.error().empty() ? "" : " (" + text.error() + ")"),
                m_mode);
            return nullptr;
        }
        auto parsed = parseJson(*text, "prefab '" + read::cut(res) + "'");
        if (!parsed) {
            ctx.fail(path, parsed.error(), m_mode);
            return nullptr;
        }
        if (!parsed->is_object() || !parsed->contains("object")) {
            ctx.fail(path, "prefab '" + read::cut(res) + "' must be { \"object\": {...} }", m_mode);
            return nullptr;
        }
        cached = std::make_shared<const nlohmann::json>(std::move(*parsed));
    }
    std::shared_ptr<const nlohmann::json> prefab = cached;  // the map may grow while it is built
    const nlohmann::json& pj = *prefab;
    // Prefab-internal references resolve from the prefab's own root.
    Context inner;
    inner.file = located->string();
    inner.depth = ctx.depth;
    inner.objectCount = ctx.objectCount;
    inner.prefabs = ctx.prefabs;
    inner.located = ctx.located;
    auto merge = [&] {
        for (auto& e : inner.result.errors) ctx.result.errors.push_back(e);
        for (auto& c : inner.created) ctx.created.push_back(c);
        inner.result.errors.clear();
        inner.created.clear();
        if (!inner.result.ok) ctx.result.ok = false;
    };
    SceneObject* obj = nullptr;
    try {
        obj = buildObject(pj.at("object"), parent, inner, parentPath, prefabDepth + 1);
        // Resolve the prefab's own references now, from its root, before it is renamed.
        inner.prefabRoot = obj;
        if (obj)
            for (size_t i = 0; i < inner.deferred.size(); ++i)
                if (Status s = inner.deferred[i](); !s) inner.fail(inner.deferredWhere[i], s.error(), m_mode);
    } catch (const LoadError&) {
        merge();
        throw;
    }
    merge();
    return obj;
}

// The transform, layer and persistent flag, each through the validated readers: a position
// of 1e300 would reach the physics world.
void SceneLoader::applyObjectKeys(const nlohmann::json& j, SceneObject& obj, Context& ctx, const std::string& path) {
    auto key = [&](const char* name, auto&& apply) {
        if (const auto* v = read::find(j, name))
            if (Status s = apply(*v); !s) ctx.fail(path + "." + name, s.error(), m_mode);
    };
    // Passes a value read on to `set`, or its failure on.
    auto then = [](auto value, auto&& set) -> Status {
        if (!value) return value.failure();
        set(*value);
        return {};
    };
    key("position", [&](const nlohmann::json& v) {
        return then(read::vec3(v, kPositionRange, 0), [&](Vec3 p) { obj.setLocalPosition(p); });
    });
    key("scale", [&](const nlohmann::json& v) {
        return then(read::vec3(v, kScaleRange, 1), [&](Vec3 s) { obj.setLocalScale(s); });
    });
    key("rotation", [&](const nlohmann::json& v) {
        return then(read::number(v, kDegreesRange),
                    [&](double degrees) { obj.setLocalRotation(static_cast<float>(degrees)); });
    });
    key("layer", [&](const nlohmann::json& v) -> Status {
        int index = -1;
        if (v.is_string()) index = m_runtime.project().layerIndex(v.get<std::string>());
        else if (Result<long long> i = read::integer(v, 0, 31)) index = static_cast<int>(*i);
        if (index < 0) return Error{"unknown layer " + read::shown(v)};
        obj.setLayer(index);
        return {};
    });
    key("persistent", [&](const nlohmann::json& v) {
        return then(read::boolean(v), [&](bool persistent) { obj.setPersistent(persistent); });
    });
}

bool SceneLoader::applyComponents(const nlohmann::json& list, SceneObject& obj, Context& ctx, const std::string& path) {
    if (!list.is_array()) {
        ctx.fail(path, "\"components\" must be a list", m_mode);
        return false;
    }
    ReferenceResolver resolver;
    resolver.deferred = &ctx.deferred;
    resolver.registry = &m_registry;
    Runtime* rt = &m_runtime;
    const Context* c = &ctx;  // outlives the deferred lookups, which run before it ends
    resolver.findObject = [rt, c](std::string_view p) { return c->find(*rt, p); };

    for (auto& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            ctx.fail(path, "a component needs a \"type\"", m_mode);
            continue;
        }
        const std::string type = cj["type"].get<std::string>();
        const ComponentType* ct = m_registry.find(type);
        if (!ct) {
            ctx.fail(path, "unknown component type '" + read::cut(type) + "'", m_mode);
            continue;
        }
        auto component = ct->create();
        component->setTypeName(type);
        std::string where = path + "#" + type;
        bool enabled = true;
        for (auto& [key, value] : cj.items()) {
            if (key == "type") continue;
            if (key == "enabled") {
                if (Result<bool> on = read::boolean(value)) enabled = *on;
                else ctx.fail(where + ".enabled", on.error(), m_mode);
                continue;
            }
            const FieldDesc* f = ct->field(key);
            if (!f) {
                ctx.fail(where, "unknown field '" + read::cut(key) + "'", m_mode);
                continue;
            }
            size_t before = ctx.deferred.size();
            resolver.deferredNamesComponent = false;
            if (Status applied = f->apply(*component, value, resolver); !applied) {
                // A refused field keeps its initial value: nothing it queued may run.
                ctx.deferred.resize(before);
                ctx.fail(where + "." + key, applied.error(), m_mode);
                continue;
            }
            for (size_t i = before; i < ctx.deferred.size(); ++i)
                ctx.deferredWhere.push_back(resolver.deferredNamesComponent ? where : where + "." + key);
        }
        Component* c = obj.attach(std::move(component));
        if (!enabled) c->setEnabled(false);
    }
    return true;
}

struct PrefabFiles::Entry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    std::shared_ptr<const nlohmann::json> json;
};

std::shared_ptr<const nlohmann::json> PrefabFiles::find(const std::filesystem::path& file) const {
    std::shared_ptr<const Entry> e;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_files.find(file);
        if (it == m_files.end()) return nullptr;
        e = it->second;
    }
    auto stamp = fileStamp(file);
    if (!stamp || stamp->first != e->size || stamp->second != e->time) return nullptr;
    return e->json;
}

std::shared_ptr<const nlohmann::json> PrefabFiles::read(const std::filesystem::path& file,
                                                        const std::atomic<bool>* stop) {
    {
        std::lock_guard lock(m_mutex);
        if (m_files.count(file)) return nullptr;
    }
    auto stamp = fileStamp(file);
    Result<nlohmann::json> parsed = readJsonFile(file, kMaxPrefabBytes, stop);
    if (!stamp || !parsed) return nullptr;
    auto e = std::make_shared<Entry>();
    std::tie(e->size, e->time) = *stamp;
    e->json = std::make_shared<const nlohmann::json>(std::move(*parsed));
    std::lock_guard lock(m_mutex);
    return m_files.emplace(file, e).second ? e->json : nullptr;
}

void PrefabFiles::readNamedIn(const nlohmann::json& tree, const Resources& resources, const std::atomic<bool>* stop) {
    std::map<std::string, bool, std::less<>> named;
    readNamedIn(tree, resources, stop, named, 0);
}

// `named`: the prefab names met so far in this walk. A world names the same few prefabs dozens
// of times, and finding a name's file checks every link on its way (a dozen system calls).
void PrefabFiles::readNamedIn(const nlohmann::json& tree, const Resources& resources, const std::atomic<bool>* stop,
                              std::map<std::string, bool, std::less<>>& named, int depth) {
    if (depth >= kMaxPrefabDepth) return;
    std::vector<const nlohmann::json*> open{&tree};
    while (!open.empty()) {
        if (stop && stop->load(std::memory_order_relaxed)) return;
        const nlohmann::json& j = *open.back();
        open.pop_back();
        if (j.is_object()) {
            if (auto it = j.find("prefab"); it != j.end() && it->is_string())
                if (named.emplace(it->get_ref<const std::string&>(), true).second)
                    if (auto file = resources.locate(it->get_ref<const std::string&>()))
                        // A file held already had the prefabs it names read with it.
                        if (auto inner = read(*file, stop)) readNamedIn(*inner, resources, stop, named, depth + 1);
            for (auto& [key, value] : j.items())
                if (value.is_structured()) open.push_back(&value);
        } else if (j.is_array()) {
            for (auto& value : j) open.push_back(&value);
        }
    }
}

namespace {
// A scene file parsed, with the size and time of the file it was parsed from.
struct ParsedScene {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    std::optional<nlohmann::json> json;
    std::string error;  // why there is no parse
};

// The stamp is taken before the read: a file written meanwhile never passes for this parse.
ParsedScene parseScene(const std::filesystem::path& file, const std::atomic<bool>* stop) {
    ParsedScene p;
    auto stamp = fileStamp(file);
    Result<nlohmann::json> parsed = readJsonFile(file, kMaxSceneBytes, stop);
    if (!parsed) {
        p.error = parsed.error();
        return p;
    }
    if (!stamp) {
        p.error = file.string() + ": cannot read the file";
        return p;
    }
    p.json = std::move(*parsed);
    std::tie(p.size, p.time) = *stamp;
    return p;
}

std::shared_future<ParsedScene> ready(ParsedScene p) {
    std::promise<ParsedScene> made;
    made.set_value(std::move(p));
    return made.get_future().share();
}

constexpr int kQuietFramesAfterSwitch = 30;
constexpr int kFramesBeforeFreeing = 8;

// The build list's scenes other than the one built last, parsed ahead, and the quitting flag
// their threads look at. A scene's parse goes once the scene is built: the largest file is the
// world, and its tree held through the play would be megabytes kept for a second New Game.
struct SceneParses {
    std::atomic<bool> stop{false};
    bool built = false;    // a scene was built: the parses start once it has settled
    bool started = false;  // for the scene built last
    int quietFrames = 0;   // frames still to wait before they start
    // The built scene's parse, freed a few frames after the switch: a world's tree takes
    // milliseconds to free.
    std::vector<std::shared_future<ParsedScene>> spent;
    int framesSpent = 0;            // frames since it was let go
    std::filesystem::path current;  // the scene built last, not parsed ahead while it plays
    std::map<std::filesystem::path, std::shared_future<ParsedScene>> byFile;
    // The futures, destroyed after this, wait for their threads: called off first, they end at
    // their next file or object instead of parsing a world nobody will play.
    ~SceneParses() { stop.store(true, std::memory_order_relaxed); }

    const ParsedScene* readyFor(const std::filesystem::path& file) const {
        auto it = byFile.find(file);
        if (it == byFile.end() || it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return nullptr;
        return &it->second.get();
    }

    // Every scene of the build list not parsed yet, each on a thread that yields to the game.
    void startAhead(Runtime& runtime, const std::shared_ptr<PrefabFiles>& prefabs) {
        started = true;
        if constexpr (!kThreadsAvailable) return;  // a page without threads reads each scene when it is loaded
        const std::atomic<bool>* quit = &stop;
        for (const std::string& scene : runtime.project().scenes) {
            // Only scenes inside the assets are read ahead; the load refuses the others with a line.
            const Result<std::filesystem::path> inside = pathInside(runtime.def().assetRoot, scene);
            if (!inside || *inside == current || byFile.count(*inside)) continue;
            byFile[*inside] =
                std::async(std::launch::async, [file = *inside, prefabs, quit, resources = runtime.resources()] {
                    lowerThreadPriority();
                    if (quit->load(std::memory_order_relaxed)) return ParsedScene{};
                    ParsedScene p = parseScene(file, quit);
                    // The scene's prefabs too, so its load only builds.
                    if (p.json) prefabs->readNamedIn(*p.json, resources, quit);
                    return p;
                }).share();
        }
    }
};

// Frees the built scene's parse at the end of its eighth frame (not in the first ones, the long
// ones), on the game thread: a thread of low priority would free it while the scene's next
// allocations grow the heap beside it. Starts the parses ahead at the end of the first frame after the first scene
// was built (until it is up and drawn the processor is the start's: on one core the parses took
// the time the first frame waits for, the sound banks' rendering among it), and half a second
// after each scene built later: the frames just after a switch are the player's first look at
// the scene, and on one core those threads would take a quarter of them.
class SceneReadAhead final : public RuntimeSystem {
public:
    SceneReadAhead(Runtime& runtime, std::shared_ptr<SceneParses> parses, std::shared_ptr<PrefabFiles> prefabs)
        : m_runtime(runtime), m_parses(std::move(parses)), m_prefabs(std::move(prefabs)) {}
    void endFrame() override {
        // The built scene's parse goes soon, so that what the scene allocates next reuses its
        // memory, but not in the scene's first frames, which start everything and are long.
        if (!m_parses->spent.empty() && ++m_parses->framesSpent >= kFramesBeforeFreeing) {
            m_parses->spent.clear();
            releaseFreedMemory();
        }
        if (!m_parses->built || m_parses->started) return;
        if (m_parses->quietFrames > 0) {
            --m_parses->quietFrames;
            return;
        }
        m_parses->startAhead(m_runtime, m_prefabs);
    }
    void follow(std::shared_ptr<SceneParses> parses, std::shared_ptr<PrefabFiles> prefabs) {
        m_parses = std::move(parses);
        m_prefabs = std::move(prefabs);
    }

private:
    Runtime& m_runtime;
    std::shared_ptr<SceneParses> m_parses;
    std::shared_ptr<PrefabFiles> m_prefabs;
};
}  // namespace

void installSceneBuilder(Runtime& runtime, const ComponentRegistry& registry, LoadMode mode) {
    auto parses = std::make_shared<SceneParses>();
    auto prefabs = std::make_shared<PrefabFiles>();
    runtime.setSceneBuilder([&registry, mode, parses, prefabs](Runtime& rt, const std::filesystem::path& file) {
        SceneLoader loader(rt, registry, mode, prefabs.get());
        // A thread still on the file is waited for, not raced: the game thread's own parse would
        // leave the thread the leftovers of the processor and the scene's prefabs to read.
        if (auto it = parses->byFile.find(file); it != parses->byFile.end()) it->second.wait();
        const ParsedScene* p = parses->readyFor(file);
        // Only a good parse of the file as it stands now; errors are reported by a load.
        if (p && p->json) {
            auto stamp = fileStamp(file);
            if (!stamp || stamp->first != p->size || stamp->second != p->time) p = nullptr;
        }
        // Not parsed ahead (the first scene, at start-up) or changed since: read here.
        ParsedScene fresh;
        const nlohmann::json* tree = p && p->json ? &*p->json : nullptr;
        if (!tree) {
            fresh = parseScene(file, nullptr);
            if (!fresh.json) return failed(fresh.error).ok;
            tree = &*fresh.json;
        }
        const bool ok = loader.loadSceneJson(*tree, file.string()).ok;
        // The others are parsed ahead (again) once this scene has settled (SceneReadAhead).
        if (auto it = parses->byFile.find(file); it != parses->byFile.end()) {
            parses->spent.push_back(std::move(it->second));
            parses->byFile.erase(it);
        }
        if (fresh.json) parses->spent.push_back(ready(std::move(fresh)));
        parses->framesSpent = 0;
        parses->current = file;
        parses->quietFrames = parses->built ? kQuietFramesAfterSwitch : 0;
        parses->built = true;
        parses->started = false;
        return ok;
    });
    if (!runtime.system<PrefabFactory>()) runtime.addSystem<PrefabFactory>(runtime, registry, mode, prefabs);
    if (auto* ahead = runtime.system<SceneReadAhead>()) ahead->follow(parses, prefabs);
    else runtime.addSystem<SceneReadAhead>(runtime, parses, prefabs);
}

}  // namespace engine
