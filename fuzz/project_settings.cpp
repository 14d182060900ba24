// libFuzzer target: assets/project.json, as the runtime and the physics read it. A file is
// refused with an error that names it, or gives 1 to 32 layers whose names look up to
// their own index, a physics setup with finite gravity, and a runtime that can step a frame
// of physics with it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/project_settings.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::check;
    fuzz::quietLog();
    static const std::filesystem::path root = [] {
        std::filesystem::path p = fuzz::scratchDir() / "project";
        std::filesystem::create_directories(p);
        return p;
    }();
    const std::filesystem::path file = root / "project.json";
    fuzz::writeFile(file, fuzz::text(data, size));

    auto project = engine::ProjectSettings::load(file);
    if (!project) {
        check(project.error().rfind(file.string() + ": ", 0) == 0, "a refused project names its file", project.error());
        return 0;
    }
    check(!project->layers.empty() && project->layers.size() <= 32, "1 to 32 layers");
    for (size_t i = 0; i < project->layers.size(); ++i) {
        int at = project->layerIndex(project->layers[i]);
        check(at >= 0 && static_cast<size_t>(at) <= i && project->layers[static_cast<size_t>(at)] == project->layers[i],
              "a layer's name finds its first index");
    }
    engine::PhysicsWorldDef def = engine::PhysicsWorldDef::fromProject(*project);
    check(std::isfinite(def.gravity.x) && std::isfinite(def.gravity.y), "gravity is finite", project->layers[0]);
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            check(((def.collisionMatrix[a] >> b) & 1u) == ((def.collisionMatrix[b] >> a) & 1u),
                  "the collision matrix is symmetric");

    // The runtime reads the same file itself; its physics then steps a falling body.
    engine::RuntimeDef rd;
    rd.assetRoot = root;
    engine::Runtime runtime(rd);
    check(runtime.project().layers == project->layers, "the runtime sees the same layers");
    auto& world = runtime.systemOrAdd<engine::PhysicsWorld>();
    (void)world;
    runtime.run(2);
    return 0;
}
