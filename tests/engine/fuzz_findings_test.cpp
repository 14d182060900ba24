// What the fuzz targets (fuzz/) found, kept as regular cases: each file under
// tests/data/fuzz_findings/READER once broke a promise of that reader, and the test holds the
// reader to it. A new finding is a new file in the reader's folder.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/file_io.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/physics/physics_world.h"
#include "tests/support/test_runtime.h"

using namespace engine;

namespace {

std::vector<std::filesystem::path> findings(const char* reader) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(testing_support::testDataDir() / "fuzz_findings" / reader))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(FuzzFindings, AReplayThatParsesSerialisesToExactlyTheSameEvents) {
    auto files = findings("replay");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string error;
        auto script = InputScript::load(file, &error);
        ASSERT_TRUE(script) << error;
        const std::string text = script->serialize();
        auto again = InputScript::parse(text, &error);
        ASSERT_TRUE(again) << error << "\n" << text;
        ASSERT_EQ(again->events().size(), script->events().size()) << text;
        for (size_t i = 0; i < script->events().size(); ++i) {
            const auto& [frame, e] = script->events()[i];
            const auto& [frame2, e2] = again->events()[i];
            EXPECT_EQ(frame2, frame);
            EXPECT_EQ(e2.type, e.type);
            EXPECT_EQ(e2.key, e.key);
            EXPECT_EQ(e2.pointer.x, e.pointer.x) << text;
            EXPECT_EQ(e2.pointer.y, e.pointer.y) << text;
            EXPECT_EQ(e2.axis, e.axis);
            EXPECT_EQ(e2.value, e.value) << text;
        }
        EXPECT_EQ(again->serialize(), text);
    }
}

TEST(FuzzFindings, AProjectGivesFiniteGravityOrKeepsTheDefaultWithAWarning) {
    auto files = findings("project_settings");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string error;
        auto project = ProjectSettings::load(file, &error);
        ASSERT_TRUE(project) << error;
        LogCapture logs;
        PhysicsWorldDef def = PhysicsWorldDef::fromProject(*project);
        EXPECT_TRUE(std::isfinite(def.gravity.x) && std::isfinite(def.gravity.y));
        if (def.gravity.x == PhysicsWorldDef{}.gravity.x && def.gravity.y == PhysicsWorldDef{}.gravity.y) {
            EXPECT_TRUE(logs.contains(LogLevel::Warning, "gravity must be [x, y]"));
        }
    }
}
