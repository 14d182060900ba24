// Replay files that are not recordings: the run stops before its first frame with one error
// line that names the line at fault.

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/app/launcher.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace {

// Each case writes its text to a file, runs the whole game on it as a replay, then checks the exit
// code, the captured log and the absence of a screenshot.
TEST(BadReplay, EachFaultIsOneErrorLineNamingItsLineAndNothingRuns) {
    struct Case {
        std::string text, error;
    };
    // The literal is split after \x7f because the E of ELF would otherwise be read as another hex
    // digit. The explicit length keeps the zero bytes, at the first of which a plain C string
    // would end.
    const std::string binary(
        "2 down Right\n\x7f"
        "ELF\x02\x01\x01\x00\x00\x00\n",
        22);
    const Case cases[] = {
        {"0 down Right\n5 down Jumpy\n", "line 2: unknown key 'Jumpy'"},
        {"-3 down Right\n", "line 1: bad frame number '-3'"},
        {"# header\n\n99999999999999999999999 down Space\n", "line 3: bad frame number '99999999999999999999999'"},
        {"18446744073709551615 down Space\n", "line 1: frame number 18446744073709551615 is too large"},
        {"1000000000 down Space\n", "line 1: frame number 1000000000 is too large (at most 5184000)"},
        {binary, "line 2: binary data"},
        {"4 axis Horizontal 1e30\n", "line 1: axis value 1e30 is outside -1..1"},
        {"4 axis Sideways 1\n", "line 1: unknown axis 'Sideways'"},
        {"4 press 1e9 3\n", "line 1: expected x and y"},
        {"4 jump\n", "line 1: unknown event 'jump'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        testing_support::TempDir dir;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the run reads it.
        std::ofstream(dir.path() / "bad.txt", std::ios::binary) << c.text;
        game::LaunchOptions o;
        o.headless = true;
        o.frames = 5;
        o.scene = 2;
        o.dataDir = dir.path().string();
        o.replayFile = (dir.path() / "bad.txt").string();
        o.screenshotFile = (dir.path() / "shot.png").string();
        engine::LogCapture logs;
        EXPECT_NE(game::runSeedling(o), 0);
        EXPECT_EQ(logs.count(c.error), 1u);
        size_t errors = 0;
        // Counting by level also catches a second error with different wording.
        for (auto& line : logs.lines())
            if (line.level == engine::LogLevel::Error) ++errors;
        EXPECT_EQ(errors, 1u);
        EXPECT_FALSE(std::filesystem::exists(o.screenshotFile)) << "no frame was run";
    }
}

}  // namespace
