// Scene, prefab, project and settings files made to hurt: nesting without end, prefabs that
// multiply, and paths that are not regular files. Each is refused with one error line.

#include <chrono>
#include <fstream>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/content/component_registry.h"
#include "engine/content/scene_loader.h"
#include "engine/core/file_io.h"
#include "engine/core/input_events.h"
#include "engine/core/json_io.h"
#include "engine/core/preferences.h"
#include "engine/core/project_settings.h"
#include "engine/core/runtime.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_runtime.h"

using namespace engine;
using testing_support::TempDir;
using testing_support::TestRuntime;

namespace {

// An asset folder whose scene, prefab and project each carry `extra` under a key no reader
// uses, so the nesting is all that differs between the cases.
struct Assets {
    TempDir dir;
    explicit Assets(const std::string& extra, const std::string& projectExtra) {
        std::filesystem::create_directories(dir.path() / "resources" / "P");
        std::filesystem::create_directories(dir.path() / "scenes");
        std::ofstream(dir.path() / "project.json") << R"({"scenes": ["scenes/a.json"], "x": )" << projectExtra << "}";
        std::ofstream(dir.path() / "scenes/a.json") << R"({"objects": [{"name": "A"}], "x": )" << extra << "}";
        std::ofstream(dir.path() / "resources/P/Box.json") << R"({"object": {"name": "Box"}, "x": )" << extra << "}";
    }
};

TEST(HostileFiles, NestingPastTheLimitIsRefusedInEveryKindOfFileAndJustBelowItLoads) {
    // The outer object is one level: the extra value takes the rest.
    for (int depth : {kMaxJsonDepth - 1, kMaxJsonDepth, 100000}) {
        SCOPED_TRACE(depth);
        const bool ok = depth < kMaxJsonDepth;
        const std::string nested = testing_support::nestedArrays(depth);
        Assets assets(nested, nested);
        LogCapture logs;
        auto project = ProjectSettings::load(assets.dir.path() / "project.json");
        EXPECT_EQ(project.ok(), ok) << (project ? "" : project.error());
        if (!ok && !project) {
            EXPECT_NE(project.error().find("nested deeper than 256 levels"), std::string::npos) << project.error();
        }

        TestRuntime rt(assets.dir.path());
        SceneLoader loader(*rt, rt.registry);
        auto scene = loader.loadSceneFile(assets.dir.path() / "scenes/a.json");
        EXPECT_EQ(scene.ok, ok);
        auto prefab = loader.instantiatePrefab("P/Box");
        EXPECT_EQ(prefab.ok, ok);
        if (!ok) {
            ASSERT_EQ(scene.errors.size(), 1u);
            EXPECT_NE(scene.errors[0].find("a.json: bad JSON: nested deeper than 256 levels"), std::string::npos);
            ASSERT_EQ(prefab.errors.size(), 1u);
            EXPECT_NE(prefab.errors[0].find("prefab 'P/Box': bad JSON: nested deeper"), std::string::npos);
        }

        auto prefsFile = assets.dir.path() / "prefs.json";
        std::ofstream(prefsFile) << R"({"volume": 0.5, "x": )" << nested << "}";
        {
            Preferences prefs(prefsFile);
            EXPECT_FLOAT_EQ(prefs.getFloat("volume", -1), ok ? 0.5f : -1.0f);
            EXPECT_EQ(std::filesystem::exists(assets.dir.path() / "prefs.json.damaged"), !ok);
            prefs.setInt("n", 1);
        }
        // Kept as it was, also the deep key the store does not read.
        if (ok) {
            auto written = parseJson(*readFile(prefsFile), "");
            ASSERT_TRUE(written) << written.error();
            EXPECT_EQ((*written)["x"], nlohmann::json::parse(nested));
            EXPECT_EQ((*written)["n"], 1);
        }
    }
}

// Eight small prefabs that each list ten of the next would make 11 million objects.
TEST(HostileFiles, PrefabsThatMultiplyStopAtTheObjectBudgetAndLeaveNothingBehind) {
    TempDir assets;
    std::filesystem::create_directories(assets.path() / "resources");
    std::ofstream(assets.path() / "project.json") << R"({"scenes": []})";
    for (int i = 0; i < 8; ++i) {
        std::string name = "P";
        name += std::to_string(i);
        std::ofstream f(assets.path() / "resources" / (name + ".json"));
        f << R"({"object": {"name": "N", "children": [)";
        for (int c = 0; i < 7 && c < 10; ++c) f << (c ? "," : "") << R"({"prefab": "P)" << i + 1 << R"("})";
        f << "]}}";
    }
    TestRuntime rt(assets.path());
    const size_t rootsBefore = rt->roots().size();
    SceneLoader loader(*rt, rt.registry, LoadMode::Lenient);  // strict or not
    auto r = loader.instantiatePrefab("P0");
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("more than 200000 objects in one load"), std::string::npos) << r.errors[0];
    EXPECT_TRUE(r.roots.empty());
    rt.frames(1);
    EXPECT_EQ(rt->roots().size(), rootsBefore);
    // Five levels (11,111 objects) are well within it.
    auto small = loader.instantiatePrefab("P3");
    EXPECT_TRUE(small.ok);
}

