/*
 * Builds and steps the headless runtime that tests run on, along with its temporary data
 * directory. The constructor registers the component types and fills in the definition before
 * creating the runtime, then installs the scene builder, if wanted, and the game systems.
 */
#include "tests/support/test_runtime.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "game/game_components.h"

using namespace game;

namespace testing_support {

TempDir::TempDir() {
    // mkdtemp replaces the six X's in place, so the string must be writable and holds the real
    // path afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "seedling-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure instead of throwing, which would end the
    // program from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path testDataDir() { return SEEDLING_TEST_DATA; }
std::filesystem::path realAssetRoot() { return SEEDLING_ASSET_DIR; }

TestRuntime::TestRuntime(std::filesystem::path assetRoot, bool installBuilder)
    : ownedRegistry(std::make_unique<engine::ComponentRegistry>()), registry(*ownedRegistry) {
    engine::log::setEchoLevel(engine::LogLevel::Warning);
    game::registerAllComponents(registry);
    engine::RuntimeDef def;
    def.dataDirectory = dataDir.path();
    def.assetRoot = std::move(assetRoot);
    runtime = std::make_unique<engine::Runtime>(def);
    if (installBuilder) engine::installSceneBuilder(*runtime, registry);
    game::installGameSystems(*runtime);
}

TestRuntime::~TestRuntime() { runtime.reset(); }

void TestRuntime::seconds(float s) {
    // The small subtraction absorbs float error: a quotient of 30.000002 gives 30 frames, not 31.
    int n = static_cast<int>(std::ceil(s / (1.0f / 60.0f) - 1e-4f));
    frames(n);
}

engine::Status TestRuntime::replayFromNow(const std::string& script) {
    auto parsed = engine::InputScript::parse(script);
    if (!parsed) return parsed.failure();
    engine::InputScript shifted;
    const uint64_t now = runtime->clock().frameCount();
    // Script frames are relative: at frame count 120, an event on frame 5 is moved to 125.
    for (const auto& [frame, event] : parsed->events()) shifted.add(now + frame, event);
    runtime->input().setScript(std::move(shifted));
    return {};
}

}  // namespace testing_support
