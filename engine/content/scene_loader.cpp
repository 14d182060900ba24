#include "engine/content/scene_loader.h"

#include <stdexcept>

#include "engine/content/component_registry.h"
#include "engine/core/file_io.h"
#include "engine/core/json_io.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {
constexpr int kMaxPrefabDepth = 8;
constexpr int kMaxObjectDepth = 64;
constexpr size_t kMaxObjectsPerLoad = 200000;

struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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
    std::vector<std::function<std::string()>> deferred;
    std::vector<std::string> deferredWhere;
    LoadResult result;
    std::vector<Ref<SceneObject>> created;  // everything built, to undo a strict failure
    SceneObject* prefabRoot = nullptr;      // references in a prefab start from its root
    int depth = 0;
    size_t ownCount = 0;
    size_t* objectCount = &ownCount;  // shared with the contexts of the prefabs inside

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

    void fail(const std::string& where, const std::string& what, LoadMode mode) {
        std::string line = file + ": " + where + ": " + what;
        result.ok = false;
        result.errors.push_back(line);
        log::error(line);
        if (mode == LoadMode::Strict) throw LoadError(line);
    }
};

SceneLoader::SceneLoader(Runtime& runtime, const ComponentRegistry& registry, LoadMode mode)
    : m_runtime(runtime), m_registry(registry), m_mode(mode) {}

LoadResult SceneLoader::loadSceneFile(const std::filesystem::path& file) {
    FileRead text = readFileChecked(file, 64u << 20);
    if (!text) return failed(text.failure == ReadFailure::Missing ? file.string() + ": cannot read the file" : text.error);
    std::string err;
    auto j = parseJson(*text.bytes, file.string(), err);
    if (!j) return failed(err);
    return loadSceneJson(*j, file.string());
}

// Builds under the runtime's build bracket; a strict failure undoes everything built.
template <class F>
LoadResult SceneLoader::guardedBuild(Context& ctx, F&& body) {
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
        if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array())
            ctx.fail("/", "expected { \"objects\": [...] }", LoadMode::Strict);
        std::vector<SceneObject*> roots;
        for (auto& o : scene["objects"])
            if (SceneObject* built = buildObject(o, nullptr, ctx, "", 0)) roots.push_back(built);
        return roots;
    });
}

LoadResult SceneLoader::instantiatePrefab(const std::string& resourcePath, SceneObject* parent) {
    auto located = m_runtime.resources().locate(resourcePath);
    if (!located) return failed(resourcePath + ": no such prefab");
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
    for (size_t i = 0; i < ctx.deferred.size(); ++i) {
        std::string e = ctx.deferred[i]();
        if (!e.empty()) ctx.fail(ctx.deferredWhere[i], e, m_mode);
    }
    ctx.result.roots = std::move(roots);
    return ctx.result;
}

