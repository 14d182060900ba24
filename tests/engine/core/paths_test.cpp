// Where data and resources are looked for.

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/data_dir.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

using namespace engine;

namespace {

// Gives one environment variable a value, or removes it when value is null, for as long as the
// guard lives. The destructor restores the earlier state, and a variable that was not set before
// is unset again rather than left empty.
struct EnvGuard {
    std::string name;
    std::optional<std::string> old;
    EnvGuard(std::string n, const char* value) : name(std::move(n)) {
        // The old value is copied into a string before the change, because a later setenv may
        // invalidate the pointer that getenv returned.
        if (const char* v = std::getenv(name.c_str())) old = v;
        if (value) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }
    ~EnvGuard() {
        if (old) ::setenv(name.c_str(), old->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};

TEST(DataDirectory, CommandLineBeatsEnvironmentWhichBeatsXdgWhichBeatsHome) {
    // HOME stays fixed for the whole test, while the guards in each block below undo their changes
    // at its closing brace, so no case sees the variables of the one before.
    EnvGuard home("HOME", "/home/p");
    {
        EnvGuard a("SEEDLING_DATA_DIR", nullptr), b("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(resolveDataDirectory(), "/home/p/.local/share/seedling");
    }
    {
        EnvGuard a("SEEDLING_DATA_DIR", nullptr), b("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(resolveDataDirectory(), "/xdg/seedling");
    }
    {
        // A relative XDG_DATA_HOME is invalid; saves must not follow the working directory.
        EnvGuard a("SEEDLING_DATA_DIR", nullptr), b("XDG_DATA_HOME", "xdg");
        EXPECT_EQ(resolveDataDirectory(), "/home/p/.local/share/seedling");
    }
    {
        EnvGuard a("SEEDLING_DATA_DIR", "/env"), b("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(resolveDataDirectory(), "/env");
        // Both variables are still set here, so only the argument can explain this answer.
        EXPECT_EQ(resolveDataDirectory("/cli"), "/cli");
    }
}

TEST(Resources, FindsTextByPathWithOrWithoutExtensionAndStaysInsideTheFolder) {
    testing_support::TempDir root;
    std::filesystem::create_directories(root.path() / "resources/UI");
    std::ofstream(root.path() / "resources/translation.csv") << "en,zh\n";
    // The target really exists, so a failed load of it below comes from the folder's boundary and
    // not from a missing file.
    std::ofstream(root.path() / "secret.txt") << "no";
    Resources res(root.path());
    EXPECT_EQ(res.loadText("translation"), "en,zh\n");
    EXPECT_EQ(res.loadText("translation.csv"), "en,zh\n");
    // A link inside the folder that leads out of it is refused like "..".
    std::filesystem::create_symlink(root.path() / "secret.txt", root.path() / "resources/UI/out.txt");
    // The names without an extension matter too: "../secret" and "UI/out" reach a real file only
    // once .txt is added, so the boundary must hold for the completed name and not just for the
    // one passed in.
    for (const char* bad : {"missing", "../secret", "UI/../../secret.txt", "/etc/passwd", "", "UI/out", "UI/out.txt"})
        EXPECT_FALSE(res.loadText(bad)) << bad;
}

TEST(PathInside, KeepsAPathFromAnAssetFileInsideItsFolder) {
    testing_support::TempDir root;
    std::filesystem::create_directories(root.path() / "assets/scenes");
    std::filesystem::create_symlink("/etc", root.path() / "assets/scenes/etc");
    // This link also ends inside the assets, so going through it is allowed. What counts is where
    // a path leads, not whether it crosses a link.
    std::filesystem::create_symlink(root.path() / "assets/scenes", root.path() / "assets/alias");
    struct Case {
        const char* path;
        bool inside;
    };
    // Being inside does not require existing: scenes/missing/deeper.json has neither folder nor
    // file and is accepted. A ".." is judged by where it ends, so scenes/../../x goes down one
    // level, up two, and lands beside assets.
    const Case cases[] = {
        {"scenes/game.json", true},
        {"scenes/missing/deeper.json", true},
        {"alias/game.json", true},
        {"../../etc/shadow", false},
        {"scenes/../../x", false},
        {"/etc/shadow", false},
        {"", false},
        {"scenes/etc/shadow", false},
    };
    for (const Case& c : cases) {
        Result<std::filesystem::path> inside = pathInside(root.path() / "assets", c.path);
        EXPECT_EQ(inside.ok(), c.inside) << c.path << ": " << (inside ? "" : inside.error());
        if (!c.inside && !inside) {
            EXPECT_NE(inside.error().find(c.path), std::string::npos) << inside.error();
        }
    }
}

// A scene path of project.json that leads out of the assets is refused with one line and
// nothing is opened.
TEST(PathInside, ASceneOutsideTheAssetsIsRefused) {
    testing_support::TempDir root;
    std::ofstream(root.path() / "project.json") << R"({"layers": ["Default"], "scenes": ["../../etc/shadow"]})";
    LogCapture logs;
    RuntimeDef def;
    def.assetRoot = root.path();
    Runtime rt(def);
    bool opened = false;
    // The assignment also returns true, so the builder would report success if it ran. A false
    // from loadSceneNow therefore comes from the refusal itself.
    rt.setSceneBuilder([&](Runtime&, const std::filesystem::path&) { return opened = true; });
    EXPECT_FALSE(rt.loadSceneNow(0));
    EXPECT_FALSE(opened);
    EXPECT_EQ(logs.count("scene 0 is refused: \"../../etc/shadow\" leads out of"), 1u);
}

}  // namespace
