// The program stopped by SIGTERM or SIGHUP (a logout, a service manager, a closed terminal)
// quits as the game does: the quit save is on disk and the run exits 0. The program itself, in
// the game scene with more frames than it will get to: headless, and in a window on a virtual
// display (Xvfb; that mode is skipped where it is not installed).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/save/save_integrity.h"
#include "tests/support/kill_child.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace fs = std::filesystem;

namespace {

// A virtual X display for the run in a window, gone with this object.
class VirtualDisplay {
public:
    VirtualDisplay() {
        if (!fs::exists("/usr/bin/Xvfb")) return;
        const int number = 700 + static_cast<int>(::getpid() % 200);
        m_name = ":" + std::to_string(number);
        m_pid = testing_support::spawnProgram(
            {"/usr/bin/Xvfb", m_name, "-screen", "0", "1334x750x24", "-nolisten", "tcp"}, {});
        const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        for (int i = 0; i < 250 && m_pid > 0 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::exists(socket)) m_name.clear();
    }
    ~VirtualDisplay() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    const std::string& name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

}  // namespace

TEST(StopSignal, SigtermAndSighupEndARunWithTheQuitSaveHeadlessAndInAWindow) {
    const fs::path program = fs::path(SEEDLING_BINARY_DIR) / "seedling";
    if (!fs::exists(program)) GTEST_SKIP() << "seedling is not built at " << program;
    VirtualDisplay display;
    for (bool window : {false, true}) {
        if (window && display.name().empty()) {
            std::printf("the run in a window is skipped: no Xvfb\n");
            continue;
        }
        for (int signal : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(window ? "window, " : "headless, ") + strsignal(signal));
            testing_support::TempDir dir;
            std::vector<std::string> args = {program.string(), "--scene",          "1", "--frames", "100000000",
                                             "--data-dir",     dir.path().string()};
            if (!window) args.push_back("--headless");
            // Under LeakSanitizer a windowed run's exit meets what D-Bus keeps: not the game's.
            const std::string leaks = "LSAN_OPTIONS=suppressions=" +
                                      (testing_support::testDataDir() / "sanitizers/window_leaks.supp").string();
            const pid_t pid = testing_support::spawnProgram(
                args, "/dev/null",
                window ? std::vector<std::string>{"DISPLAY=" + display.name(), "SDL_VIDEODRIVER=x11", leaks}
                       : std::vector<std::string>{});
            ASSERT_GT(pid, 0);
            // The game has started once it holds the directory and its settings are in.
            for (int i = 0; i < 500 && !fs::exists(dir.path() / "prefs.json"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ASSERT_FALSE(fs::exists(dir.path() / "gamesave.save")) << "nothing saved before the quit";
            ASSERT_EQ(::kill(pid, signal), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of quitting";
            EXPECT_EQ(WEXITSTATUS(status), 0);
            StoredSave saved = readStoredSave(dir.path());
            EXPECT_TRUE(saved.game) << "the quit save: " << saved.summary;
            EXPECT_TRUE(saved.damaged.empty()) << saved.summary;
            if (window) {
                std::ifstream prefs(dir.path() / "prefs.json");
                const std::string text(std::istreambuf_iterator<char>(prefs), {});
                EXPECT_NE(text.find("\"windowWidth\""), std::string::npos) << "it ran in a window: " << text;
            }
        }
    }
}
