// The support offer from both of its owners (the title menu and the game-over panel), through
// the real broker and the scripted network: confirmation first, the thanks popup only on the
// game-over panel, the reward log once for a video watched to the end, and the failure log.

#include <gtest/gtest.h>

#include <string>

#include "engine/content/component_registry.h"
#include "engine/core/log.h"
#include "engine/platform/ad_networks.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/ads/ads_manager.h"
#include "game/ads/china_ads_manager.h"
#include "game/ads/support_ad_offer.h"
#include "game/localization/translator.h"
#include "game/ui/dialogues.h"
#include "game/ui/popup_dialogue.h"
#include "game/ui/start_menu.h"
#include "tests/support/test_runtime.h"

using namespace game;

using engine::AdScript;
using engine::ScriptedAdNetwork;

namespace {

struct Owner {
    const char* name;
    int scene;
    const char* button;
    bool thanks;  // the game-over panel thanks the player at once
};
const Owner kOwners[] = {{"title menu", 0, "MainCanvas/Menu/Support", false},
                         {"game-over panel", 1, "MainCanvas/SupportPanel/SupportButton", true}};

struct SupportFixture {
    SupportFixture(const Owner& o, AdScript script, bool china = false) : owner(o) {
        script.scripted = true;
        script.videoSeconds = 2;
        script.skipAfter = 1;
        script.loadDelay = 0.1f;
        network = rt->addSystem<ScriptedAdNetwork>(*rt, script);
        rt->addSystem<AdsSupportOffer>(*rt, china);
        EXPECT_TRUE(rt->loadSceneNow(o.scene));
        rt.frames(1);
        Translator::Instance()->SetDisplayLanguage(Translator::kEnglishIndex);
        if (o.scene == 1) Dialogues::Instance()->showSupportButton();
        realSeconds(0.5f);  // the broker's creation loads have answered
        rt.logs.clear();
    }
    void realSeconds(float s) { rt.frames(static_cast<int>(s * 60.0f + 0.5f)); }
    PopupDialogue* lastPopup() {
        engine::SceneObject* p = PopupDialogue::Instance()->lastPopup();
        return p && !p->isDestroying() ? p->getComponent<PopupDialogue>() : nullptr;
    }
    // Support, then YES on its question.
    void support(bool confirm = true) {
        rt->findPath(owner.button)->getComponent<engine::Button>()->click();
        PopupDialogue* ask = lastPopup();
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->text->getText(), "Do you want to watch ads to support us?");
        realSeconds(0.5f);  // the player reads the question; the placement loads meanwhile
        if (confirm) ask->yesButton->click();
        else ask->noButton->click();
        // Read before the frame ends: a closed popup makes the manager be found afresh.
        thanks = thankedNow();
        rt.frames(1);
    }
    bool running() {
        if (owner.scene == 0) return rt->findFirst<StartMenu>()->supportRunning();
        return Dialogues::Instance()->supportRunning();
    }
    IAdsShowListener* listener() {
        if (owner.scene == 0) return rt->findFirst<StartMenu>();
        return Dialogues::Instance();
    }
    bool thankedNow() {
        PopupDialogue* p = lastPopup();
        return p && p->text->getText() == "Thanks For supporting us!";
    }

    bool thanked() const { return thanks; }

    Owner owner;
    bool thanks = false;  // the popup left open by the confirmation thanks the player
    testing_support::TestRuntime rt;
    ScriptedAdNetwork* network = nullptr;
};

}  // namespace

TEST(SupportOffer, WatchedToTheEndLogsTheRewardOnceAndGrantsNothing) {
    for (const Owner& o : kOwners) {
        SCOPED_TRACE(o.name);
        SupportFixture f(o, {});
        f.support();
        EXPECT_TRUE(f.rt.logs.contains("pop up for hint"));
        EXPECT_TRUE(f.running());
        EXPECT_EQ(f.thanked(), o.thanks);
        f.realSeconds(2.5f);
        EXPECT_EQ(f.network->globalShows(), 1);
        EXPECT_TRUE(f.rt.logs.contains("Ovra Ads Start show."));
        EXPECT_EQ(f.rt.logs.count("Ovra Ads Rewarded Ad Completed"), 1u);
        EXPECT_FALSE(f.running());
        // A second report for the same advertisement finds the offer over.
        f.listener()->OnAdsShowComplete(AdsManager::Instance()->_unitId, AdsShowCompletionState::COMPLETED);
        EXPECT_EQ(f.rt.logs.count("Ovra Ads Rewarded Ad Completed"), 1u);
        f.listener()->OnAdsShowClick(AdsManager::Instance()->_unitId);
        EXPECT_TRUE(f.rt.logs.contains("Ovra Ads  show click."));
    }
}

