// The narration catalogue and its panels in the game scene.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_clock.h"
#include "engine/ui/button.h"
#include "game/audio/music_manager.h"
#include "game/core/event_pool.h"
#include "game/save/triggers_manager.h"
#include "game/ui/hud_controller.h"
#include "tests/game/ui/narration_fixture.h"

using namespace game;

using namespace engine;
using NarrationScene = narration_test::GameScene;  // a name of its own: a unity batch may hold another GameScene

namespace {

// Drives the narration of a whole game scene: keys go in, and the tests read back the label text,
// which panels are active, the log and the music state. A show call looks its keys up in the
// catalogue, translates them to the display language, fills a label and activates its panel; the
// matching hide call undoes this. Showing the game-over text also hides the touch controls, and
// the text that ends the journey brings up the support panel and sets a flag in TriggersManager
// that later texts depend on. Delayed texts count game time, so those tests move the clock by
// frames or seconds.
const char* kThreeParagraphs =
    "The seed has been eaten by an insect.\n\nIts death is not in vain, as it will grow into grass. Take advantage "
    "of that to make a journey throughout this world\n\nTap to respawn.";

// The catalogue is ordered, so entries are checked by position too; index 17 counts from zero and
// is the eighteenth.
TEST(NarrationCatalogue, ThirtyKeysInOrderEachTheirOwnTranslationKey) {
    const auto& c = Dialogues::dialogues();
    ASSERT_EQ(c.size(), 30u);
    EXPECT_EQ(c.entries().front().first, "killedByChest");
    EXPECT_EQ(c.entries()[17].second, "Move Down\n\nEnter The Tunnel");
    EXPECT_EQ(c.entries().back(), (std::pair<std::string, std::string>{"BACK", "BACK"}));
    EXPECT_EQ(c.at("winGame"),
              "The seed found a place next to the large tree. \nSoon the sprout will grow up and produce more and more "
              "seeds.");
    // Four credit lines, in their order.
    const std::string& credits = c.at("credits");
    // Three line breaks make four lines. The searches below include the break, so each of those
    // titles must start a line.
    EXPECT_EQ(std::count(credits.begin(), credits.end(), '\n'), 3);
    EXPECT_TRUE(credits.starts_with("Programmer: "));
    EXPECT_NE(credits.find("\nArtist: "), std::string::npos);
    EXPECT_NE(credits.find("\nComposer and Sound Designer: "), std::string::npos);
    EXPECT_NE(credits.find("\nAudio Engine: "), std::string::npos);
}

// The scene is needed although getDialog is static: it provides the captured log and the
// translator.
TEST(NarrationCatalogue, UnknownKeysAreAnErrorAndAnEmptyText) {
    NarrationScene g;
    EXPECT_EQ(Dialogues::getDialog("killedByDragon"), "");
    EXPECT_TRUE(g.rt.logs.contains(LogLevel::Error, " no key killedByDragonin dialogues"));
    // The language is changed after the scene is built, and the next lookup follows it. The line
    // break at the start belongs to the text and must survive translation.
    g.translator->SetDisplayLanguage(Translator::kChineseIndex);
    EXPECT_EQ(Dialogues::getDialog("toRestart"), "\n点击屏幕重生。");
}

TEST(NarrationPanels, ThreeKeysShowThreeParagraphsAndTheHeadlessLogReadsThem) {
    NarrationScene g;
    g.dialogues->showGameOverText({"killedByInsect", "spawnNormalTree", "toRestart"}, nullptr);
    // Three keys become one label text, with a blank line between the paragraphs.
    EXPECT_EQ(g.gameOverLabel().getText(), kThreeParagraphs);
    EXPECT_TRUE(g.panel("GameOverPanel")->activeSelf());
    EXPECT_FALSE(g.joystick->activeSelf());
    EXPECT_FALSE(g.jumpButton->activeSelf());
    // None of these keys ends the journey and the game is not finished yet, so the support panel
    // stays away.
    EXPECT_FALSE(g.panel("SupportPanel")->activeSelf());
    std::string line = std::string("narration: ") + kThreeParagraphs;
    // The log keeps a narration on one line, so each line break becomes a backslash and an n. The
    // loop ends because the replacement contains no line break itself.
    for (size_t at; (at = line.find('\n')) != std::string::npos;) line.replace(at, 1, "\\n");
    EXPECT_EQ(g.rt.logs.count(line), 1u);
    g.dialogues->hideGameOverText();
    EXPECT_FALSE(g.panel("GameOverPanel")->activeSelf());
    EXPECT_TRUE(g.joystick->activeSelf());
    EXPECT_TRUE(g.jumpButton->activeSelf());
}

TEST(NarrationPanels, EmptyListsUnknownKeysRepeatsAndHiddenPanels) {
    NarrationScene g;
    SceneObject* action = g.panel("ActionPanel");
    // No keys at all is a valid request: the panel opens with an empty label.
    g.dialogues->showText(&g.actionLabel(), {});
    EXPECT_TRUE(action->activeSelf());
    EXPECT_EQ(g.actionLabel().getText(), "");
    g.dialogues->showActionText("toUnderground");
    g.dialogues->showActionText("toUpperground");  // replaces
    EXPECT_EQ(g.actionLabel().getText(), "Move Up\n\nEnter The Tunnel");
    g.dialogues->hideActionText();
    // Hiding a panel that is already hidden must do no harm.
    g.dialogues->hideActionText();
    EXPECT_FALSE(action->activeSelf());
    // An unknown key: the diagnostic in the label, the panel left hidden.
    g.dialogues->showText(&g.actionLabel(), {"toRestart", "noSuchKey"});
    EXPECT_EQ(g.actionLabel().getText(), "THIS IS A BUG! action title noSuchKeyDOES NOT EXISTTTTTT!!!");
    EXPECT_FALSE(action->activeSelf());
    // activeSelf reads an object's own flag, so this shows that the panel was switched off and not
    // the label's object.
    EXPECT_TRUE(g.actionLabel().object().activeSelf());
}

TEST(NarrationPanels, ThePictureIsShownWithTheTextAndHiddenWithIt) {
    NarrationScene g;
    SceneObject* picture = g.rt->createObject("Picture");
    // Starts hidden, so that only the show call can have made it visible.
    picture->setActive(false);
    g.dialogues->showGameOverText({"killedByBird", "spawnOnCliff"}, picture);
    EXPECT_TRUE(picture->activeSelf());
    g.dialogues->hideGameOverText();
    EXPECT_FALSE(picture->activeSelf());
    g.rt->destroy(picture);
    // Lets the destroy take effect before the next show and hide, which must not touch the picture
    // they were given earlier.
    g.rt.frames(1);
    g.dialogues->showGameOverText("killedByWater");  // the remembered picture is gone: no harm
    g.dialogues->hideGameOverText();
}

// The end of the journey shows the support panel and marks the game finished, in either
// language, and from then on with every text.
TEST(NarrationPanels, TheEndingShowsTheSupportPanelInBothLanguages) {
    struct Case {
        const char* name;
        int language;
        bool reworded;  // the table's Chinese for "keepPlaying" lacks the fragment
    };
    const Case cases[] = {
        {"English", -1, false},
        {"Chinese", 0, false},
        {"Chinese reworded", 0, true},  // without the fragment: the key still counts
    };
    // Each case builds a new scene, since the finished flag set by one case would spoil the next;
    // the assertion on isGameFinished checks that it starts false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NarrationScene g;
        if (c.reworded) {
            // The table is keyed by the English text. Replacing the Chinese entry proves that the
            // ending is recognised by the key keepPlaying and not by words in the translated text.
            g.translator->termData->termTranslations["\nThanks for playing. You may keep exploring the game."] = {
                std::string("\n谢谢你玩到最后。")};
        }
        g.translator->SetDisplayLanguage(c.language);
        ASSERT_FALSE(TriggersManager::Instance()->isGameFinished);
        g.dialogues->showGameOverText({"progressFull", "keepPlaying"}, nullptr);
        EXPECT_TRUE(g.panel("SupportPanel")->activeSelf());
        EXPECT_TRUE(TriggersManager::Instance()->isGameFinished);
        g.dialogues->hideGameOverText();
        EXPECT_FALSE(g.panel("SupportPanel")->activeSelf()) << "it goes with the game-over panel it belongs to";
        // An ordinary death text, which would not bring up the support panel before the ending.
        // Now the finished flag does.
        g.dialogues->showGameOverText("killedByHoe");
        EXPECT_TRUE(g.panel("SupportPanel")->activeSelf());
    }
}

