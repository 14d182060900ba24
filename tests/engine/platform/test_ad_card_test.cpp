// The desktop test advertisement as a player meets it: shown by the test network, counted
// down on real time (also with the game paused), skippable only after the skip delay,
// closable at the end, and answering its listener exactly once.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/game_clock.h"
#include "engine/core/input.h"
#include "engine/platform/ad_networks.h"
#include "engine/render/view.h"
#include "engine/ui/label.h"
#include "engine/ui/test_ad_card.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/screenshots.h"

using namespace engine;

namespace {

struct Recorder : AdsShowListener, AdsLoadListener {
    void OnAdsShowStart(const std::string&) override { ++starts; }
    void OnAdsShowClick(const std::string&) override { ++clicks; }
    void OnAdsShowComplete(const std::string&, AdsShowCompletionState s) override {
        ++ends;
        state = s;
    }
    void OnAdsShowFailure(const std::string&, AdsShowError e, const std::string&) override {
        ++ends;
        failure = e;
    }
    void OnAdsAdLoaded(const std::string&) override { ++loaded; }
    void OnAdsFailedToLoad(const std::string&, AdsLoadError, const std::string&) override {}
    int starts = 0, clicks = 0, ends = 0, loaded = 0;
    std::optional<AdsShowCompletionState> state;
    std::optional<AdsShowError> failure;
};

// A test network with a 3 s video, skippable after 1 s, and its placement loaded.
struct CardFixture : testing_support::RenderFixture {
    CardFixture() {
        AdScript script;
        script.videoSeconds = 3;
        script.skipAfter = 1;
        script.loadDelay = 0;
        network = rt->addSystem<TestAdNetwork>(*rt, script);
        network->initialize("game", true, nullptr);
        network->load("Rewarded", recorder);
        rt.frames(2);
        EXPECT_EQ(recorder->loaded, 1);
        network->show("Rewarded", recorder);
        rt.frames(1);
        auto* o = rt->findPath("TestAdvertisement");
        card = o ? o->getComponent<TestAdCard>() : nullptr;
    }
    // Real time: the headless frame is 1/60 s whatever the game's time scale.
    void realSeconds(float s) { rt.frames(static_cast<int>(s * 60.0f + 0.5f)); }
    std::string countdown() { return card->countdown->getText(); }
    bool shown(const char* name) {
        auto* o = rt->findPath(std::string("TestAdvertisement/") + name);
        return o && o->activeInHierarchy();
    }
    // A press and release at a design point, through the pointer as a player clicks.
    void click(Vec2 design) {
        Vec2 s = renderer->canvasView().toScreen(design);
        rt->input().pressPointer(s);
        rt.frames(1);
        rt->input().releasePointer(s);
        rt.frames(1);
    }
    bool gone() { return rt->findPath("TestAdvertisement") == nullptr; }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    TestAdNetwork* network = nullptr;
    TestAdCard* card = nullptr;
};

const Vec2 kSkipAt{1180, 70}, kCloseAt{1230, 690}, kLearnMoreAt{667, 375};

}  // namespace

