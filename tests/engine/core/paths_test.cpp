// Where data and resources are looked for.

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/data_dir.h"
#include "engine/core/resources.h"
#include "tests/support/test_runtime.h"

using namespace engine;

namespace {

// Puts one environment variable into a known state for a scope and puts the former state back at
// its end; a null value means the variable is unset.
struct EnvGuard {
    std::string name;
    std::optional<std::string> old;
    EnvGuard(std::string n, const char* value) : name(std::move(n)) {
        // The old value is copied into a string first, as the pointer from getenv may not outlive
        // the setenv or unsetenv below.
        if (const char* v = std::getenv(name.c_str())) old = v;
        if (value) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }
    ~EnvGuard() {
        if (old) ::setenv(name.c_str(), old->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};

// The HOME guard spans the whole test, while each inner block restores its two variables before
// the next block sets them.
TEST(DataDirectory, CommandLineBeatsEnvironmentWhichBeatsXdgWhichBeatsHome) {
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
        EXPECT_EQ(resolveDataDirectory("/cli"), "/cli");
    }
}

TEST(Resources, FindsTextByPathWithOrWithoutExtensionAndStaysInsideTheFolder) {
    testing_support::TempDir root;
    std::filesystem::create_directories(root.path() / "resources/UI");
    std::ofstream(root.path() / "resources/translation.csv") << "en,zh\n";
    // The file lies beside resources/, and UI exists, so the paths with ".." below lead to a real
    // file: they must fail because they leave the folder, not because nothing is there.
    std::ofstream(root.path() / "secret.txt") << "no";
    Resources res(root.path());
    EXPECT_EQ(res.loadText("translation"), "en,zh\n");
    EXPECT_EQ(res.loadText("translation.csv"), "en,zh\n");
    for (const char* bad : {"missing", "../secret", "UI/../../secret.txt", "/etc/passwd", ""})
        EXPECT_FALSE(res.loadText(bad)) << bad;
}

}  // namespace