TEST(NarrationPanels, TheDelayedTextWaitsForGameTimeAndNotWhilePaused) {
    NarrationScene g;
    // With a time scale of 0 the routine may start, but its 3 seconds do not run down.
    g.rt->clock().setTimeScale(0);
    g.dialogues->startRoutine(g.dialogues->showGameOverTextWithTimeDelay({"killedByChest"}, nullptr, 3));
    g.rt.frames(400);  // real time passes, game time does not
    EXPECT_FALSE(g.panel("GameOverPanel")->activeSelf());
    g.rt->clock().setTimeScale(1);
    // 2.9 seconds is just short of the delay; the next 0.2 brings the total to 3.1 and the panel
    // must be up.
    g.rt.seconds(2.9f);
    EXPECT_FALSE(g.panel("GameOverPanel")->activeSelf());
    g.rt.seconds(0.2f);
    EXPECT_TRUE(g.panel("GameOverPanel")->activeSelf());
    EXPECT_EQ(g.gameOverLabel().getText(), "The seed has been pierced by a chestnut.");
    // Time enough for a second showing, if the routine were to repeat; the log must still hold the
    // line once.
    g.rt.seconds(5);
    EXPECT_EQ(g.rt.logs.count("narration: The seed has been pierced by a chestnut."), 1u);  // once
}