TEST(TestAdCard, CountsDownOnRealTimeAndClosesOnlyAtTheEnd) {
    CardFixture f;
    ASSERT_NE(f.card, nullptr);
    EXPECT_EQ(f.recorder->starts, 1);
    EXPECT_EQ(f.countdown(), "Reward in 3 s");
    EXPECT_FALSE(f.shown("Skip"));
    EXPECT_FALSE(f.shown("Close"));

    f.rt->clock().setTimeScale(0);  // a modal popup under the card pauses the game
    f.realSeconds(0.5f);
    EXPECT_EQ(f.countdown(), "Reward in 3 s");
    f.click(kSkipAt);  // where Skip will be: nothing there yet
    f.click(kCloseAt);
    EXPECT_FALSE(f.gone());
    f.realSeconds(0.6f);
    EXPECT_EQ(f.countdown(), "Reward in 2 s");
    EXPECT_TRUE(f.shown("Skip"));
    EXPECT_FALSE(f.shown("Close"));

    f.click(kLearnMoreAt);
    f.rt.frames(1);
    EXPECT_EQ(f.recorder->clicks, 1);

    f.realSeconds(2.0f);
    EXPECT_EQ(f.countdown(), "Reward earned. You may close the advertisement.");
    EXPECT_FALSE(f.shown("Skip"));
    EXPECT_TRUE(f.shown("Close"));
    EXPECT_EQ(f.recorder->ends, 0) << "the end is heard when the card closes";
    EXPECT_TRUE(f.network->showing());

    f.click(kCloseAt);
    f.click(kCloseAt);
    f.rt.frames(3);
    EXPECT_TRUE(f.gone());
    EXPECT_EQ(f.recorder->ends, 1);
    EXPECT_EQ(f.recorder->state, AdsShowCompletionState::COMPLETED);
    EXPECT_FALSE(f.recorder->failure);
    EXPECT_FALSE(f.network->showing());
}

TEST(TestAdCard, SkippedAfterTheDelayAnswersSkippedOnce) {
    CardFixture f;
    ASSERT_NE(f.card, nullptr);
    f.realSeconds(1.1f);
    f.click(kSkipAt);
    f.click(kSkipAt);
    f.rt.frames(3);
    EXPECT_TRUE(f.gone());
    EXPECT_EQ(f.recorder->ends, 1);
    EXPECT_EQ(f.recorder->state, AdsShowCompletionState::SKIPPED);
    f.realSeconds(3);  // the video's length passes: no late reward
    EXPECT_EQ(f.recorder->ends, 1);
    EXPECT_EQ(f.recorder->state, AdsShowCompletionState::SKIPPED);
}

TEST(TestAdCard, ASecondShowWhileOneIsOnScreenIsRefused) {
    CardFixture f;
    auto second = std::make_shared<Recorder>();
    f.network->show("Rewarded", second);
    f.rt.frames(2);
    EXPECT_EQ(second->failure, AdsShowError::ALREADY_SHOWING);
    EXPECT_EQ(second->starts, 0);
    EXPECT_EQ(f.recorder->ends, 0);
}

TEST(TestAdCard, TakenAwayByTheProgramStillAnswersOnce) {
    CardFixture f;
    f.realSeconds(0.5f);
    f.rt->destroy(f.rt->findPath("TestAdvertisement"));
    f.rt.frames(3);
    EXPECT_EQ(f.recorder->ends, 1);
    EXPECT_EQ(f.recorder->state, AdsShowCompletionState::SKIPPED);
    EXPECT_FALSE(f.network->showing());
}

// The picture, for a person to look at: a labelled test ad with its countdown, Skip and Close.
TEST(TestAdCard, Screenshots) {
    CardFixture f;
    f.realSeconds(1.5f);
    EXPECT_TRUE(f.renderer->saveScreenshot(testing_support::screenshotPath("test_ad_countdown").string()));
    PixelBuffer px = f.draw();
    // The backdrop covers the whole screen: corners are its dark blue, not the clear colour.
    for (auto [x, y] : {std::pair{2, 2}, {kDesignPixelsWide - 3, kDesignPixelsHigh - 3}})
        EXPECT_TRUE(testing_support::sameColor(px.at(x, y), {0.07f, 0.09f, 0.13f, 1}, 0.05f)) << x << "," << y;
    f.realSeconds(2);
    EXPECT_TRUE(f.renderer->saveScreenshot(testing_support::screenshotPath("test_ad_close").string()));
    px = f.draw();
    Color closeColor = px.at(static_cast<int>(kCloseAt.x - 70), static_cast<int>(kDesignPixelsHigh - kCloseAt.y));
    EXPECT_TRUE(testing_support::sameColor(closeColor, {0.85f, 0.3f, 0.28f, 1}, 0.05f));
}