TEST(SupportOffer, SkippedFailedOrForeignEndsOnlyLog) {
    for (const Owner& o : kOwners) {
        SCOPED_TRACE(o.name);
        {
            AdScript skip;
            skip.skip = true;
            SupportFixture f(o, skip);
            f.support();
            f.realSeconds(2.5f);
            EXPECT_FALSE(f.rt.logs.contains("Ovra Ads Rewarded Ad Completed"));
            EXPECT_FALSE(f.running());
        }
        {
            AdScript broken;
            broken.showError = true;
            SupportFixture f(o, broken);
            f.support();
            EXPECT_EQ(f.thanked(), o.thanks) << "thanked even when nothing can be shown";
            f.realSeconds(0.5f);
            EXPECT_TRUE(f.rt.logs.contains(engine::LogLevel::Error,
                                           "Ovra Ads Show Failed: VIDEO_PLAYER_ERROR - the test network is set to "
                                           "fail showing"));
            EXPECT_FALSE(f.running());
        }
        {
            SupportFixture f(o, {});
            f.support();
            // Another placement's end: the flag clears, no reward log.
            f.listener()->OnAdsShowComplete("Interstitial_Android", AdsShowCompletionState::COMPLETED);
            EXPECT_FALSE(f.running());
            EXPECT_FALSE(f.rt.logs.contains("Ovra Ads Rewarded Ad Completed"));
        }
    }
}

TEST(SupportOffer, CancelledShowsNoAdvertisementAndNoThanks) {
    for (const Owner& o : kOwners) {
        SCOPED_TRACE(o.name);
        SupportFixture f(o, {});
        int loads = f.network->chinaLoads();  // a China manager placed in the scene loads at once
        f.support(false);
        f.realSeconds(2.5f);
        EXPECT_EQ(f.network->globalShows(), 0);
        EXPECT_EQ(f.network->chinaLoads(), loads);
        EXPECT_FALSE(f.running());
        EXPECT_FALSE(f.thanked());
        EXPECT_FALSE(f.rt.logs.contains("pop up for hint"));
    }
}

TEST(SupportOffer, OnTheChinaPathAnEarlierHintRequestIsForgotten) {
    for (const Owner& o : kOwners) {
        SCOPED_TRACE(o.name);
        SupportFixture f(o, {}, true);
        ChinaAdsManager::Instance()->plantName = "Sunflower";
        f.support();
        EXPECT_TRUE(f.rt.logs.contains("is in china"));
        EXPECT_EQ(ChinaAdsManager::Instance()->plantName, "");
        f.realSeconds(5);
        EXPECT_EQ(f.network->globalShows(), 0);
        EXPECT_GE(f.network->chinaLoads(), 1);
        EXPECT_FALSE(f.rt.logs.contains("Sunflower"));
    }
}

// The title scene carries the ad managers: their creation preloads, so a YES given in the
// same frame as the Support press finds a video ready on either path.
TEST(SupportOffer, TheTitlesPlacedManagersHaveAVideoReadyForAnAnswerInTheSameFrame) {
    for (bool china : {false, true}) {
        SCOPED_TRACE(china ? "China path" : "global path");
        testing_support::TestRuntime rt;
        AdScript script;
        script.scripted = true;
        script.videoSeconds = 1;
        script.loadDelay = 0.3f;
        ScriptedAdNetwork* network = rt->addSystem<ScriptedAdNetwork>(*rt, script);
        rt->addSystem<AdsSupportOffer>(*rt, china);
        ASSERT_TRUE(rt->loadSceneNow(0));
        rt.frames(40);  // the title comes up; the player finds the Support button
        EXPECT_EQ(AdsManager::Instance()->object().name(), "AdsManager") << "the scene's own broker";
        EXPECT_NE(rt->findObject("DeviceHelper_Instance_Dont_Delete"), nullptr);
        rt->findPath("MainCanvas/Menu/Support")->getComponent<engine::Button>()->click();
        PopupDialogue::Instance()->lastPopup()->getComponent<PopupDialogue>()->yesButton->click();
        EXPECT_EQ(network->playbacks(), 1) << "shown at once, nothing waited for";
        rt.frames(90);
        EXPECT_FALSE(rt.logs.contains("NOT_READY"));
        EXPECT_FALSE(rt.logs.contains("请先加载广告"));
        if (!china) {  // the China path answers the menu nothing (it grants through the registry)
            EXPECT_EQ(rt.logs.count("Ovra Ads Rewarded Ad Completed"), 1u);
            EXPECT_FALSE(rt->findFirst<StartMenu>()->supportRunning());
        }
    }
}