TEST(NarrationPanels, TheWorldsDelayedPanelRunsOnTheCatalogueAndOutlivesItsHazard) {
    NarrationScene g;
    WorldNarration* world = g.rt->findFirst<WorldNarration>();
    // The component found in the scene is the catalogue object itself, so the delayed routine
    // lives there.
    ASSERT_EQ(world, g.dialogues);
    auto* hazard = g.rt->createObject("Hazard");
    world->scheduleGameOverText({"killedByChest"}, nullptr, 3);
    // The hazard goes away during the delay. The panel must still appear, because its routine is
    // not tied to that object.
    g.rt->destroy(hazard);
    g.rt.seconds(2.9f);
    EXPECT_FALSE(g.panel("GameOverPanel")->activeSelf());
    g.rt.seconds(0.2f);
    EXPECT_TRUE(g.panel("GameOverPanel")->activeSelf());
    EXPECT_EQ(g.gameOverLabel().getText(), "The seed has been pierced by a chestnut.");
}

// A component, so that it can sit on a scene object and be signed up with the event pool through a
// member function.
struct TapCounter : Component {
    int taps = 0;
    void onTap() { ++taps; }
};

TEST(NarrationPanels, EveryTapOnTheGameOverPanelRaisesClickGameOver) {
    NarrationScene g;
    // Without the world's seed, whose respawn would take the panel down at the first tap.
    g.rt->destroy(g.rt->findObject("Seed"));
    g.rt.frames(1);
    auto* counter = g.rt->createObject("Player")->addComponent<TapCounter>();
    // Signed up before the panel is shown, so no tap can be missed.
    EventPool::OptIn("clickGameOver", counter, &TapCounter::onTap);
    g.dialogues->showGameOverText("killedByInsect");
    auto* button = g.panel("GameOverPanel")->getComponent<Button>();
    // Nothing hides the panel between the clicks, so both must arrive: the event is raised per tap
    // and not once per panel.
    button->click();
    button->click();
    EXPECT_EQ(counter->taps, 2);
}

}  // namespace

// Three things duck the music in turn: the action text, the game-over text and the open book. Each
// is checked to end again before the next begins, so a true result can only come from the one just
// shown. A frame runs before each check, giving the music manager the chance to notice the change.
TEST(NarrationPanels, TheMusicStepsAsideWhileAPanelShowsOrTheBookIsOpen) {
    NarrationScene g;
    MusicManager* music = MusicManager::Instance();
    g.rt.frames(1);
    EXPECT_FALSE(music->ducked());
    g.dialogues->showActionText("toUnderground");
    g.rt.frames(1);
    EXPECT_TRUE(music->ducked());
    g.dialogues->hideActionText();
    g.rt.frames(1);
    EXPECT_FALSE(music->ducked());
    g.dialogues->showGameOverText("toRestart");
    g.rt.frames(1);
    EXPECT_TRUE(music->ducked());
    g.dialogues->hideGameOverText();
    g.rt.frames(1);
    EXPECT_FALSE(music->ducked());

    HUDController* hud = g.rt->findFirst<HUDController>();
    // Stops the test here if the scene has no HUD, as the pointer is used next.
    ASSERT_NE(hud, nullptr);
    hud->ShowBook();
    g.rt.frames(1);
    EXPECT_TRUE(music->ducked());
    hud->HideBook();
    g.rt.frames(1);
    EXPECT_FALSE(music->ducked());
}
