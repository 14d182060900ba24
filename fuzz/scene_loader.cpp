// libFuzzer target: scene and prefab files loaded into a runtime with every component type of
// the game, strictly and leniently. The input is written as a scene file and as a prefab; it
// may name a small fixed set of prefabs (one that multiplies, one that holds itself, a broken
// one, one with references inside).
//
// What a load promises: each error line names a file of the asset folder; a strict load that
// fails builds nothing and leaves no object behind after the frame; strict and lenient agree
// on whether there was any error, and when there was none they build the same objects; what
// loads (leniently too) steps frames and goes away whole when destroyed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "fuzz/fuzz_support.h"
#include "game/game_components.h"

using namespace game;

namespace {

namespace fs = std::filesystem;

// Ten instances of `prefab` as the children of one object.
std::string tenOf(const std::string& name, const std::string& prefab) {
    std::string children;
    for (int i = 0; i < 10; ++i) children += std::string(i ? ", " : "") + "{ \"prefab\": \"" + prefab + "\" }";
    return "{ \"object\": { \"name\": \"" + name + "\", \"children\": [" + children + "] } }";
}

struct Assets {
    fs::path root;
    fs::path scene;
    engine::ComponentRegistry registry;

    Assets() {
        root = fuzz::scratchDir() / "assets";
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "resources" / "Fuzz");
        fs::copy_file(fs::path(SEEDLING_ASSET_DIR) / "project.json", root / "project.json");
        scene = root / "scenes" / "input.json";
        const fs::path p = root / "resources" / "Fuzz";
        fuzz::writeFile(p / "Leaf.json",
                        R"({ "object": { "name": "Leaf", "layer": "Ground", "components": [
                             { "type": "SpriteRenderer", "shape": "ellipse", "size": [0.5, 0.5] },
                             { "type": "CircleCollider", "radius": 0.25 } ] } })");
        fuzz::writeFile(p / "Ten.json", tenOf("Ten", "Fuzz/Leaf"));
        fuzz::writeFile(p / "Hundred.json", tenOf("Hundred", "Fuzz/Ten"));
        fuzz::writeFile(p / "Thousand.json", tenOf("Thousand", "Fuzz/Hundred"));
        fuzz::writeFile(p / "Self.json",
                        R"({ "object": { "name": "Self", "children": [ { "prefab": "Fuzz/Self" } ] } })");
        fuzz::writeFile(p / "Broken.json", R"({ "object": { "name": "Broken", )");
        fuzz::writeFile(p / "Refs.json", R"({ "object": { "name": "Refs", "children": [
            { "name": "Seed", "components": [ { "type": "RigidBody" }, { "type": "BoxCollider" } ] },
            { "name": "Cam", "components": [ { "type": "Camera" }, { "type": "VirtualCamera", "follow": "@Refs/Seed" } ] },
            { "name": "Text", "components": [ { "type": "Label", "text": "hi" } ] } ] } })");
        game::registerAllComponents(registry);
    }
};

Assets& assets() {
    static Assets a;
    return a;
}

size_t countObjects(const engine::SceneObject& o) {
    size_t n = 1;
    for (const auto& c : o.children()) n += countObjects(*c);
    return n;
}

size_t liveObjects(engine::Runtime& rt) {
    size_t n = 0;
    for (const auto& r : rt.roots()) n += countObjects(*r);
    return n;
}

struct Outcome {
    bool ok = false;
    size_t objects = 0;
};

// One load in a fresh runtime, with every promise checked.
template <class Load>
Outcome loadOnce(engine::LoadMode mode, Load&& load) {
    using fuzz::check;
    Assets& a = assets();
    engine::RuntimeDef def;
    def.assetRoot = a.root;
    engine::Runtime rt(def);
    check(rt.roots().empty(), "a fresh runtime holds no objects");
    engine::SceneLoader loader(rt, a.registry, mode);
    engine::LoadResult r = load(loader);

    for (const std::string& e : r.errors)
        check(e.rfind(a.root.string(), 0) == 0, "an error names a file of the asset folder", e);
    Outcome out;
    out.ok = r.ok;
    if (!r.ok) {
        check(!r.errors.empty(), "a failed load says why");
        if (mode == engine::LoadMode::Strict) {
            check(r.roots.empty(), "a failed strict load returns no roots");
            rt.step();
            check(rt.roots().empty(), "a failed strict load leaves no object behind", r.errors.front());
            return out;
        }
    } else {
        check(r.errors.empty(), "a load without errors reports none", r.errors.empty() ? "" : r.errors.front());
    }
    for (const auto* root : r.roots) out.objects += countObjects(*root);
    check(out.objects <= liveObjects(rt), "what the load returns is in the runtime");
    rt.run(3);
    // Everything goes with its roots, persistent or not.
    std::vector<engine::SceneObject*> roots;
    for (const auto& o : rt.roots()) roots.push_back(o.get());
    for (auto* o : roots) rt.destroy(o);
    rt.step();
    check(rt.roots().empty(), "destroyed objects are gone after the frame");
    return out;
}

template <class Load>
void bothModes(Load&& load) {
    Outcome strict = loadOnce(engine::LoadMode::Strict, load);
    Outcome lenient = loadOnce(engine::LoadMode::Lenient, load);
    fuzz::check(strict.ok == lenient.ok, "strict and lenient agree on whether the file has an error");
    if (strict.ok) fuzz::check(strict.objects == lenient.objects, "a clean file builds the same in both modes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    Assets& a = assets();
    fuzz::writeFile(a.scene, fuzz::text(data, size));
    fuzz::writeFile(a.root / "resources" / "Fuzz" / "Input.json", fuzz::text(data, size));
    bothModes([&](engine::SceneLoader& l) { return l.loadSceneFile(a.scene); });
    bothModes([&](engine::SceneLoader& l) { return l.instantiatePrefab("Fuzz/Input"); });
    return 0;
}
