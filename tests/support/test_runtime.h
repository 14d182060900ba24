#pragma once
// A headless runtime for tests: fresh temporary data directory, the real asset folder (or
// another one), a log capture, and its own component registry with every type registered,
// which the scene builder loads with. A test adds its own test types to `registry`; they
// go away with the fixture and never leak into another test.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/result.h"
#include "engine/core/runtime.h"

namespace engine {
class ComponentRegistry;  // engine/content/component_registry.h
}

namespace testing_support {

// A directory under the system temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::filesystem::path testDataDir();
std::filesystem::path realAssetRoot();

struct TestRuntime {
    explicit TestRuntime(std::filesystem::path assetRoot = realAssetRoot(), bool installBuilder = true);
    ~TestRuntime();
    engine::Runtime& operator*() { return *runtime; }
    engine::Runtime* operator->() { return runtime.get(); }
    // Steps `frames` frames.
    void frames(int n) { runtime->run(static_cast<uint64_t>(n)); }
    // Plays recorded input (the --replay form) from the next frame on, its frames counted from
    // now; fails with the parse error ("line N: ...").
    engine::Status replayFromNow(const std::string& script);
    // Steps frames until `seconds` of game time (at the current scale) have passed.
    void seconds(float s);

    TempDir dataDir;
    engine::LogCapture logs;
    // Declared before the runtime: it outlives it. A test that adds its own types includes
    // engine/content/component_registry.h.
    std::unique_ptr<engine::ComponentRegistry> ownedRegistry;
    engine::ComponentRegistry& registry;
    std::unique_ptr<engine::Runtime> runtime;
};

}  // namespace testing_support
