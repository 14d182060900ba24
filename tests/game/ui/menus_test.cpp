// The settings panel, the HUD's book button, the overlay that hides the interface and the
// title's support offer, on small scenes built in code.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_clock.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/page_curl_book.h"
#include "game/ads/support_ad_offer.h"
#include "game/localization/translator.h"
#include "game/save/saved_data.h"
#include "game/ui/hide_ui_view.h"
#include "game/ui/hud_controller.h"
#include "game/ui/modal_pause.h"
#include "game/ui/popup_dialogue.h"
#include "game/ui/settings_controller.h"
#include "game/ui/start_menu.h"
#include "tests/game/world/seed_scene.h"
#include "tests/support/test_runtime.h"

using namespace game;

using namespace engine;
using testing_support::TestRuntime;

namespace {

// Drives the menu controllers on scenes assembled in memory. The tests step frames so that
// components start, call the handlers or click the buttons a player would use, then read back
// active flags, the clock's time scale, log lines and small recording fakes. The Settings fixture
// opens its panel before the test body runs, so those tests begin with game time stopped.
// GameSaver and the fake broker are added as systems only where a test watches a hand-over, and
// leaving them out exercises the path without them.
TEST(HideUIView, ShowingTheInterfaceAgainBringsBackOnlyWhatWasVisible) {
    TestRuntime rt;
    SceneObject* joystick = rt->createObject("Joystick");
    SceneObject* hint = rt->createObject("Hint");
    SceneObject* gone = rt->createObject("Gone");
    hint->setActive(false);  // a panel that was closed before
    SceneObject* overlay = rt->createObject("HideUILayer");
    HideUIView* view = overlay->addComponent<HideUIView>();
    // The list holds Ref handles, which turn empty once their object is destroyed, so the view can
    // meet the third entry without touching a dead object.
    view->objectsToHide = {Ref<SceneObject>(joystick), Ref<SceneObject>(hint), Ref<SceneObject>(gone)};
    rt->destroy(gone);  // a listed object that went away is passed over
    rt.frames(1);

    view->show();
    view->show();  // twice: what the first one hid is still remembered
    EXPECT_FALSE(joystick->activeSelf());
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_TRUE(overlay->activeSelf());

    view->hide();
    EXPECT_TRUE(joystick->activeSelf());
    // The hint was already off when show() ran, so hide() has to leave it off. Switching on the
    // whole list would reopen a closed panel.
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_FALSE(overlay->activeSelf());
}

// A game scene's settings panel with an overlay and a HUD-like object to hide.
struct Settings : ::testing::Test {
    Settings() {
        EXPECT_TRUE(rt->loadSceneNow(1));
        // The panel on its own: the world's managers and seed never start here.
        for (const char* name : {"Managers", "Seed"})
            if (SceneObject* o = rt->findObject(name)) o->setActive(false);
        hud = rt->createObject("HUD");
        overlay = rt->createObject("HideUILayer");
        overlay->addComponent<HideUIView>()->objectsToHide = {Ref<SceneObject>(hud)};
        // Starts inactive, so a test that finds the overlay active knows hideUI() switched it on.
        overlay->setActive(false);
        panel = rt->createObject("SettingsPanel");
        settings = panel->addComponent<SettingsController>();
        settings->hideUILayer = overlay;
        // Gives the added components a frame to start before openSetting() shows the panel and
        // stops time.
        rt.frames(1);
        settings->openSetting();
    }
    // Holds the scene. The pointers below are borrowed from it and stay usable only while their
    // objects live in this runtime.
    TestRuntime rt;
    SceneObject* hud = nullptr;
    SceneObject* overlay = nullptr;
    SceneObject* panel = nullptr;
    SettingsController* settings = nullptr;
};

TEST_F(Settings, HidingTheInterfaceClosesThePanelAndRunsTheGame) {
    EXPECT_EQ(rt->clock().timeScale(), 0.0f);
    // One call does three things: it closes the panel, which lets time run, it shows the overlay,
    // and the overlay in turn hides the HUD listed in its objectsToHide.
    settings->hideUI();
    EXPECT_EQ(rt->clock().timeScale(), 1.0f);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_FALSE(hud->activeSelf());
}

TEST_F(Settings, ThePanelOverAnOpenPopupLeavesTheGamePausedWhenItCloses) {
    // A second modal on top of the fixture's panel. Closing the panel takes the open count from 2
    // to 1, and time stays at 0 until the count reaches zero.
    PopupDialogue::Instance()->createPopupDialogue(
        "a question", [] {}, "YES");
    settings->closeSetting();
    EXPECT_EQ(rt->clock().timeScale(), 0.0f);  // the popup still holds it
    EXPECT_EQ(rt->systemOrAdd<ModalPause>().openCount(), 1u);
}

TEST_F(Settings, BackToTheTitleSavesFirstAndTheTitleRunsInTime) {
    int saves = 0;
    // No scene has the index -1, so a save that did not run cannot pass for one made in scene 1.
    int sceneAtSave = -1;
    // The callback notes which scene is active at the moment of saving. A save made after the
    // switch to the title would record 0 instead of 1.
    rt->addSystem<saved_data::GameSaver>(*rt, [&] {
        ++saves;
        sceneAtSave = rt->activeSceneIndex();
    });
    settings->OnBackToMenuButton();
    rt.frames(1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(sceneAtSave, 1);  // saved in the game, before it unloads
    EXPECT_EQ(rt->activeSceneIndex(), 0);
    EXPECT_EQ(rt->clock().timeScale(), 1.0f);
    // A time scale of 1 does not prove that the clock moves, so ten frames are run on the title
    // and the times compared.
    double before = rt->clock().time();
    rt.frames(10);
    EXPECT_GT(rt->clock().time(), before);
}

TEST_F(Settings, RespawnWithoutASeedOnlyClosesThePanel) {
    // The fixture switched the scene's Seed off, so there is nothing to respawn. The panel must
    // still close and release the pause, or the game would stay frozen.
    settings->respawn();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(rt->clock().timeScale(), 1.0f);
    EXPECT_TRUE(rt.logs.contains(LogLevel::Warning, "respawn: no seed"));
}

TEST_F(Settings, ExitSavesAStartedGameAndQuits) {
    settings->exitGame();  // nothing started here yet: nothing to save, no complaint
    EXPECT_TRUE(rt->quitRequested());
    EXPECT_FALSE(rt.logs.contains("exit button"));
    EXPECT_FALSE(rt.logs.contains(LogLevel::Warning, ""));

    int saves = 0;
    // With a GameSaver present the same call now saves and logs the exit. The quit request is
    // already set by the first call, so it proves nothing here and is not checked again.
    rt->addSystem<saved_data::GameSaver>(*rt, [&] { ++saves; });
    settings->exitGame();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(rt.logs.contains("exit button"));
}

TEST(SettingsRespawn, TheSeedStartsAgainAtOnceAtTheNearestOpenSpawnPointAndTimeRuns) {
    seed_test::SeedScene s;
    s.settle();
    // From x 17 the distances are 3 to C, 12 to B and 22 to A, so the respawn should land near x
    // 20.
    s.body->setPosition({17, 0.5f});  // near C (20), far from A (-5) and B (5)
    s.settle();
    SettingsController* settings = s.rt->createObject("SettingsPanel")->addComponent<SettingsController>();
    s.rt.frames(1);
    settings->openSetting();
    settings->respawn();
    EXPECT_EQ(s.rt->clock().timeScale(), 1.0f);
    EXPECT_FALSE(settings->object().activeSelf());
    s.rt.frames(5);
    // The tolerance of 0.5 is well below the 3 units between the old position and C, so a seed
    // that stayed where it was fails here.
    EXPECT_NEAR(s.x(), s.spawn("SpawnC")->position().x, 0.5f);
    EXPECT_FALSE(s.player->isDead);
}

// A page image that records the pages the book control asks it for.
struct RecordedPage : Component, PageContent {
    // One entry per request, in order, so a repeated refresh shows as a repeated number.
    std::vector<int> shown;
    void showPage(int index) override { shown.push_back(index); }
};

TEST(HUDController, OpeningTheBookRefreshesItsControlEvenInAnInactiveChild) {
    TestRuntime rt;
    SceneObject* book = rt->createObject("Book");
    SceneObject* pages = rt->createObject("Pages", book);
    // The control sits on an inactive child of an inactive book, so a search limited to active
    // objects would miss it.
    pages->setActive(false);
    auto* control = pages->addComponent<PageCurlBook>();
    auto* left = rt->createObject("Left", pages)->addComponent<RecordedPage>();
    auto* right = rt->createObject("Right", pages)->addComponent<RecordedPage>();
    control->leftPage = &left->object();
    control->rightPage = &right->object();
    control->pageCount = 8;
    control->page = 4;
    book->setActive(false);
    HUDController* hud = rt->createObject("HUD")->addComponent<HUDController>();
    hud->Book = book;
    rt.frames(1);
    hud->ShowBook();
    EXPECT_TRUE(book->activeSelf());
    // With page at 4 the left side shows page - 1 = 3 and the right side shows 4.
    EXPECT_EQ(left->shown, std::vector<int>{3});
    EXPECT_EQ(right->shown, std::vector<int>{4});
    hud->HideBook();
    EXPECT_FALSE(book->activeSelf());
    hud->ShowBook();
    // Reopening asks for both pages again although page is still 4, so each list grows to two
    // entries.
    EXPECT_EQ(left->shown, (std::vector<int>{3, 3}));
    EXPECT_EQ(right->shown, (std::vector<int>{4, 4}));

    // The HUD gives the control's spine crossings the page-turn sound: here the sound
    // manager has no event for it, so each crossing shows as one warning of an empty event.
    rt.logs.clear();
    // ShowBook() has run twice by now. A handler connected anew at each opening would give four
    // warnings for these two signals instead of two.
    control->spineCrossed.emit();
    control->spineCrossed.emit();
    EXPECT_EQ(rt.logs.count("empty event reference"), 2u);
}

// Stands in for the ad broker and only records calls. ShowAd() keeps the listener's address and
// does not answer, so the menu's support stays running until the test calls supportEnded() itself.
struct FakeBroker : SupportAdOffer {
    explicit FakeBroker(Runtime&) {}
    int loads = 0;
    SceneObject* listener = nullptr;
    void Load() override { ++loads; }
    void ShowAd(SceneObject& l) override { listener = &l; }
};

TEST(StartMenu, SupportAsksFirstAndHandsTheMenuToTheBrokerAsItsListener) {
    for (bool withBroker : {true, false}) {
        SCOPED_TRACE(withBroker ? "broker" : "no broker");
        // A fresh runtime for each pass, so the log lines and popup of the broker pass cannot
        // satisfy the checks of the pass without one.
        TestRuntime rt;
        ASSERT_TRUE(rt->loadSceneNow(0));
        FakeBroker* broker = withBroker ? rt->addSystem<FakeBroker>(*rt) : nullptr;
        rt.frames(1);
        // The question is compared as English text below, so the language must not depend on the
        // machine.
        Translator::Instance()->SetDisplayLanguage(Translator::kEnglishIndex);
        StartMenu* menu = rt->findFirst<StartMenu>();
        ASSERT_NE(menu, nullptr);
        rt->findPath("MainCanvas/Menu/Support")->getComponent<Button>()->click();
        if (broker) {
            // The ad is loaded once before the player has answered. ShowAd() waits for the yes.
            EXPECT_EQ(broker->loads, 1);
        }
        SceneObject* popup = PopupDialogue::Instance()->lastPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->getComponent<PopupDialogue>()->text->getText(), "Do you want to watch ads to support us?");
        EXPECT_FALSE(rt.logs.contains("pop up for hint"));
        popup->getComponent<PopupDialogue>()->yesButton->click();
        EXPECT_TRUE(rt.logs.contains("pop up for hint"));
        if (broker) {
            EXPECT_EQ(broker->listener, &menu->object());
            EXPECT_TRUE(menu->supportRunning());
            menu->supportEnded();
            EXPECT_FALSE(menu->supportRunning());
        } else {
            // Without a broker the yes is still logged, but the menu warns and does not enter the
            // running state, which nobody would end.
            EXPECT_TRUE(rt.logs.contains(LogLevel::Warning, "no ad broker"));
            EXPECT_FALSE(menu->supportRunning());
        }
    }
}

}  // namespace
