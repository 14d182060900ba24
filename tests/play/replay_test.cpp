// Input recorded by one run and replayed by another, through the program's own options.

#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/file_io.h"
#include "engine/core/input_events.h"
#include "game/app/launcher.h"
#include "tests/support/test_runtime.h"

using namespace game;

namespace {

TEST(Replay, ARunRecordsExactlyTheInputItReplayed) {
    testing_support::TempDir dir;
    const auto script = dir.path() / "walk.txt";
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before the run opens it.
    std::ofstream(script) << "# walk right, jump, stop\n2 down Right\n20 down Space\n22 up Space\n50 up Right\n";
    game::LaunchOptions o;
    o.headless = true;
    // The last event, `50 up Right`, falls within these 60 frames; a run that ended before it
    // would record less than the script holds.
    o.frames = 60;
    o.scene = 2;
    o.dataDir = dir.path().string();
    o.replayFile = script.string();
    o.recordFile = (dir.path() / "recorded.txt").string();
    ASSERT_EQ(game::runSeedling(o), 0);

    auto recorded = engine::InputScript::load(o.recordFile);
    ASSERT_TRUE(recorded) << recorded.error();
    auto original = engine::InputScript::load(script);
    ASSERT_TRUE(original) << original.error();
    // Both files are loaded and serialized again, so the events are compared and not the raw text.
    EXPECT_EQ(recorded->serialize(), original->serialize());
}

TEST(Replay, AnUnreadableScriptStopsTheRunWithAnError) {
    testing_support::TempDir dir;
    std::ofstream(dir.path() / "bad.txt") << "0 down NoSuchKey\n";
    game::LaunchOptions o;
    o.headless = true;
    o.frames = 5;
    o.dataDir = dir.path().string();
    o.replayFile = (dir.path() / "bad.txt").string();
    // Declared before the run so that it is already capturing when the script fails to load.
    engine::LogCapture logs;
    EXPECT_NE(game::runSeedling(o), 0);
    EXPECT_TRUE(logs.contains(engine::LogLevel::Error, "line 1: unknown key 'NoSuchKey'"));
}

}  // namespace
