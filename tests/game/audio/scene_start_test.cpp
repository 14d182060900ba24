// Scene start through the music manager: the switch waits for the bank "Master", but not
// for good, and every switch it issues runs game time again. The older music component
// switches at once.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/core/game_clock.h"
#include "engine/ui/button.h"
#include "game/audio/music_manager.h"
#include "game/audio/music_player.h"
#include "game/ui/popup_dialogue.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using testing_support::TestRuntime;

namespace {

// The title scene with an audio runtime whose bank loads only when the test says so.
struct SceneStart : ::testing::Test {
    SceneStart() {
        AudioSystemDef def;
        def.banks = {};
        audio = rt->addSystem<AudioSystem>(*rt, def);
        EXPECT_TRUE(rt->loadSceneNow(0));
        rt.frames(1);
        music = MusicManager::Instance();
        rt.logs.clear();
    }
    void loadBank() {
        audio->loadBank("Master");
        audio->waitForBanks();
    }
    TestRuntime rt;
    AudioSystem* audio = nullptr;
    MusicManager* music = nullptr;
};

TEST_F(SceneStart, ContinueWaitsForTheBankAndSwitchesInTheFirstFrameThatFindsIt) {
    music->startGame();
    rt.frames(30);
    EXPECT_EQ(rt->activeSceneIndex(), 0);
    EXPECT_TRUE(music->pressedStart);
    loadBank();
    rt.frames(1);
    EXPECT_EQ(rt->activeSceneIndex(), 1);
    EXPECT_FALSE(music->pressedStart);
    EXPECT_TRUE(music->loaded);
    EXPECT_EQ(MusicManager::Instance(), music);  // it came along
    // Pressed once the bank is known: the next frame switches.
    music->startGame();
    rt.frames(1);
    EXPECT_EQ(rt->activeSceneIndex(), 2);
    EXPECT_FALSE(rt.logs.contains(LogLevel::Warning, "has not loaded"));
}

TEST_F(SceneStart, ABankThatNeverLoadsHoldsTheStartOnlyAFewSecondsOfRealTime) {
    rt->clock().setTimeScale(0);  // game time stands still: the wait is in real time
    music->restartGame();         // no saved game: starts at once, leaves the time scale alone
    EXPECT_TRUE(rt.logs.contains("new"));
    EXPECT_EQ(rt->clock().timeScale(), 0.0f);
    rt.seconds(MusicManager::kBankWaitSeconds - 0.2f);
    EXPECT_EQ(rt->activeSceneIndex(), 0);
    rt.seconds(0.3f);
    EXPECT_EQ(rt->activeSceneIndex(), 1);
    EXPECT_EQ(rt.logs.count("has not loaded after 5 s"), 1u);
    EXPECT_FALSE(music->pressedStart);
    EXPECT_FALSE(music->loaded);               // still not seen loaded: it is not pretended
    EXPECT_EQ(rt->clock().timeScale(), 1.0f);  // the game scene does not arrive frozen
    // The wait starts afresh for the next request.
    music->startGame();
    rt.seconds(1);
    EXPECT_EQ(rt->activeSceneIndex(), 1);
}

TEST_F(SceneStart, NewGameWithASavedGameAsksAndCancellingKeepsEverything) {
    std::ofstream(rt.dataDir.path() / "gamesave.save") << "x";
    EXPECT_TRUE(music->hasPreviousGame());
    music->restartGame();
    SceneObject* popup = PopupDialogue::Instance()->lastPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(music->pressedStart);
    popup->getComponent<PopupDialogue>()->noButton->click();
    rt.frames(2);
    EXPECT_FALSE(music->pressedStart);
    EXPECT_TRUE(music->hasPreviousGame());
    EXPECT_FALSE(rt.logs.contains("restart"));
}

TEST_F(SceneStart, TheOlderMusicComponentSwitchesAtOnceAndForcesTheIntensityDown) {
    music->SetAmbienceParamter(0.7f, false);
    MusicPlayer* player = rt->createObject("Player Music")->addComponent<MusicPlayer>();
    rt->clock().setTimeScale(0);
    player->restartGame();  // no save, no bank: straight on
    rt.frames(1);
    EXPECT_EQ(rt->activeSceneIndex(), 1);
    EXPECT_EQ(music->currentAmbienceIntensity, 0.0f);
    EXPECT_EQ(rt->clock().timeScale(), 1.0f);
}

}  // namespace