TEST(HostileFiles, InputsThatAreNotRegularFilesAreRefusedWithoutBlocking) {
    TempDir dir;
    for (const auto& special : testing_support::specialFiles()) {
        SCOPED_TRACE(special.kind);
        const std::string said = std::string("is ") + special.said + ", not a regular file";
        auto path = dir.path() / special.kind;
        special.make(path);
        LogCapture logs;

        TestRuntime rt;
        SceneLoader loader(*rt, rt.registry);
        auto scene = loader.loadSceneFile(path);
        ASSERT_EQ(scene.errors.size(), 1u);
        EXPECT_EQ(scene.errors[0], path.string() + ": " + said);

        auto script = InputScript::load(path);
        ASSERT_FALSE(script);
        EXPECT_EQ(script.error(), path.string() + ": " + said);

        auto project = ProjectSettings::load(path);
        ASSERT_FALSE(project);
        EXPECT_EQ(project.error(), path.string() + ": " + said);

        // Settings: logged, left where they are, and never written over.
        auto kind = std::filesystem::symlink_status(path).type();
        {
            Preferences prefs(path);
            EXPECT_TRUE(logs.contains(LogLevel::Error, said));
            prefs.setInt("a", 1);
            EXPECT_FALSE(prefs.flush());
        }
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), kind);
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".damaged"));
    }
}

// Paths an asset file names that lead out of the assets (by "..", from the root, or through a
// link) are refused with one line each, and the file they point at is never opened: not by the
// read-ahead of the project's scenes either.
TEST(HostileFiles, PathsLeadingOutOfTheAssetsAreRefusedAndNothingThereIsOpened) {
    TempDir outer;
    const std::filesystem::path assets = outer.path() / "assets", secret = outer.path() / "secret.json";
    std::filesystem::create_directories(assets / "resources");
    std::filesystem::create_directories(assets / "scenes");
    std::ofstream(secret) << R"({"objects": [], "object": {"name": "Secret"}})";
    std::filesystem::create_symlink(secret, assets / "scenes/linked.json");
    std::filesystem::create_symlink(secret, assets / "resources/Linked.json");
    std::ofstream(assets / "project.json")
        << R"({"scenes": ["scenes/a.json", "../secret.json", ")" << secret.string() << R"(", "scenes/linked.json"]})";
    std::ofstream(assets / "scenes/a.json") << R"({"objects": [{"name": "A"}]})";

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, secret.c_str(), IN_OPEN), 0);
    {
        TestRuntime rt(assets);
        for (int scene = 1; scene <= 3; ++scene) {
            SCOPED_TRACE(scene);
            rt.logs.clear();
            EXPECT_FALSE(rt->loadSceneNow(scene));
            EXPECT_EQ(rt.logs.count("is refused: "), 1u);
        }
        EXPECT_TRUE(rt->loadSceneNow(0)) << "the scene inside loads";
        rt.frames(1);  // the read-ahead starts
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SceneLoader loader(*rt, rt.registry);
        for (const std::string& prefab : {std::string("../../secret"), secret.string(), std::string("Linked")}) {
            SCOPED_TRACE(prefab);
            LoadResult direct = loader.instantiatePrefab(prefab);
            ASSERT_EQ(direct.errors.size(), 1u);
            EXPECT_NE(direct.errors[0].find("prefab refused: \"" + prefab), std::string::npos) << direct.errors[0];
            nlohmann::json scene = {{"objects", {{{"name", "Holder"}, {"prefab", prefab}}}}};
            LoadResult named = loader.loadSceneJson(scene, "holder.json");
            ASSERT_EQ(named.errors.size(), 1u);
            EXPECT_NE(named.errors[0].find("prefab refused: \"" + prefab), std::string::npos) << named.errors[0];
        }
    }  // the read-ahead threads are joined here
    inotify_event events[16];
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "a file outside the assets was opened";
    ::close(watch);
}

}  // namespace