SceneObject* SceneLoader::buildObject(const nlohmann::json& j, SceneObject* parent, Context& ctx,
                                      const std::string& parentPath, int prefabDepth) {
    if (!j.is_object()) {
        ctx.fail(parentPath.empty() ? "/" : parentPath, "an object entry must be a JSON object", m_mode);
        return nullptr;
    }
    std::string name = "New Object";
    if (j.contains("name")) {
        if (!j["name"].is_string())
            ctx.fail(parentPath + "/?", "\"name\" must be a string", m_mode);
        else
            name = j["name"].get<std::string>();
    }
    const std::string path = parentPath + "/" + name;
    if (++ctx.depth > kMaxObjectDepth) {
        --ctx.depth;
        ctx.fail(path, "objects nested too deeply", LoadMode::Strict);
        return nullptr;
    }
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{ctx.depth};

    SceneObject* obj = nullptr;
    std::vector<SceneObject*> prefabRoots;
    if (j.contains("prefab")) {
        if (!j["prefab"].is_string()) {
            ctx.fail(path, "\"prefab\" must be a resource path", m_mode);
            return nullptr;
        }
        std::string res = j["prefab"].get<std::string>();
        if (prefabDepth >= kMaxPrefabDepth) {
            ctx.fail(path, "prefabs nested too deeply (a prefab that contains itself?)", LoadMode::Strict);
            return nullptr;
        }
        auto located = m_runtime.resources().locate(res);
        FileRead text = located ? readFileChecked(*located, 16u << 20) : FileRead{};
        if (!text) {
            ctx.fail(path, "no such prefab '" + res + "'" + (text.error.empty() ? "" : " (" + text.error + ")"), m_mode);
            return nullptr;
        }
        std::string err;
        auto parsed = parseJson(*text.bytes, "prefab '" + res + "'", err);
        if (!parsed) {
            ctx.fail(path, err, m_mode);
            return nullptr;
        }
        nlohmann::json pj = std::move(*parsed);
        if (!pj.is_object() || !pj.contains("object")) {
            ctx.fail(path, "prefab '" + res + "' must be { \"object\": {...} }", m_mode);
            return nullptr;
        }
        // Prefab-internal references resolve from the prefab's own root.
        Context inner;
        inner.file = located->string();
        inner.depth = ctx.depth;
        inner.objectCount = ctx.objectCount;
        auto merge = [&] {
            for (auto& e : inner.result.errors) ctx.result.errors.push_back(e);
            for (auto& c : inner.created) ctx.created.push_back(c);
            inner.result.errors.clear();
            inner.created.clear();
            if (!inner.result.ok) ctx.result.ok = false;
        };
        try {
            obj = buildObject(pj["object"], parent, inner, parentPath, prefabDepth + 1);
            // Resolve the prefab's own references now, from its root, before it is renamed.
            inner.prefabRoot = obj;
            if (obj)
                for (size_t i = 0; i < inner.deferred.size(); ++i) {
                    std::string e = inner.deferred[i]();
                    if (!e.empty()) inner.fail(inner.deferredWhere[i], e, m_mode);
                }
        } catch (const LoadError&) {
            merge();
            throw;
        }
        merge();
        if (!obj) return nullptr;
        obj->setName(j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : obj->name());
    } else {
        // Prefabs that list each other many times multiply: refuse before memory runs out.
        if (++*ctx.objectCount > kMaxObjectsPerLoad) {
            ctx.fail(path, "more than " + std::to_string(kMaxObjectsPerLoad) + " objects in one load (prefabs that multiply?)",
                     LoadMode::Strict);
            return nullptr;
        }
        obj = m_runtime.createObject(name, parent);
        ctx.created.emplace_back(obj);
    }

    auto readVec = [&](const char* key, Vec3& out, float defaultZ) -> bool {
        if (!j.contains(key)) return false;
        const auto& v = j[key];
        if (!v.is_array() || v.size() < 2 || v.size() > 3 || !v[0].is_number() || !v[1].is_number() ||
            (v.size() == 3 && !v[2].is_number())) {
            ctx.fail(path, std::string("\"") + key + "\" must be [x, y] or [x, y, z]", m_mode);
            return false;
        }
        out = {v[0].get<float>(), v[1].get<float>(), v.size() == 3 ? v[2].get<float>() : defaultZ};
        return true;
    };
    Vec3 v;
    if (readVec("position", v, 0)) obj->setLocalPosition(v);
    if (readVec("scale", v, 1)) obj->setLocalScale(v);
    if (j.contains("rotation")) {
        if (!j["rotation"].is_number())
            ctx.fail(path, "\"rotation\" must be a number of degrees", m_mode);
        else
            obj->setLocalRotation(j["rotation"].get<float>());
    }
    if (j.contains("layer")) {
        const auto& l = j["layer"];
        int index = l.is_string() ? m_runtime.project().layerIndex(l.get<std::string>())
                                  : (l.is_number_integer() ? l.get<int>() : -1);
        if (index < 0 || index >= 32)
            ctx.fail(path, "unknown layer " + jsonExcerpt(l), m_mode);
        else
            obj->setLayer(index);
    }
    if (j.contains("persistent")) {
        if (!j["persistent"].is_boolean())
            ctx.fail(path, "\"persistent\" must be true or false", m_mode);
        else
            obj->setPersistent(j["persistent"].get<bool>());
    }
    // A bad component list (lenient loading) still leaves the children and the active flag.
    if (j.contains("components")) applyComponents(j["components"], *obj, ctx, path);
    if (j.contains("children")) {
        if (!j["children"].is_array())
            ctx.fail(path, "\"children\" must be a list", m_mode);
        else
            for (auto& c : j["children"]) buildObject(c, obj, ctx, path, prefabDepth);
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean())
            ctx.fail(path, "\"active\" must be true or false", m_mode);
        else
            obj->setActive(j["active"].get<bool>());
    }
    return obj;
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
            ctx.fail(path, "unknown component type '" + type + "'", m_mode);
            continue;
        }
        auto component = ct->create();
        component->setTypeName(type);
        std::string where = path + "#" + type;
        bool enabled = true;
        for (auto& [key, value] : cj.items()) {
            if (key == "type") continue;
            if (key == "enabled") {
                if (!value.is_boolean())
                    ctx.fail(where, "\"enabled\" must be true or false", m_mode);
                else
                    enabled = value.get<bool>();
                continue;
            }
            const FieldDesc* f = ct->field(key);
            if (!f) {
                ctx.fail(where, "unknown field '" + key + "'", m_mode);
                continue;
            }
            size_t before = ctx.deferred.size();
            std::string e = f->apply(*component, value, resolver);
            for (size_t i = before; i < ctx.deferred.size(); ++i) ctx.deferredWhere.push_back(where + "." + key);
            if (!e.empty()) ctx.fail(where + "." + key, e, m_mode);
        }
        Component* c = obj.attach(std::move(component));
        if (!enabled) c->setEnabled(false);
    }
    return true;
}

void installSceneBuilder(Runtime& runtime, LoadMode mode) {
    runtime.setSceneBuilder([mode](Runtime& rt, const std::filesystem::path& file) {
        SceneLoader loader(rt, ComponentRegistry::global(), mode);
        return loader.loadSceneFile(file).ok;
    });
}

}  // namespace engine
